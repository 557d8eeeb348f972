// Both dialog templates control by control as the dialogs' design fixes them (place and size in
// dialog units, text, kind and so style), and every text fits its box in the fonts the build
// packages install (a text that does not fit is cut on the screen).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "ui/about_dlg.h"
#include "ui/framework/framework_window.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

using K = ControlKind;

struct Row {
    int id;
    K kind;
    const char* text;  // null: set at run time, or the implementer's
    int x, y, cx, cy;
};

constexpr Row kMainDesign[] = {
    {IDC_STATIC, K::kGroupBox, "Clocks", 6, 3, 270, 80},
    {IDC_STATIC, K::kCenteredText, "CPU", 53, 9, 37, 10},
    {IDC_STATIC, K::kCenteredText, "FSB", 103, 9, 27, 10},
    {IDC_STATIC, K::kCenteredText, "Memory", 139, 9, 40, 10},
    {IDC_STATIC, K::kCenteredText, "AGP", 189, 9, 37, 10},
    {IDC_STATIC, K::kCenteredText, "PCI", 232, 9, 37, 10},
    {IDC_STATIC, K::kRightText, "Current", 13, 20, 28, 10},
    {IDC_CURRENT_CPU, K::kCenteredText, "", 46, 19, 50, 12},
    {IDC_CURRENT_FSB, K::kCenteredText, "", 97, 19, 41, 12},
    {IDC_CURRENT_MEMORY, K::kCenteredText, "", 139, 19, 41, 12},
    {IDC_CURRENT_AGP, K::kCenteredText, "", 187, 19, 41, 12},
    {IDC_CURRENT_PCI, K::kCenteredText, "", 229, 19, 41, 12},
    {IDC_CPU_GAUGE, K::kBitmap, "", 55, 32, 33, 31},
    {IDC_FSB_GAUGE, K::kBitmap, "", 101, 32, 33, 31},
    {IDC_MEMORY_GAUGE, K::kBitmap, "", 143, 32, 33, 31},
    {IDC_AGP_GAUGE, K::kBitmap, "", 191, 32, 33, 31},
    {IDC_PCI_GAUGE, K::kBitmap, "", 233, 32, 33, 31},
    {IDC_STATIC, K::kRightText, "Selected", 9, 64, 32, 10},
    {IDC_SELECTED_CPU, K::kCenteredText, "", 46, 63, 50, 12},
    {IDC_SELECTED_FSB, K::kCenteredText, "", 97, 63, 41, 12},
    {IDC_SELECTED_MEMORY, K::kCenteredText, "", 139, 63, 41, 12},
    {IDC_SELECTED_AGP, K::kCenteredText, "", 187, 63, 41, 12},
    {IDC_SELECTED_PCI, K::kCenteredText, "", 229, 63, 41, 12},
    {IDC_STATIC, K::kGroupBox, "Selection", 6, 85, 270, 44},
    {IDC_STATIC, K::kRightText, "FSB", 9, 98, 23, 10},
    {IDC_FSB_DOWN, K::kPushButton, "<", 38, 99, 18, 9},
    {IDC_FSB_SLIDER, K::kLeftText, "", 59, 100, 190, 9},
    {IDC_FSB_UP, K::kPushButton, ">", 252, 99, 18, 9},
    {IDC_STATIC, K::kRightText, "AGP", 8, 111, 24, 10},
    {IDC_AGP_DOWN, K::kPushButton, "<", 38, 112, 18, 9},
    {IDC_AGP_SLIDER, K::kLeftText, "", 59, 113, 190, 9},
    {IDC_AGP_UP, K::kPushButton, ">", 252, 112, 18, 9},
    {IDC_GET_VALUES, K::kPushButton, "Get Values", 6, 134, 54, 13},
    {IDC_SET_VALUES, K::kPushButton, "Set Values", 63, 134, 54, 13},
    {IDC_ABOUT, K::kPushButton, "About", 182, 134, 45, 13},
    {IDOK, K::kDefPushButton, "Quit", 231, 134, 45, 13},
};

