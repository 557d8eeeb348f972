// The dialog layer: templates in dialog units, controls by id, the default button, modal
// runs, scroll notifications, system colours and the wait cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/framework/bitmap.h"
#include "ui/framework/framework_window.h"
#include "ui/framework/resources.h"
#include "ui/framework/sys_color.h"
#include "ui/framework/wait_cursor.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// Checks the dialog layer from the bottom up: unit conversion and rounding, then a dialog built
// from a template, modal runs, scroll notes, the tie between objects and windows, and last palette
// colours, bitmaps and the wait cursor. kItems and kTemplate describe a small dialog; CProbeDialog
// builds it and records the command ids that reach it, which the modal test reads after the window
// is gone. The scroll and subclassing tests use CControlHost instead. Tests that touch windows,
// the palette, bitmaps or cursors call EnsureApplication first, and those that change
// application-wide state put it back.
struct UnitCase {
    int x, y, cx, cy;
    QRect pixels;
};
// googletest finds this overload through the namespace of UnitCase, so it has to stay in the same
// one; without it a failing case would be printed as raw bytes.
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.x << "," << c.y << " " << c.cx << "x" << c.cy; }

class DialogUnits : public ::testing::TestWithParam<UnitCase> {};

// Across, a unit is 6/4 pixel, and down 13/8 pixel, with halves rounded up. For 55,32 33x31 that
// gives 82.5 to 83, 52, 49.5 to 50 and 50.375 to 50. Place and size are rounded separately, so the
// size of a control does not depend on where it stands.
TEST_P(DialogUnits, MapToPixelsWithBaseUnitsSixByThirteen) {
    const UnitCase& c = GetParam();
    EXPECT_EQ(MapDialogRect(c.x, c.y, c.cx, c.cy), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, DialogUnits,
                         ::testing::Values(UnitCase{55, 32, 33, 31, QRect(83, 52, 50, 50)},    // a dial holds its face
                                           UnitCase{59, 100, 190, 9, QRect(89, 163, 285, 15)}, // a slider
                                           UnitCase{0, 0, 283, 151, QRect(0, 0, 425, 245)},    // the main dialog
                                           UnitCase{0, 0, 162, 81, QRect(0, 0, 243, 132)},     // the about box
                                           UnitCase{38, 99, 18, 9, QRect(57, 161, 27, 15)}));

// 33 * 6 / 4 is 49.5 and goes to 50, its negative to -50, while 31 * 13 / 8 is 50.375 and goes
// down to 50. A zero divisor answers -1 instead of dividing.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(33, 6, 4), 50);
    EXPECT_EQ(MulDiv(-33, 6, 4), -50);
    EXPECT_EQ(MulDiv(31, 13, 8), 50);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// The ids must differ from each other, since the tests look controls up by them. kOkId is IDOK
// itself, so that a click on the default button ends a modal run with IDOK.
constexpr int kLeftId = 10, kCenterId = 11, kRightId = 12, kOkId = IDOK, kPlainId = 14, kFrameId = 15, kBitmapId = 16;
// The last two fields are the bitmap id and the hidden flag. The bitmap's 10x10 box would map to
// 15x16 pixels, unlike its 50x50 picture, so the size check can tell which of the two was used.
constexpr DialogItem kItems[] = {
    {IDC_STATIC, ControlKind::kGroupBox, "Clocks", 6, 3, 100, 40},
    {kLeftId, ControlKind::kLeftText, "left", 10, 12, 40, 10},
    {kCenterId, ControlKind::kCenteredText, "centre", 10, 22, 40, 10},
    {kRightId, ControlKind::kRightText, "right", 10, 32, 40, 10},
    {kBitmapId, ControlKind::kBitmap, "", 60, 10, 10, 10, IDB_DIAL_FACE},
    {kPlainId, ControlKind::kPushButton, "Plain", 10, 50, 40, 13},
    {kOkId, ControlKind::kDefPushButton, "Quit", 60, 50, 40, 13},
    {kFrameId, ControlKind::kFrame, "", 7, 7, 21, 20, 0, true},
};
constexpr DialogTemplate kTemplate{500, "A dialog", "MS Sans Serif", 8, 120, 70, kItems};

// The ids are kept in the object and not in the window, so they can still be read after DoModal
// has destroyed the window.
class CProbeDialog : public CDialog {
public:
    CProbeDialog() : CDialog(kTemplate) {}
    BOOL OnCommand(int id) override {
        // Recorded before the base class acts, because its handling may end the modal run.
        commands.push_back(id);
        return CDialog::OnCommand(id);
    }
    std::vector<int> commands;
};

TEST(DialogTemplate, BuildsEveryControlWithItsKindTextAndPlace) {
    EnsureApplication();
    CProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.GetSafeHwnd();
    EXPECT_EQ(window->windowTitle(), "A dialog");
    // 120 units across make 180 pixels, and 70 down make 113.75, rounded to 114.
    EXPECT_EQ(window->size(), QSize(180, 114));
    EXPECT_EQ(dialog.GetDlgItemText(kLeftId), "left");
    EXPECT_EQ(dialog.GetDlgItem(kLeftId)->geometry(), MapDialogRect(10, 12, 40, 10));

    struct StyleCase {
        int id;
        DWORD type;
    };
    for (const StyleCase& c : {StyleCase{kLeftId, SS_LEFT}, StyleCase{kCenterId, SS_CENTER},
                               StyleCase{kRightId, SS_RIGHT}, StyleCase{kBitmapId, SS_BITMAP},
                               StyleCase{kFrameId, SS_BLACKFRAME}}) {
        CFrameworkWindow* w = FrameworkWindow(dialog.GetDlgItem(c.id));
        ASSERT_NE(w, nullptr);
        // The mask keeps the static's type and drops other style bits, such as SS_NOTIFY, that may
        // be set beside it.
        EXPECT_EQ(w->windowStyle & SS_TYPEMASK, c.type) << c.id;
        EXPECT_EQ(w->id, c.id);
    }
    // A bitmap static takes its bitmap's size; a hidden item stays hidden.
    EXPECT_EQ(dialog.GetDlgItem(kBitmapId)->size(), QSize(50, 50));
    EXPECT_FALSE(dialog.GetDlgItem(kFrameId)->isVisible());
    // Qt calls a child visible only when its parents are shown too. This line therefore proves
    // that the dialog itself is showing, so that the frame above is hidden by its own flag.
    EXPECT_TRUE(dialog.GetDlgItem(kLeftId)->isVisible());
    auto* quit = dynamic_cast<QPushButton*>(dialog.GetDlgItem(kOkId));
    auto* plain = dynamic_cast<QPushButton*>(dialog.GetDlgItem(kPlainId));
    ASSERT_TRUE(quit && plain);
    EXPECT_TRUE(quit->isDefault());
    EXPECT_FALSE(plain->isDefault());
    // The group box carries IDC_STATIC, which does not single out a control, so it is looked up by
    // type.
    auto groups = window->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "Clocks");

    dialog.EnableDlgItem(kPlainId, FALSE_);
    EXPECT_FALSE(dialog.IsDlgItemEnabled(kPlainId));
    dialog.SetDlgItemText(kRightId, "200.00");
    EXPECT_EQ(dialog.GetDlgItemText(kRightId), "200.00");
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
}

