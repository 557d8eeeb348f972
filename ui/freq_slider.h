// CFreqSlider: a horizontal slider drawn from a thumb bitmap over a flat groove. It maps an
// integer range onto the pixel columns the thumb centre can take; a press or a drag moves the
// thumb and tells the parent with a scroll notification, and the parent reads pos.
#pragma once

#include <QRect>

#include "ui/framework/bitmap.h"
#include "ui/framework/static.h"

class CFreqSlider : public CStatic {
public:
    CFreqSlider();

    // Takes the control's size and the thumb bitmap; range 0 to 100, thumb at the left end.
    void Init();
    // Stores the range as given and recomputes pos from the thumb; returns pos.
    int SetRange(int min, int max);
    // Stores p and moves the thumb to it (kept between the ends when p is outside the range).
    void SetPos(int p);
    void PositionFromPixel();
    void UpdateThumb();

    int minPos;
    int maxPos;
    int pos;
    QRect windowRect;
    int width;
    int height;
    int thumbLeft;
    int thumbTop;
    CBitmap thumbBitmap;
    int thumbWidth;
    int thumbHeight;
    int thumbX;
    int minPixel;
    int maxPixel;

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnLButtonUp(UINT flags, QPoint point) override;

private:
    void MoveThumbTo(int column);
};
