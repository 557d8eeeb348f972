// CDialCtrl: a round dial whose needle shows an integer value. The lowest value points straight
// down; growing values turn the needle clockwise, a full turn over the range. Dragging the
// needle or the arrow keys change the value and tell the parent with a scroll notification.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <cstdint>

#include "ui/framework/bitmap.h"
#include "ui/framework/static.h"

class CDialCtrl : public CStatic {
public:
    CDialCtrl();

    // Only a range with min < max is taken; the value is clamped into it.
    void SetRange(int min, int max);
    // Stores the clamped value and points the needle at it; the caller repaints.
    void SetValue(int v);

    // Direction of a client point seen from the needle centre, in degrees (0 right, 90 up).
    double AngleOfPoint(QPoint point) const;
    // The needle's point at a distance from the centre in the current direction.
    QPoint NeedlePoint(int distance) const;

    CBitmap bitmap;
    int bitmapId;
    double angle;
    double grabTolerance;
    int step;
    int needleInner;
    int radius;
    int needleGap;
    int minValue;
    int maxValue;
    int value;
    QRect clientRect;
    QRect faceRect;
    int centerX;
    int centerY;
    uint8_t dragging;
    uint8_t needsPrepare;
    uint8_t hasFocus;
    QRgb keyBackground;
    QRgb keyHighlight;
    QRgb keyMarks;
    QRgb textColor;

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnLButtonUp(UINT flags, QPoint point) override;
    BOOL PreTranslateKeyDown(int virtualKey) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnEnable(BOOL enabled) override;
    void OnSysColorChange() override;

private:
    void PrepareFace();
    void PointAtValue();
};

// The value-to-angle rule: the lowest value at 270 degrees, turning clockwise.
double DialAngleForValue(int value, int minValue, int maxValue);
