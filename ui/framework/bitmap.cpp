/*
 * Keeps a picture as a 32-bit QImage plus a flag that marks it as black and white. The flag
 * changes no storage; it makes SetPixel reduce colours and SwapColors take the path through
 * SetPixel. Colours are handed out opaque, so comparisons need not care about the top byte of
 * stored pixels.
 */
#include "ui/framework/bitmap.h"

#include <algorithm>

#include "ui/framework/resources.h"

BOOL CBitmap::LoadBitmap(int resourceId) {
    QImage loaded = LoadBitmapResource(resourceId);
    // A failed load leaves the previous picture in place.
    if (loaded.isNull()) return FALSE_;
    image = loaded.convertToFormat(QImage::Format_RGB32);
    monochrome = false;
    return TRUE_;
}

BOOL CBitmap::CreateBitmap(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0) return FALSE_;
    image = QImage(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    monochrome = bitsPerPixel == 1;
    return TRUE_;
}

void CBitmap::CopyFromColor(const CBitmap& source, QRgb background) {
    // Only the area common to both images is written and the target is not resized, so it needs
    // CreateBitmap first.
    const int w = std::min(image.width(), source.image.width());
    const int h = std::min(image.height(), source.image.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (source.GetPixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF) ? qRgb(255, 255, 255)
                                                                                               : qRgb(0, 0, 0));
}

void CBitmap::DeleteObject() {
    image = QImage();
    monochrome = false;
}

QRgb CBitmap::GetPixel(int x, int y) const {
    // Outside the image the answer is opaque white, the same as for a white pixel.
    if (!image.valid(x, y)) return 0xFFFFFFFF;
    return image.pixel(x, y) | 0xFF000000u;
}

void CBitmap::SwapColors(const ColorSwap* swaps, size_t count) {
    auto swapped = [swaps, count](QRgb pixel, QRgb* to) {
        for (size_t i = 0; i < count; ++i) {
            // The first matching entry wins and a pixel is changed once, so swapping A to B and B
            // to C does not carry A on to C.
            if (pixel == swaps[i].from) {
                *to = swaps[i].to;
                return true;
            }
        }
        return false;
    };
    QRgb to = 0;
    if (monochrome || image.format() != QImage::Format_RGB32) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (swapped(GetPixel(x, y), &to)) SetPixel(x, y, to);
        return;
    }
    // A 32-bit image: row by row, without a call per pixel.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (swapped(row[x] | 0xFF000000u, &to)) row[x] = to | 0xFF000000u;
    }
}

void CBitmap::SetPixel(int x, int y, QRgb colour) {
    if (!image.valid(x, y)) return;
    // Anything but pure white turns black here, even 0xFEFEFE.
    if (monochrome) colour = (colour & 0xFFFFFF) == 0xFFFFFF ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    image.setPixel(x, y, colour | 0xFF000000u);
}
