// The slider: thumb geometry for positions, position for pixels, painting, and the mouse.
#include <gtest/gtest.h>

#include <QTest>

#include "ui_test_support.h"

namespace {

class SliderInDialog : public CApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(host.Create());
        Activate(host.GetSafeHwnd());
        host.slider.Init();
    }
    QWidget* Slider() { return host.slider.GetSafeHwnd(); }
    CControlHost host;
};

TEST_F(SliderInDialog, InitTakesTheControlAndTheThumb) {
    const CFreqSlider& s = host.slider;
    // 190 x 9 dialog units, the thumb bitmap 29 x 12.
    EXPECT_EQ(s.width, 285);
    EXPECT_EQ(s.height, 15);
    EXPECT_EQ(s.thumbWidth, 29);
    EXPECT_EQ(s.thumbHeight, 12);
    EXPECT_EQ(s.minPixel, 14);
    EXPECT_EQ(s.maxPixel, s.width - 16);
    EXPECT_EQ(s.thumbX, 14);
    EXPECT_EQ(s.thumbLeft, 0);
    EXPECT_EQ(s.thumbTop, 0);
    EXPECT_EQ(s.minPos, 0);
    EXPECT_EQ(s.maxPos, 100);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(s.windowRect.size(), QSize(285, 15));
    EXPECT_EQ(s.windowRect.topLeft(), Slider()->mapToGlobal(QPoint(0, 0)));
}

struct PosCase {
    int pos;
    int thumbX;
};
void PrintTo(const PosCase& c, std::ostream* os) { *os << "pos " << c.pos; }

class SliderPositions : public SliderInDialog, public ::testing::WithParamInterface<PosCase> {};

TEST_P(SliderPositions, SetPosPlacesTheThumbCentreAndKeepsItBetweenTheEnds) {
    CFreqSlider& s = host.slider;
    EXPECT_EQ(s.SetRange(400, 600), 400);  // the thumb still sits at the left end
    s.SetPos(GetParam().pos);
    EXPECT_EQ(s.pos, GetParam().pos);  // stored as given
    EXPECT_EQ(s.thumbX, GetParam().thumbX);
    EXPECT_EQ(s.thumbLeft, GetParam().thumbX - 14);
    EXPECT_EQ(s.thumbTop, 0);
}

// minPixel 14, maxPixel 269: 255 columns for 200 positions.
INSTANTIATE_TEST_SUITE_P(Table, SliderPositions,
                         ::testing::Values(PosCase{400, 14}, PosCase{600, 269}, PosCase{500, 142},  // halfway, rounded
                                           PosCase{450, 78}, PosCase{401, 15}, PosCase{599, 268},
                                           PosCase{700, 269}, PosCase{300, 14}, PosCase{-100000, 14}));

TEST_F(SliderInDialog, PositionFollowsThePixelRoundedToTheNearest) {
    struct Case {
        int thumbX, pos;
    };
    const Case cases[] = {{14, 400}, {269, 600}, {142, 500}, {15, 401}, {16, 402}, {140, 499}, {141, 500}};
    CFreqSlider& s = host.slider;
    s.SetRange(400, 600);
    for (const Case& c : cases) {
        s.thumbX = c.thumbX;
        s.PositionFromPixel();
        EXPECT_EQ(s.pos, c.pos) << c.thumbX;
    }
    s.thumbX = 142;
    EXPECT_EQ(s.SetRange(0, 2), 1);  // a new range recomputes pos from where the thumb is
}

TEST_F(SliderInDialog, AnEmptyRangeKeepsTheThumbAtTheLeftEnd) {
    // What the dialog asks for when there is no clock chip: both ends -2.
    CFreqSlider& s = host.slider;
    s.SetRange(-2, -2);
    s.SetPos(-2);
    EXPECT_EQ(s.thumbX, s.minPixel);
    s.SetPos(5);
    EXPECT_EQ(s.thumbX, s.minPixel);
    EXPECT_EQ(s.pos, 5);
    QTest::mouseClick(Slider(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    EXPECT_EQ(s.thumbX, 200);  // the thumb follows the mouse, the position cannot
    EXPECT_EQ(host.notes.size(), 1u);
}

TEST_F(SliderInDialog, PressAndDragMoveTheThumbAndTellTheParent) {
    CFreqSlider& s = host.slider;
    s.SetRange(400, 600);
    s.SetPos(500);
    struct Step {
        bool press;
        int x;
        int thumbX, pos;
    };
    const Step steps[] = {
        {true, 3, 14, 400},      // left of the first column: the left end
        {false, 142, 142, 500},  // dragged to the middle
        {false, 400, 269, 600},  // past the right end: held there
        {false, -50, 14, 400},   // and past the left end
        {false, 200, 200, 546},
    };
    for (const Step& step : steps) {
        if (step.press) QTest::mousePress(Slider(), Qt::LeftButton, Qt::NoModifier, QPoint(step.x, 6));
        else QTest::mouseMove(Slider(), QPoint(step.x, 6));
        EXPECT_EQ(s.thumbX, step.thumbX) << step.x;
        EXPECT_EQ(s.pos, step.pos) << step.x;
        EXPECT_EQ(s.thumbLeft, step.thumbX - 14);
        ASSERT_FALSE(host.notes.empty());
        EXPECT_EQ(host.notes.back().code, SB_THUMBPOSITION);
        EXPECT_EQ(host.notes.back().sender, &s);
    }
    EXPECT_EQ(host.notes.size(), std::size(steps));
    QTest::mouseRelease(Slider(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 6));
    QTest::mouseMove(Slider(), QPoint(30, 6));
    EXPECT_EQ(host.notes.size(), std::size(steps));  // moves without the button do nothing
    EXPECT_EQ(s.pos, 546);
}

TEST_F(SliderInDialog, PaintsTheGrooveItsWhiteEdgesAndTheThumb) {
    CFreqSlider& s = host.slider;
    s.SetRange(0, 100);
    s.SetPos(100);
    const QImage shown = Snapshot(Slider());
    const QRgb groove = qRgb(189, 182, 172), white = qRgb(255, 255, 255);
    const QRgb face = host.GetSafeHwnd()->palette().color(QPalette::Window).rgb();
    const int w = s.width, h = s.height;
    EXPECT_EQ(shown.pixel(0, 0), groove);
    EXPECT_EQ(shown.pixel(100, h - 3), groove);
    EXPECT_EQ(shown.pixel(w - 2, h - 3), groove);
    for (int y = 0; y <= h - 3; ++y) EXPECT_EQ(shown.pixel(w - 1, y), white) << y;  // right edge
    for (int x = 0; x < w; ++x) EXPECT_EQ(shown.pixel(x, h - 2), white) << x;       // bottom edge
    EXPECT_EQ(shown.pixel(50, h - 1), face);  // the last row is left to the dialog
    // The thumb: its own top-left and bottom-right pixels at thumbLeft.
    CBitmap thumb;
    ASSERT_TRUE(thumb.LoadBitmap(135));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 29; ++x) EXPECT_EQ(shown.pixel(s.thumbLeft + x, y), thumb.GetPixel(x, y)) << x << "," << y;
    // Disabled it looks the same.
    s.EnableWindow(FALSE_);
    EXPECT_EQ(Snapshot(Slider()), shown);
}

}  // namespace
