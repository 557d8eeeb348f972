/*
 * Turns an integer value into a needle direction and back. SetValue and the arrow keys go from
 * value to angle, while dragging goes from the mouse angle to the value; both kinds of input end
 * in a scroll notification to the parent. OnPaint draws from the stored angle, so a change of
 * value has to update the angle as well. The face is loaded and recoloured at the first paint,
 * which also fixes the needle's centre and radius.
 */
#include "ui/dial_ctrl.h"

#include <cmath>
#include <iterator>

#include "ui/framework/dc.h"
#include "ui/framework/sys_color.h"
#include "ui/resource.h"

namespace {
// Both factors take pi as 3.141592654, which makes them each other's inverse.
constexpr double kRadiansPerDegree = 0.017453292522222223;
constexpr double kDegreesPerRadian = 57.29577950560105;
constexpr QRgb kNeedleColor = 0xFF0000FF;
}  // namespace

double DialAngleForValue(int value, int minValue, int maxValue) {
    // The range must not be empty, as its width is the divisor; SetRange refuses such ranges.
    // Working in double keeps wide ranges from overflowing. With 0 to 255, value 128 gives 180
    // degrees turned after truncation, and (630 - 180) % 360 = 90, straight up. The highest value
    // turns a full 360 and lands on 270, like the lowest.
    const int turned = static_cast<int>((double(value) - minValue) * 360.0 / (double(maxValue) - minValue));
    return static_cast<double>((630 - turned) % 360);
}

CDialCtrl::CDialCtrl()
    : bitmapId(IDB_DIAL_FACE),
      angle(270.0),
      grabTolerance(360.0),
      step(1),
      needleInner(1),
      radius(12),
      needleGap(5),
      minValue(0),
      maxValue(255),
      value(0),
      centerX(0),
      centerY(0),
      dragging(0),
      needsPrepare(1),
      hasFocus(0),
      keyBackground(qRgb(0, 255, 0)),
      keyHighlight(qRgb(255, 255, 255)),
      keyMarks(qRgb(128, 128, 128)),
      textColor(GetSysColor(COLOR_BTNTEXT)) {}

void CDialCtrl::SetRange(int min, int max) {
    if (min >= max) return;
    minValue = min;
    maxValue = max;
    if (value < minValue) value = minValue;
    if (value > maxValue) value = maxValue;
}

void CDialCtrl::SetValue(int v) {
    value = v < minValue ? minValue : v > maxValue ? maxValue : v;
    PointAtValue();
}

void CDialCtrl::PointAtValue() { angle = DialAngleForValue(value, minValue, maxValue); }

double CDialCtrl::AngleOfPoint(QPoint point) const {
    const int dx = point.x() - centerX;
    // Screen rows grow downwards, so the difference is reversed to make up positive.
    const int dy = centerY - point.y();
    if (dx != 0 && dy != 0) {
        // atan covers only -90 to 90 degrees, so points left of the centre are moved by half a
        // turn. For dx = -10, dy = -10 it gives 45, then -135, and finally 225. Points on an axis
        // are handled below, which avoids dividing by zero.
        double e = std::atan(static_cast<double>(dy) / dx) * kDegreesPerRadian;
        if (dx < 0) e += dy > 0 ? 180.0 : -180.0;
        if (e < 0) e += 360.0;
        return e;
    }
    if (dx != 0) return dx < 0 ? 180.0 : 0.0;
    return dy < 0 ? 270.0 : dy > 0 ? 90.0 : 0.0;
}

QPoint CDialCtrl::NeedlePoint(int distance) const {
    const double a = angle * kRadiansPerDegree;
    return QPoint(centerX + static_cast<int>(std::cos(a) * distance),
                  centerY - static_cast<int>(distance * std::sin(a)));
}

void CDialCtrl::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Owner-drawn, reached by the tab key, and told about clicks.
    ModifyStyle(SS_BITMAP, WS_TABSTOP | SS_NOTIFY | SS_OWNERDRAW);
}

