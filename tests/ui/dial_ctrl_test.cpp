// The dial: value-to-angle rule, the face it prepares from its bitmap, the needle it draws,
// and what the mouse and the arrow keys do to it (inside a dialog, as the main dialog has it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <set>

#include "ui/framework/sys_color.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// expectedValue differs from value only where the dial clamps it into the range.
struct AngleCase {
    int min, max, value;
    int expectedValue;
    double expectedAngle;
};
// GoogleTest finds this overload by argument type and uses it to name the case in failure
// messages.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.value << " of " << c.min << "-" << c.max; }

class DialAngles : public ::testing::TestWithParam<AngleCase> {};

// Angles are in degrees, 0 to the right and 90 up, so a clockwise turn from straight down
// subtracts from 270. For 200 of 0-500 the turn is 200 * 360 / 500 = 144, which leaves 126. A
// negative result gets 360 added: the full turn gives -90, hence 270 again.
TEST_P(DialAngles, ValueTurnsTheNeedleClockwiseFromStraightDown) {
    const AngleCase& c = GetParam();
    CDialCtrl dial;
    dial.SetRange(c.min, c.max);
    dial.SetValue(c.value);
    EXPECT_EQ(dial.value, c.expectedValue);
    EXPECT_DOUBLE_EQ(dial.angle, c.expectedAngle);
}

// The last rows fix the rounding: the turn is cut to whole degrees. 33 of 0-400 is 29.7 degrees,
// cut to 29, so the angle is 241 and not 240.3; 1 of 0-255 is 1.41, cut to 1, giving 269.
INSTANTIATE_TEST_SUITE_P(Table, DialAngles,
                         ::testing::Values(AngleCase{0, 500, 0, 0, 270.0},        // lowest: straight down
                                           AngleCase{0, 500, 125, 125, 180.0},    // a quarter: left
                                           AngleCase{0, 500, 250, 250, 90.0},     // half: up
                                           AngleCase{0, 500, 375, 375, 0.0},      // three quarters: right
                                           AngleCase{0, 500, 500, 500, 270.0},    // highest: down again
                                           AngleCase{0, 500, 200, 200, 126.0},    // 200 MHz FSB
                                           AngleCase{0, 500, 600, 500, 270.0},    // above: clamped
                                           AngleCase{0, 500, -7, 0, 270.0},       // below: clamped
                                           AngleCase{1000, 5000, 2000, 2000, 180.0},
                                           AngleCase{1000, 5000, -200, 1000, 270.0},  // unknown multiplier
                                           AngleCase{0, 400, 33, 33, 241.0},      // 33 MHz PCI
                                           AngleCase{0, 255, 1, 1, 269.0}));

TEST(DialRange, OnlyAnOrderedRangeIsTakenAndTheValueIsClampedIntoIt) {
    CDialCtrl dial;
    EXPECT_EQ(dial.minValue, 0);
    EXPECT_EQ(dial.maxValue, 255);
    dial.SetValue(200);
    const double angle = dial.angle;
    // Both calls must leave the default range alone: an empty range would make the angle rule
    // divide by zero, and a reversed one has no sensible order to clamp into.
    dial.SetRange(5, 5);
    dial.SetRange(9, 3);
    EXPECT_EQ(dial.minValue, 0);
    EXPECT_EQ(dial.maxValue, 255);
    // The value 200 is pulled down to 100, the top of the new range, for which the angle would be
    // 270. The angle stays at the 348 that 200 of 0-255 gave.
    dial.SetRange(10, 100);
    EXPECT_EQ(dial.value, 100);
    EXPECT_DOUBLE_EQ(dial.angle, angle);  // the needle waits for the next SetValue
}

struct PointCase {
    int x, y;
    double angle;
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << "(" << c.x << "," << c.y << ")"; }

class DialPointAngles : public ::testing::TestWithParam<PointCase> {};

