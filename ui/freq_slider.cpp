/*
 * Keeps the thumb's pixel column and the integer position in step, in both directions. A press or
 * drag changes thumbX first and derives pos from it, while SetPos starts from pos and derives
 * thumbX. Both then refresh the thumb's corner and ask for a repaint, but only the mouse path
 * notifies the parent, so a parent that calls SetPos from its scroll handler starts no second
 * round. Init has to run on an attached control first, since the pixel ends come from the
 * control's width and the thumb bitmap.
 */
#include "ui/freq_slider.h"

#include <algorithm>
#include <cmath>

#include "ui/framework/dc.h"
#include "ui/resource.h"

namespace {
constexpr QRgb kGrooveColor = 0xFFBDB6AC;  // RGB(189, 182, 172)

// The lower end wins when a tiny control leaves no room between the ends.
int ClampColumn(int x, int low, int high) { return std::max(low, std::min(x, high)); }
}  // namespace

CFreqSlider::CFreqSlider()
    : minPos(0),
      maxPos(100),
      pos(0),
      width(0),
      height(0),
      thumbLeft(0),
      thumbTop(0),
      thumbWidth(0),
      thumbHeight(0),
      thumbX(0),
      minPixel(0),
      maxPixel(0) {}

void CFreqSlider::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    ModifyStyle(SS_BITMAP, WS_TABSTOP | SS_NOTIFY | SS_OWNERDRAW);
}

void CFreqSlider::Init() {
    windowRect = GetWindowRect();
    width = windowRect.width();
    height = windowRect.height();
    thumbBitmap.LoadBitmap(IDB_SLIDER_THUMB);
    thumbWidth = thumbBitmap.GetSize().width();
    thumbHeight = thumbBitmap.GetSize().height();
    minPos = 0;
    maxPos = 100;
    minPixel = thumbX = thumbWidth / 2;
    // The ends are those of the thumb's centre: with a width of 200 and a thumb 11 wide they are 5
    // and 193.
    maxPixel = width - thumbWidth / 2 - 2;
    PositionFromPixel();
    UpdateThumb();
}

int CFreqSlider::SetRange(int min, int max) {
    minPos = min;
    maxPos = max;
    PositionFromPixel();
    return pos;
}

void CFreqSlider::SetPos(int p) {
    pos = p;
    // An empty range (both ends equal) has only one place for the thumb: the left end.
    double x = minPixel;
    if (maxPos != minPos) {
        // With a range of 0 to 100 over columns 5 to 193, position 50 gives 0.5 * 188 + 5.5 =
        // 99.5, cut to column 99, which PositionFromPixel maps back to 50.
        x = std::trunc((double(p) - minPos) / (double(maxPos) - minPos) * (maxPixel - minPixel) + minPixel + 0.5);
    }
    x = std::max<double>(minPixel, std::min<double>(x, maxPixel));
    thumbX = static_cast<int>(x);
    UpdateThumb();
    Invalidate(TRUE_);
}

void CFreqSlider::PositionFromPixel() {
    if (maxPixel == minPixel) {
        pos = minPos;
        return;
    }
    const double p =
        std::trunc(double(thumbX - minPixel) / double(maxPixel - minPixel) * (double(maxPos) - minPos) + minPos + 0.5);
    pos = static_cast<int>(std::max(-2147483648.0, std::min(p, 2147483647.0)));
}

void CFreqSlider::UpdateThumb() {
    thumbLeft = thumbX - thumbWidth / 2;
    thumbTop = 0;
}

void CFreqSlider::OnPaint() {
    CDc dc(hwnd);
    dc.FillWithoutOutline(0, 0, width, height - 1, kGrooveColor);
    // The black part of the edge runs just outside the control; the white part closes the
    // groove on the right and at the bottom.
    const QRgb previous = dc.SelectPen(kBlack);
    dc.MoveTo(-1, height - 2);
    dc.LineTo(-1, -1);
    dc.LineTo(width - 1, -1);
    dc.SelectPen(kWhite);
    dc.LineTo(width - 1, height - 2);
    dc.LineTo(-2, height - 2);
    dc.SelectPen(previous);
    dc.BitBlt(thumbLeft, thumbTop, thumbWidth, thumbHeight, thumbBitmap, 0, 0, RasterOp::kSrcCopy);
}

void CFreqSlider::MoveThumbTo(int column) {
    thumbX = ClampColumn(column, minPixel, maxPixel);
    // pos must be current before SendHScroll, because the parent handles the scroll before that
    // call returns.
    PositionFromPixel();
    UpdateThumb();
    Invalidate(TRUE_);
    SendHScroll(SB_THUMBPOSITION, static_cast<UINT>(pos));
}

void CFreqSlider::OnLButtonDown(UINT, QPoint point) {
    SetCapture();
    MoveThumbTo(point.x());
}

void CFreqSlider::OnMouseMove(UINT flags, QPoint point) {
    if (flags & MK_LBUTTON) MoveThumbTo(point.x());
}

void CFreqSlider::OnLButtonUp(UINT, QPoint) {
    if (GetCapture() == hwnd) ReleaseCapture();
}
