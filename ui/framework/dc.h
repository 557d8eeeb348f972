// CDc: drawing on a window or a bitmap with the rules the dialogs' drawing code expects: lines
// that leave out their last pixel, a current position, text and background colours that turn
// monochrome bitmaps into colours, and bitmap copies with raster operations.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "ui/framework/bitmap.h"

// Opaque black and white, the colours the controls draw their frames and text in.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

class CDc {
public:
    // Paints on a widget (inside its paint handling) or on an image.
    explicit CDc(QPaintDevice* device);
    ~CDc();
    CDc(const CDc&) = delete;
    CDc& operator=(const CDc&) = delete;

    QPainter& Painter() { return painter; }

    QRgb SetTextColor(QRgb colour);
    QRgb SetBkColor(QRgb colour);
    QRgb GetTextColor() const { return textColor; }
    QRgb GetBkColor() const { return bkColor; }
    // A solid pen of one pixel; returns the previous one.
    QRgb SelectPen(QRgb colour);

    void MoveTo(int x, int y);
    // A line from the current position to (x, y), the end pixel left out; (x, y) becomes the
    // current position.
    void LineTo(int x, int y);
    // What a rectangle (left, top)-(right, bottom) with no outline fills: the right column
    // and the bottom row stay untouched.
    void FillWithoutOutline(int left, int top, int right, int bottom, QRgb colour);
    // Copies part of a bitmap; a monochrome source gives its white (1) pixels the background
    // colour and its black (0) pixels the text colour.
    void BitBlt(int x, int y, int width, int height, const CBitmap& source, int sourceX, int sourceY,
                RasterOp rop);
    // The dotted focus frame, drawn by inverting (drawing it twice removes it).
    void DrawFocusRect(const QRect& rect);

private:
    void Plot(int x, int y);

    QPainter painter;
    QRgb textColor;
    QRgb bkColor;
    QRgb penColor;
    QPoint position;
};