// Widget y grows downwards, so a point with a smaller y than the centre lies above it and has an
// angle between 0 and 180.
TEST_P(DialPointAngles, AngleOfAPointSeenFromTheCentre) {
    CDialCtrl dial;
    // Nothing is painted here, so the centre that the first paint would prepare is set by hand.
    dial.centerX = dial.centerY = 24;
    EXPECT_NEAR(dial.AngleOfPoint(QPoint(GetParam().x, GetParam().y)), GetParam().angle, 1e-6);
}

// (34, 14) is ten pixels right and ten up, hence 45. The centre itself has no direction and must
// give 0.
INSTANTIATE_TEST_SUITE_P(Table, DialPointAngles,
                         ::testing::Values(PointCase{34, 24, 0.0}, PointCase{14, 24, 180.0}, PointCase{24, 14, 90.0},
                                           PointCase{24, 34, 270.0}, PointCase{24, 24, 0.0},
                                           PointCase{34, 14, 45.0}, PointCase{14, 14, 135.0},
                                           PointCase{14, 34, 225.0}, PointCase{34, 34, 315.0}));

// Base classes are constructed before members, so CApplicationFirst is in place before host is
// built.
class DialInDialog : public CApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(host.Create());
        Activate(host.GetSafeHwnd());
        host.dial.SetRange(0, 500);
        Snapshot(host.GetSafeHwnd());  // the first paint prepares the face and the centre
    }
    QWidget* Dial() { return host.dial.GetSafeHwnd(); }
    CControlHost host;
};

// Puts a palette in force for the life of the scope.
class CPaletteScope {
public:
    // saved is initialised before the body runs, so it holds the palette from before the change.
    explicit CPaletteScope(const QPalette& palette) : saved(QApplication::palette()) { QApplication::setPalette(palette); }
    ~CPaletteScope() { QApplication::setPalette(saved); }

private:
    QPalette saved;
};

TEST(DialFace, FirstPaintPreparesTheFaceInTheSystemColours) {
    EnsureApplication();
    // Three unusual colours, different from each other and from the needle's blue, so that each
    // replacement can be told apart in the snapshot.
    QPalette odd = QApplication::palette();
    odd.setColor(QPalette::Button, QColor(10, 20, 30));
    odd.setColor(QPalette::Light, QColor(200, 100, 50));
    odd.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    // In force before the host is made and painted, and declared before it, so the old palette
    // returns only after the host is gone.
    CPaletteScope scope(odd);
    CControlHost host;
    ASSERT_TRUE(host.Create());
    host.dial.SetRange(0, 500);
    const QImage shown = Snapshot(host.dial.GetSafeHwnd());

    EXPECT_EQ(host.dial.radius, 24);
    EXPECT_EQ(host.dial.centerX, 24);
    EXPECT_EQ(host.dial.centerY, 24);
    EXPECT_EQ(host.dial.GetSafeHwnd()->size(), QSize(50, 50));
    EXPECT_EQ(host.dial.faceRect, QRect(0, 0, 50, 50));
    EXPECT_FALSE(host.dial.needsPrepare);

    // Each key colour became its system colour, pixel for pixel.
    CBitmap source;
    ASSERT_TRUE(source.LoadBitmap(IDB_DIAL_FACE));
    const QRgb face = qRgb(10, 20, 30), light = qRgb(200, 100, 50), marks = qRgb(1, 2, 3);
    std::set<QRgb> keys;
    int compared = 0;
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) {
            const QRgb key = source.GetPixel(x, y);
            keys.insert(key);
            const QRgb got = shown.pixel(x, y);
            // The needle hides the face beneath it, so its pixels are left out of the comparison.
            if (got == qRgb(0, 0, 255)) continue;  // the needle
            // Green becomes the button colour, white the light colour and anything else the text
            // colour. The check on keys below proves that "anything else" is only the grey (128,
            // 128, 128).
            const QRgb expect = key == qRgb(0, 255, 0) ? face : key == qRgb(255, 255, 255) ? light : marks;
            EXPECT_EQ(got, expect) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_EQ(keys, (std::set<QRgb>{qRgb(0, 255, 0), qRgb(255, 255, 255), qRgb(128, 128, 128)}));
    // The face has 50 * 50 = 2500 pixels, so at most 49 may have been skipped as needle.
    EXPECT_GT(compared, 2450);
}