void CDialCtrl::PrepareFace() {
    clientRect = GetClientRect();
    if (bitmap.IsLoaded() || !bitmap.LoadBitmap(bitmapId)) return;
    const QSize size = bitmap.GetSize();
    faceRect = QRect(clientRect.topLeft(), size);
    // SwapColors compares whole pixels including the top byte, so the keys have to be opaque, as
    // qRgb makes them.
    const CBitmap::ColorSwap swaps[] = {
        {keyBackground, GetSysColor(COLOR_BTNFACE)},
        {keyHighlight, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {keyMarks, textColor},
    };
    bitmap.SwapColors(swaps, std::size(swaps));
    SetWindowSize(size.width(), size.height());
    // One width serves both axes, so the face is taken to be square: 32 pixels wide gives 32 / 2 -
    // 1 = 15.
    radius = centerX = centerY = size.width() / 2 - 1;
}

void CDialCtrl::OnPaint() {
    CDc dc(hwnd);
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    dc.SetTextColor(textColor);
    if (needsPrepare) {
        PrepareFace();
        needsPrepare = 0;
    }
    const QSize size = bitmap.GetSize();
    dc.BitBlt(0, 0, size.width(), size.height(), bitmap, 0, 0, RasterOp::kSrcCopy);
    const QRgb previous = dc.SelectPen(kNeedleColor);
    const QPoint from = NeedlePoint(needleInner);
    const QPoint to = NeedlePoint(radius - needleGap);
    dc.MoveTo(from.x(), from.y());
    dc.LineTo(to.x(), to.y());
    dc.SelectPen(previous);
    if (hasFocus) dc.DrawFocusRect(clientRect.adjusted(1, 1, -1, -1));
}

void CDialCtrl::OnLButtonDown(UINT, QPoint point) {
    // With a tolerance of a full turn any click grabs the needle.
    if (std::fabs(AngleOfPoint(point) - angle) < grabTolerance) {
        dragging = 1;
        // Capture keeps the moves coming when the pointer leaves the dial. The press alone does
        // not turn the needle; the first move does.
        if (GetCapture() != hwnd) SetCapture();
    }
    SetFocus();
}

void CDialCtrl::OnMouseMove(UINT flags, QPoint point) {
    if (!(flags & MK_LBUTTON) || !dragging) return;
    angle = AngleOfPoint(point);
    // Undoes DialAngleForValue: 270 degrees gives 360 % 360 = 0, the lowest value, and 90 gives
    // 180, which is 127 in a range of 0 to 255. The angle stays where the mouse put it and is not
    // snapped to the value.
    const int k = static_cast<int>(630.0 - angle) % 360;
    value = minValue + static_cast<int>((static_cast<long long>(maxValue) - minValue) * k / 360);
    SendHScroll(SB_THUMBPOSITION, static_cast<UINT>(value));
    Invalidate(TRUE_);
}

void CDialCtrl::OnLButtonUp(UINT, QPoint) {
    dragging = 0;
    if (GetCapture() == hwnd) ReleaseCapture();
}

BOOL CDialCtrl::PreTranslateKeyDown(int virtualKey) {
    int v = value;
    if (virtualKey == VK_LEFT || virtualKey == VK_DOWN) v -= step;
    else if (virtualKey == VK_UP || virtualKey == VK_RIGHT) v += step;
    else return FALSE_;
    // SetValue clamps, so the keys stop at either end of the range instead of wrapping round. The
    // parent is told after the value is stored.
    SetValue(v);
    Invalidate(TRUE_);
    SendHScroll(SB_THUMBPOSITION, static_cast<UINT>(value));
    return TRUE_;
}

void CDialCtrl::OnSetFocus() {
    hasFocus = 1;
    Invalidate(TRUE_);
}

void CDialCtrl::OnKillFocus() {
    hasFocus = 0;
    Invalidate(TRUE_);
}

void CDialCtrl::OnEnable(BOOL enabled) {
    textColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
    Invalidate(TRUE_);
}

void CDialCtrl::OnSysColorChange() {
    CStatic::OnSysColorChange();
    Invalidate(TRUE_);
}