TEST(DialogTemplate, StaticTextsKeepTheirAlignment) {
    EnsureApplication();
    CProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Where the ink of each text starts tells its alignment.
    auto firstInkColumn = [](const QImage& image) {
        // Scans column by column from the left and stops at the first dark pixel. A grey below 100
        // counts as ink, so the pale edges of smoothed letters are passed over; -1 means no ink at
        // all.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 100) return x;
        return -1;
    };
    auto lastInkColumn = [](const QImage& image) {
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 100) return x;
        return -1;
    };
    // The same short text in all three boxes leaves free room beside it, so its place can come
    // from the alignment alone.
    for (int id : {kLeftId, kCenterId, kRightId}) dialog.SetDlgItemText(id, "ab");
    const QImage left = Snapshot(dialog.GetDlgItem(kLeftId));
    const QImage centre = Snapshot(dialog.GetDlgItem(kCenterId));
    const QImage right = Snapshot(dialog.GetDlgItem(kRightId));
    EXPECT_LE(firstInkColumn(left), 2);
    EXPECT_GE(lastInkColumn(right), right.width() - 3);
    // The box is 40 units or 60 pixels wide, so the middle of the ink has to fall between columns
    // 28 and 32.
    const int middle = (firstInkColumn(centre) + lastInkColumn(centre)) / 2;
    EXPECT_NEAR(middle, centre.width() / 2, 2);
}