// The order matters: the first snapshot prepares the face while the dial is disabled. Enabling it
// afterwards changes textColor, but the prepared face keeps the colours it was given.
TEST(DialFace, TheFaceIsPreparedOnceWithTheColoursOfThatMoment) {
    EnsureApplication();
    CControlHost host;
    host.disableDialAtStart = true;
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(host.dial.textColor, GetSysColor(COLOR_BTNSHADOW));
    Snapshot(host.dial.GetSafeHwnd());
    host.dial.EnableWindow(TRUE_);
    EXPECT_EQ(host.dial.textColor, GetSysColor(COLOR_BTNTEXT));
    const QImage shown = Snapshot(host.dial.GetSafeHwnd());
    // The tick straight up keeps the shadow colour it got while the dial was disabled.
    EXPECT_EQ(shown.pixel(24, 5), GetSysColor(COLOR_BTNSHADOW));
    // If the two colours were equal, the pixel check above could not tell an old face from a new
    // one.
    EXPECT_NE(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNTEXT));
}

// from is the first pixel of the needle and to the end point handed to the line, which is itself
// not drawn.
struct NeedleCase {
    int value;
    QPoint from, to;
};
void PrintTo(const NeedleCase& c, std::ostream* os) { *os << "value " << c.value; }

class DialNeedle : public ::testing::TestWithParam<NeedleCase> {};

// With a range of 0-360, value v stands at 270 - v degrees. The needle starts needleInner pixels
// from the centre and ends at radius - needleGap: from the centre (24, 24) straight down, that is
// from (24, 25) to (24, 43).
TEST_P(DialNeedle, NeedleRunsFromOneToNineteenPixelsOutLeavingItsTipOut) {
    EnsureApplication();
    CControlHost host;
    ASSERT_TRUE(host.Create());
    host.dial.SetRange(0, 360);  // one degree per step
    host.dial.SetValue(GetParam().value);
    const QImage shown = Snapshot(host.dial.GetSafeHwnd());
    EXPECT_EQ(host.dial.NeedlePoint(host.dial.needleInner), GetParam().from);
    EXPECT_EQ(host.dial.NeedlePoint(host.dial.radius - host.dial.needleGap), GetParam().to);
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(shown.pixel(GetParam().from), blue);
    EXPECT_NE(shown.pixel(GetParam().to), blue);  // a line leaves out its last pixel
    // The pixel before the tip is drawn: step one pixel back towards the start.
    const QPoint d = GetParam().to - GetParam().from;
    // The comparisons count as 0 or 1 and move each coordinate one step towards the start. For the
    // end (37, 11) seen from (24, 24) that gives (36, 12).
    const QPoint back(GetParam().to.x() - (d.x() > 0) + (d.x() < 0), GetParam().to.y() - (d.y() > 0) + (d.y() < 0));
    EXPECT_EQ(shown.pixel(back), blue);
}

// The offset is cut to whole pixels before it is added to the centre. At 45 degrees 19 pixels out
// is 13.43 each way, cut to 13, giving (37, 11); one pixel out is 0.71, cut to 0, so the line
// starts on the centre.
INSTANTIATE_TEST_SUITE_P(Table, DialNeedle,
                         ::testing::Values(NeedleCase{0, {24, 25}, {24, 43}},     // down
                                           NeedleCase{90, {23, 24}, {5, 24}},     // left
                                           NeedleCase{180, {24, 23}, {24, 5}},    // up
                                           NeedleCase{270, {25, 24}, {43, 24}},   // right
                                           NeedleCase{225, {24, 24}, {37, 11}})); // 45 degrees: integer parts

