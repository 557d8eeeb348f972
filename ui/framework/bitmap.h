// CBitmap: a bitmap object of the dialog layer (the program's bitmap resources, or one made
// at run time). Monochrome bitmaps hold only black (0) and white (1) pixels.
#pragma once

#include <QImage>
#include <cstddef>
#include <QSize>

#include "ui/framework/ui_types.h"

class CBitmap {
public:
    CBitmap() = default;

    // Loads one of the program's bitmap resources; FALSE for an unknown id.
    BOOL LoadBitmap(int resourceId);
    // A black bitmap of the size; bitsPerPixel 1 makes it monochrome.
    BOOL CreateBitmap(int width, int height, int bitsPerPixel);
    // Copies a colour bitmap into this monochrome one: pixels of colour background become
    // white (1), all others black (0).
    void CopyFromColor(const CBitmap& source, QRgb background);
    void DeleteObject();

    bool IsLoaded() const { return !image.isNull(); }
    bool IsMonochrome() const { return monochrome; }
    QSize GetSize() const { return image.size(); }
    QRgb GetPixel(int x, int y) const;
    void SetPixel(int x, int y, QRgb colour);
    // Every pixel of one of the swaps' from colours gets that swap's to colour (the first
    // swap that matches counts), as GetPixel and SetPixel pixel by pixel would do.
    struct ColorSwap {
        QRgb from, to;
    };
    void SwapColors(const ColorSwap* swaps, size_t count);
    const QImage& Image() const { return image; }
    QImage& Image() { return image; }

private:
    QImage image;
    bool monochrome = false;
};