TEST(DialogModal, RunsUntilEndDialogAndDestroysItsWindow) {
    EnsureApplication();
    struct Case {
        const char* what;
        std::function<void(CProbeDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"the default button", [](CProbeDialog& d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }, IDOK},
        {"Escape", [](CProbeDialog& d) { QTest::keyClick(d.GetSafeHwnd(), Qt::Key_Escape); }, IDCANCEL},
        {"EndDialog", [](CProbeDialog& d) { d.EndDialog(77); }, 77},
    };
    for (const Case& c : cases) {
        CProbeDialog dialog;
        bool ran = false;
        // DoModal does not return until the dialog ends, so the action is queued beforehand and
        // runs from the event loop inside it. The lambda uses the locals by reference, which works
        // because they outlive the DoModal call.
        QTimer::singleShot(0, [&] {
            ran = true;
            EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible());
            // A plain button reports its command but must not end the run; otherwise the action of
            // the case would find no window to work on.
            QTest::mouseClick(dialog.GetDlgItem(kPlainId), Qt::LeftButton);
            c.act(dialog);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
        // Shows that the result came from the queued action and not from a DoModal that returned
        // at once.
        EXPECT_TRUE(ran);
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);  // the window is gone, the object stays
        ASSERT_GE(dialog.commands.size(), 1u);
        EXPECT_EQ(dialog.commands[0], kPlainId);
    }
}

TEST(DialogControls, ScrollNotificationsReachTheParentBeforeTheSenderGoesOn) {
    EnsureApplication();
    CControlHost host;
    ASSERT_TRUE(host.Create());
    EXPECT_EQ(CWnd::FromHandle(host.dial.GetSafeHwnd()), &host.dial);
    EXPECT_EQ(host.dial.GetParent(), &host);
    EXPECT_EQ(host.dial.GetDlgCtrlID(), CControlHost::kDialId);
    host.dial.SendHScroll(SB_THUMBPOSITION, 0x12345);
    // No events are processed between sending and this check, so the note must have been delivered
    // within the SendHScroll call.
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].position, 0x2345u);  // the low 16 bits travel
    EXPECT_EQ(host.notes[0].sender->GetSafeHwnd(), host.dial.GetSafeHwnd());
}

TEST(DialogControls, ObjectsAndWindowsLetGoOfEachOther) {
    EnsureApplication();
    // Declared outside the block so that it outlives the dialog whose button it takes over.
    CDialCtrl dial;
    {
        CControlHost host;
        ASSERT_TRUE(host.Create());
        ASSERT_TRUE(dial.SubclassWindow(host.GetDlgItem(CControlHost::kButtonId)));
        EXPECT_FALSE(dial.SubclassWindow(host.GetDlgItem(CControlHost::kButtonId)));  // taken already
    }
    EXPECT_EQ(dial.GetSafeHwnd(), nullptr);  // the window went with its dialog
    dial.Invalidate();                        // harmless on an object without a window
    EXPECT_FALSE(dial.IsWindowEnabled());
}

TEST(SystemColors, ComeFromTheApplicationPalette) {
    EnsureApplication();
    // The palette belongs to the whole application. The checks before it is put back are EXPECTs,
    // which do not leave the test, so a wrong colour cannot carry the test palette into later
    // tests.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // Each role gets a colour of its own, so a mix-up shows, for instance between Light, which
    // feeds COLOR_BTNHIGHLIGHT, and Highlight, which feeds COLOR_HIGHLIGHT.
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Light, QColor(4, 5, 6));
    palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::ButtonText, QColor(10, 11, 12));
    palette.setColor(QPalette::Dark, QColor(13, 14, 15));
    QApplication::setPalette(palette);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), qRgb(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), qRgb(4, 5, 6));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), qRgb(7, 8, 9));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), qRgb(10, 11, 12));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), qRgb(13, 14, 15));
    QApplication::setPalette(saved);
    // The classic scheme the dialogs are drawn in.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), qRgb(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), qRgb(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), qRgb(128, 128, 128));
}

TEST(Resources, BitmapsAndTheIconHaveTheirSizes) {
    EnsureApplication();
    struct Case {
        int id;
        QSize size;
    };
    for (const Case& c : {Case{IDB_DIAL_FACE, {50, 50}}, Case{IDB_GLOBE, {32, 32}}, Case{IDB_SLIDER_THUMB, {29, 12}}}) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(c.id));
        EXPECT_EQ(bitmap.GetSize(), c.size) << c.id;
    }
    CBitmap none;
    // An unknown id is an ordinary failure: LoadBitmap answers false, and LoadIconResource below
    // gives a null icon.
    EXPECT_FALSE(none.LoadBitmap(999));
    const QIcon icon = LoadIconResource(IDI_MAINFRAME);
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(LoadIconResource(999).isNull());
    // The icon is round: its corners are transparent.
    const QImage big = icon.pixmap(32, 32).toImage();
    EXPECT_EQ(qAlpha(big.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(big.pixel(16, 16)), 255);
}

TEST(WaitCursor, ShowsWhileItLivesAndNests) {
    EnsureApplication();
    // The override cursor is shared by the application, so the test relies on earlier ones having
    // left none behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(CWaitCursor::Count(), 2);
        }
        // The end of the inner object takes back its own cursor alone; the outer one still holds
        // the wait shape.
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(CWaitCursor::Count(), 0);
}

}  // namespace