TEST_F(DialInDialog, DraggingSetsTheValueAndTellsTheParentAtOnce) {
    // The values follow from whole degrees. (23, 48) is 2.39 degrees past straight down, cut to 2,
    // and 2 * 500 / 360 = 2.78 is cut to 2. (25, 84) is 359.05 degrees round, cut to 359, which
    // gives 498.6 and so 498.
    struct Move {
        QPoint to;
        int value;
    };
    // Points seen from the centre (24, 24); the capture keeps moves outside the control coming.
    const Move moves[] = {
        {{4, 24}, 125},    // left: a quarter
        {{24, 2}, 250},    // up: half
        {{45, 24}, 375},   // right: three quarters
        {{23, 48}, 2},     // just left of straight down: the start of the scale
        {{25, 84}, 498},   // just right of straight down: the end, never 500
    };
    QTest::mousePress(Dial(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_TRUE(host.dial.dragging);
    EXPECT_TRUE(host.dial.HasFocus());
    EXPECT_TRUE(host.notes.empty());  // a press alone changes nothing
    for (const Move& m : moves) {
        QTest::mouseMove(Dial(), m.to);
        EXPECT_EQ(host.dial.value, m.value) << m.to.x() << "," << m.to.y();
        // Stops the test here if no note arrived, because back() on an empty vector is undefined.
        ASSERT_FALSE(host.notes.empty());
        EXPECT_EQ(host.notes.back().code, SB_THUMBPOSITION);
        EXPECT_EQ(host.notes.back().position, UINT(m.value));
        EXPECT_EQ(host.notes.back().sender, &host.dial);
    }
    // Released where the last move ended, so the release gives no reason for a new value.
    QTest::mouseRelease(Dial(), Qt::LeftButton, Qt::NoModifier, QPoint(25, 84));
    EXPECT_FALSE(host.dial.dragging);
    // Once the button is up, a move that gave 125 during the drag must neither change the value
    // nor send a note.
    const size_t notes = host.notes.size();
    QTest::mouseMove(Dial(), QPoint(4, 24));
    EXPECT_EQ(host.notes.size(), notes);
    EXPECT_EQ(host.dial.value, 498);
}

// Sweeps all directions in quarter degrees. The largest whole-degree turn is 359, which gives 498,
// so 499 and 500 cannot be reached with the mouse; the arrow keys can still get there.
TEST_F(DialInDialog, AFullTurnOfDraggingNeverReachesTheTopOfTheRange) {
    QTest::mousePress(Dial(), Qt::LeftButton, Qt::NoModifier, QPoint(24, 10));
    // Start values outside the dial's range, so the first move replaces both.
    int highest = -1, lowest = 1000;
    for (int step = 0; step < 1440; ++step) {
        const double a = step * 0.25 * 3.14159265358979 / 180.0;
        // At 200 pixels from the centre, rounding to whole pixels shifts the direction by only a
        // fraction of a degree. The sine is subtracted because y grows downwards.
        QTest::mouseMove(Dial(), QPoint(24 + int(std::lround(std::cos(a) * 200)), 24 - int(std::lround(std::sin(a) * 200))));
        highest = std::max(highest, host.dial.value);
        lowest = std::min(lowest, host.dial.value);
    }
    QTest::mouseRelease(Dial(), Qt::LeftButton);
    EXPECT_EQ(highest, 498);
    EXPECT_EQ(lowest, 0);
}

TEST_F(DialInDialog, ArrowKeysStepTheFocusedDialWithinItsRange) {
    // One step below the top, so the first key reaches 500 and the second runs into the limit.
    host.dial.SetValue(499);
    host.dial.SetFocus();
    ASSERT_TRUE(host.dial.HasFocus());
    EXPECT_TRUE(host.dial.hasFocus);
    QTest::keyClick(Dial(), Qt::Key_Right);
    EXPECT_EQ(host.dial.value, 500);
    QTest::keyClick(Dial(), Qt::Key_Up);
    EXPECT_EQ(host.dial.value, 500);  // clamped, and the parent still hears of it
    EXPECT_DOUBLE_EQ(host.dial.angle, 270.0);
    QTest::keyClick(Dial(), Qt::Key_Left);
    QTest::keyClick(Dial(), Qt::Key_Down);
    EXPECT_EQ(host.dial.value, 498);
    // 498 of 0-500 is a turn of 358.56 degrees, cut to 358, so the needle stands at 272.
    EXPECT_DOUBLE_EQ(host.dial.angle, DialAngleForValue(498, 0, 500));
    // Four keys, four notes: the clamped one counts too, while SetValue from code sent none.
    ASSERT_EQ(host.notes.size(), 4u);
    EXPECT_EQ(host.notes.back().position, 498u);
    EXPECT_TRUE(host.dial.HasFocus());  // the keys did not move the focus on

    // The keys move by step, so one press now goes from 498 to 488.
    host.dial.step = 10;
    QTest::keyClick(Dial(), Qt::Key_Down);
    EXPECT_EQ(host.dial.value, 488);
    QTest::keyClick(Dial(), Qt::Key_A);  // other keys pass by
    EXPECT_EQ(host.notes.size(), 5u);
}

// The snapshot without focus is the reference, so the test needs no knowledge of the frame's
// colour.
TEST_F(DialInDialog, TheFocusFrameShowsOnlyWithTheFocus) {
    // The focus goes to the button first, in case the dial already had it.
    QWidget* other = host.GetDlgItem(CControlHost::kButtonId);
    other->setFocus();
    EXPECT_FALSE(host.dial.hasFocus);
    const QImage plain = Snapshot(Dial());
    host.dial.SetFocus();
    const QImage focused = Snapshot(Dial());
    EXPECT_NE(plain.pixel(1, 1), focused.pixel(1, 1));
    EXPECT_EQ(plain.pixel(0, 0), focused.pixel(0, 0));  // the frame lies one pixel inside
    EXPECT_EQ(plain.pixel(2, 1), focused.pixel(2, 1));  // dotted
    other->setFocus();
    EXPECT_FALSE(host.dial.hasFocus);
    // The frame has to vanish again when the focus leaves, so the dial must repaint on losing it
    // as well.
    EXPECT_EQ(Snapshot(Dial()).pixel(1, 1), plain.pixel(1, 1));
}

// The same press and move that would set 125 on an enabled dial must leave 100 in place. The empty
// notes also show that neither SetValue nor disabling the dial notifies the parent.
TEST_F(DialInDialog, ADisabledDialIgnoresTheMouse) {
    host.dial.SetValue(100);
    host.dial.EnableWindow(FALSE_);
    QTest::mousePress(Dial(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseMove(Dial(), QPoint(4, 24));
    QTest::mouseRelease(Dial(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 24));
    EXPECT_FALSE(host.dial.dragging);
    EXPECT_EQ(host.dial.value, 100);
    EXPECT_TRUE(host.notes.empty());
}

TEST_F(DialInDialog, SubclassingMakesTheStaticOwnerDrawnAndReachableByTab) {
    const DWORD style = host.dial.GetStyle();
    // The type of a static is a number in the low bits, not a flag, so it is masked and compared
    // whole; WS_TABSTOP and SS_NOTIFY are single bits.
    EXPECT_EQ(style & SS_TYPEMASK, SS_OWNERDRAW);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_TRUE(style & SS_NOTIFY);
    // Qt gives the focus by Tab only, so the focus gained by a mouse press in the dragging test
    // does not come from this policy.
    EXPECT_EQ(Dial()->focusPolicy(), Qt::TabFocus);
}

}  // namespace
