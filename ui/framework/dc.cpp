/*
 * Draws on a widget or image through one QPainter, which lives as long as the object. The text,
 * background and pen colours and the current position are kept here and not in the painter, and
 * the drawing calls read them when they run. Lines are plotted pixel by pixel, so their exact
 * shape does not depend on Qt's line drawing. Calls that need another composition mode put the
 * previous one back, because callers can also draw through Painter().
 */
#include "ui/framework/dc.h"

#include <cstdlib>

CDc::CDc(QPaintDevice* device)
    : painter(device), textColor(qRgb(0, 0, 0)), bkColor(qRgb(255, 255, 255)), penColor(qRgb(0, 0, 0)) {
    painter.setRenderHint(QPainter::Antialiasing, false);
}

CDc::~CDc() = default;

QRgb CDc::SetTextColor(QRgb colour) {
    QRgb previous = textColor;
    textColor = colour;
    return previous;
}

QRgb CDc::SetBkColor(QRgb colour) {
    QRgb previous = bkColor;
    bkColor = colour;
    return previous;
}

QRgb CDc::SelectPen(QRgb colour) {
    QRgb previous = penColor;
    penColor = colour;
    return previous;
}

void CDc::MoveTo(int x, int y) { position = QPoint(x, y); }

void CDc::Plot(int x, int y) { painter.fillRect(x, y, 1, 1, QColor::fromRgb(penColor)); }

// Bresenham's algorithm, with err tracking the distance from the ideal line. From (0,0) to (3,1)
// it plots (0,0), (1,0) and (2,1), then stops at the end point without drawing it. A line of zero
// length draws nothing.
void CDc::LineTo(int x1, int y1) {
    int x = position.x(), y = position.y();
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1) {
        Plot(x, y);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    position = QPoint(x1, y1);
}

// Right and bottom are exclusive and one more pixel is left off each: (0,0)-(10,5) fills 9 x 4
// pixels. A side of one pixel or less fills nothing.
void CDc::FillWithoutOutline(int left, int top, int right, int bottom, QRgb colour) {
    if (right - left > 1 && bottom - top > 1)
        painter.fillRect(QRect(left, top, right - left - 1, bottom - top - 1), QColor::fromRgb(colour));
}

void CDc::BitBlt(int x, int y, int width, int height, const CBitmap& source, int sourceX, int sourceY,
                 RasterOp rop) {
    if (!source.IsLoaded() || width <= 0 || height <= 0) return;
    QImage part = source.Image().copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_RGB32);
    if (source.IsMonochrome()) {
        // The mask drops the alpha byte, so only the RGB part decides between white and anything
        // else.
        for (int j = 0; j < part.height(); ++j)
            for (int i = 0; i < part.width(); ++i)
                part.setPixel(i, j, (part.pixel(i, j) & 0xFFFFFF) == 0xFFFFFF ? bkColor : textColor);
    }
    const QPainter::CompositionMode mode = rop == RasterOp::kSrcAnd     ? QPainter::RasterOp_SourceAndDestination
                                           : rop == RasterOp::kSrcPaint ? QPainter::RasterOp_SourceOrDestination
                                                                        : QPainter::CompositionMode_Source;
    QPainter::CompositionMode previous = painter.compositionMode();
    painter.setCompositionMode(mode);
    painter.drawImage(x, y, part);
    painter.setCompositionMode(previous);
}

void CDc::DrawFocusRect(const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    QPainter::CompositionMode previous = painter.compositionMode();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor invert(255, 255, 255);
    auto dot = [&](int x, int y) { painter.fillRect(x, y, 1, 1, invert); };
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // QRect's right and bottom are inclusive. Inverting a pixel twice would restore it, so a frame
    // one row high must not draw its bottom row again.
    for (int x = l; x <= r; x += 2) {
        dot(x, t);
        if (b != t) dot(x, b);
    }
    // The sides start below the top row and stop before the bottom row, so no corner is inverted a
    // second time.
    for (int y = t + 2; y < b; y += 2) {
        dot(l, y);
        if (r != l) dot(r, y);
    }
    painter.setCompositionMode(previous);
}