constexpr Row kAboutDesign[] = {
    {IDOK, K::kDefPushButton, "OK", 56, 60, 50, 14},
    {IDC_PRODUCT_LINE, K::kCenteredText, nullptr, 35, 11, 97, 9},
    {IDC_STATIC, K::kCenteredText, "Version 1.07 - December 2004", 33, 27, 106, 9},
    {IDC_STATIC, K::kRightText, nullptr, 8, 44, 86, 9},  // the author credit
    {IDC_WEB_LINK, K::kLeftText, nullptr, 97, 44, 58, 9},
    {IDC_PICTURE_FRAME, K::kFrame, "", 7, 7, 21, 20},
};

struct Design {
    const char* name;
    std::span<const Row> rows;
    int cx, cy;
};

void ExpectTemplate(const DialogTemplate& t, const Design& design) {
    ASSERT_EQ(t.items.size(), design.rows.size()) << design.name;
    EXPECT_STREQ(t.fontFace, "MS Sans Serif");
    EXPECT_EQ(t.fontPoints, 8);
    EXPECT_EQ(t.cx, design.cx);
    EXPECT_EQ(t.cy, design.cy);
    for (size_t i = 0; i < design.rows.size(); ++i) {
        const Row& want = design.rows[i];
        const DialogItem& item = t.items[i];
        const std::string where = std::string(design.name) + " row " + std::to_string(i);
        EXPECT_EQ(item.id, want.id) << where;
        EXPECT_EQ(item.kind, want.kind) << where;
        if (want.text) {
            EXPECT_STREQ(item.text, want.text) << where;
        }
        EXPECT_EQ(QRect(item.x, item.y, item.cx, item.cy), QRect(want.x, want.y, want.cx, want.cy)) << where;
    }
}

// Texts and buttons of a built dialog: each text within its control, in the control's font.
void ExpectTextsFit(CDialog& dialog, const char* name) {
    const DialogTemplate& t = dialog.Template();
    const QList<QWidget*> children = dialog.GetSafeHwnd()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int checked = 0;
    for (QWidget* widget : children) {
        const QString text = ControlText(widget);
        if (text.isEmpty()) continue;
        const QRect box = widget->geometry();
        const QFontMetrics metrics(widget->font());
        const bool button = qobject_cast<QPushButton*>(widget) != nullptr;
        const int room = box.width() - (button ? 4 : 0);  // a button's edges take two pixels a side
        EXPECT_LE(metrics.horizontalAdvance(text), room)
            << name << ": \"" << text.toStdString() << "\" in " << QFontInfo(widget->font()).family().toStdString() << " "
            << widget->font().pixelSize() << " px, box " << box.width() << " px";
        ++checked;
    }
    EXPECT_GE(checked, t.id == IDD_ABOUT_BOX ? 5 : 19) << name;
}

TEST(DialogTemplates, MainDialogIsAsDesigned) {
    EnsureApplication();
    CMainDlg dialog;
    ExpectTemplate(dialog.Template(), {"main", kMainDesign, 283, 151});
}

TEST(DialogTemplates, AboutBoxIsAsDesigned) {
    EnsureApplication();
    CAboutDlg about;
    ExpectTemplate(about.Template(), {"about", kAboutDesign, 162, 81});
    ASSERT_TRUE(about.Create());
    EXPECT_EQ(about.GetDlgItemText(IDC_PRODUCT_LINE), "Pulsmark for ICS952607");
    // The link is cut down to its text inside its box.
    EXPECT_TRUE(MapDialogRect(97, 44, 58, 9).contains(about.link.GetSafeHwnd()->geometry()));
}

TEST(DialogTemplates, EveryTextFitsItsBox) {
    EnsureApplication();
    CMainDlg main;
    ASSERT_TRUE(main.Create());
    for (int id : {IDC_CURRENT_CPU, IDC_SELECTED_CPU}) main.SetDlgItemText(id, "4000.00");  // the widest value
    for (int id : {IDC_CURRENT_FSB, IDC_SELECTED_FSB, IDC_CURRENT_MEMORY, IDC_CURRENT_AGP, IDC_CURRENT_PCI})
        main.SetDlgItemText(id, "500.00");
    ExpectTextsFit(main, "main");
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    ExpectTextsFit(about, "about");
}

}  // namespace
