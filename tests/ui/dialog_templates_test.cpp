// Both dialog templates control by control as the dialogs' design fixes them (place and size in
// dialog units, text, kind and so style), and every text fits its box in the fonts the build
// packages install (a text that does not fit is cut on the screen).
#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

#include "ui/about_dlg.h"
#include "ui/framework/framework_window.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// The dialogs as their design draws them, one control a line: the control id (- for a static
// without one), the kind, the text (* where the run or the implementer sets it) and place and
// size in dialog units.
constexpr const char* kMainDesign = R"(
    -    group          "Clocks"      6,3    270x80
    -    centred        "CPU"         53,9   37x10
    -    centred        "FSB"         103,9  27x10
    -    centred        "Memory"      139,9  40x10
    -    centred        "AGP"         189,9  37x10
    -    centred        "PCI"         232,9  37x10
    -    right          "Current"     13,20  28x10
    1009 centred        ""            46,19  50x12
    1010 centred        ""            97,19  41x12
    1011 centred        ""            139,19 41x12
    1012 centred        ""            187,19 41x12
    1013 centred        ""            229,19 41x12
    1019 bitmap         ""            55,32  33x31
    1020 bitmap         ""            101,32 33x31
    1021 bitmap         ""            143,32 33x31
    1022 bitmap         ""            191,32 33x31
    1023 bitmap         ""            233,32 33x31
    -    right          "Selected"    9,64   32x10
    1014 centred        ""            46,63  50x12
    1015 centred        ""            97,63  41x12
    1016 centred        ""            139,63 41x12
    1017 centred        ""            187,63 41x12
    1018 centred        ""            229,63 41x12
    -    group          "Selection"   6,85   270x44
    -    right          "FSB"         9,98   23x10
    1001 button         "<"           38,99  18x9
    1028 left           ""            59,100 190x9
    1004 button         ">"           252,99 18x9
    -    right          "AGP"         8,111  24x10
    1002 button         "<"           38,112 18x9
    1029 left           ""            59,113 190x9
    1005 button         ">"           252,112 18x9
    1007 button         "Get Values"  6,134  54x13
    1006 button         "Set Values"  63,134 54x13
    1024 button         "About"       182,134 45x13
    1    default-button "Quit"        231,134 45x13
)";

// Rows stand in the order of the template's items, because ExpectTemplate pairs the two by index;
// moving a row on one side alone makes the comparison fail. A * leaves that text out of the
// comparison, while "" demands an empty text.
constexpr const char* kAboutDesign = R"(
    1    default-button "OK"          56,60  50x14
    1025 centred        *             35,11  97x9
    -    centred        "Version 1.07 - December 2004" 33,27 106x9
    -    right          *             8,44   86x9
    1026 left           *             97,44  58x9
    1027 frame          ""            7,7    21x20
)";

// One parsed design line. The box stays in dialog units, as in the template, so the two compare
// exactly, without rounding to pixels.
struct Row {
    int id;
    ControlKind kind;
    std::optional<std::string> text;  // empty: not checked
    QRect box;
};

// Reads the design line by line with stream extraction. A line that cannot be read is reported as
// a failure and left out, so the result is shorter than the design and the count check in
// ExpectTemplate may fail as well.
std::vector<Row> ParseDesign(const char* design) {
    const std::map<std::string, ControlKind> kinds = {
        {"group", ControlKind::kGroupBox},       {"left", ControlKind::kLeftText},
        {"centred", ControlKind::kCenteredText}, {"right", ControlKind::kRightText},
        {"button", ControlKind::kPushButton},    {"default-button", ControlKind::kDefPushButton},
        {"bitmap", ControlKind::kBitmap},        {"frame", ControlKind::kFrame},
    };
    std::vector<Row> rows;
    std::istringstream lines(design);
    for (std::string line; std::getline(lines, line);) {
        // The raw strings open with a line break, so their first line is empty; without this skip
        // it would be reported as not understood.
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        std::istringstream in(line);
        std::string id, kind;
        in >> id >> kind >> std::ws;
        std::optional<std::string> text;
        // std::ws has already eaten the blanks, so peek sees the first character of the text
        // column. After a * the optional stays empty; otherwise emplace fills it, and std::quoted
        // keeps a text with spaces such as "Get Values" in one piece.
        if (in.peek() == '*') {
            in.get();
        } else {
            in >> std::quoted(text.emplace());
        }
        int x = 0, y = 0, cx = 0, cy = 0;
        char comma = 0, times = 0;
        in >> x >> comma >> y >> cx >> times >> cy;
        const auto found = kinds.find(kind);
        // A failed extraction makes the later ones fail too, so testing the stream once covers the
        // whole line. The separators are read as characters and compared: 46,19 50x12 gives 46, a
        // comma, 19, 50, an x and 12.
        if (!in || comma != ',' || times != 'x' || found == kinds.end()) {
            ADD_FAILURE() << "design line not understood: " << line;
            continue;
        }
        // A dash becomes IDC_STATIC, the id of controls without one of their own. std::stoi throws
        // when the id column does not start with a number.
        rows.push_back({id == "-" ? IDC_STATIC : std::stoi(id), found->second, text, QRect(x, y, cx, cy)});
    }
    return rows;
}

struct Design {
    const char* name;
    const char* controls;
    int cx, cy;
};

// Compares the template as data, so no window is needed. An ASSERT inside a helper leaves just the
// helper: after a count mismatch the calling test still goes on.
void ExpectTemplate(const DialogTemplate& t, const Design& design) {
    const std::vector<Row> rows = ParseDesign(design.controls);
    // The loop below indexes the items by row number, so unequal counts have to stop here before
    // it reads past the end.
    ASSERT_EQ(t.items.size(), rows.size()) << design.name;
    EXPECT_STREQ(t.fontFace, "MS Sans Serif");
    EXPECT_EQ(t.fontPoints, 8);
    EXPECT_EQ(t.cx, design.cx);
    EXPECT_EQ(t.cy, design.cy);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& want = rows[i];
        const DialogItem& item = t.items[i];
        const std::string where = std::string(design.name) + " row " + std::to_string(i);
        EXPECT_EQ(item.id, want.id) << where;
        EXPECT_EQ(item.kind, want.kind) << where;
        if (want.text) {
            EXPECT_STREQ(item.text, want.text->c_str()) << where;
        }
        EXPECT_EQ(QRect(item.x, item.y, item.cx, item.cy), want.box) << where;
    }
}

// Texts and buttons of a built dialog: each text within its control, in the control's font.
void ExpectTextsFit(CDialog& dialog, const char* name) {
    const DialogTemplate& t = dialog.Template();
    const QList<QWidget*> children = dialog.GetSafeHwnd()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int checked = 0;
    for (QWidget* widget : children) {
        const QString text = ControlText(widget);
        // A control without text has nothing that could be cut, and it must not add to the count
        // checked at the end.
        if (text.isEmpty()) continue;
        const QRect box = widget->geometry();
        const QFontMetrics metrics(widget->font());
        const bool button = qobject_cast<QPushButton*>(widget) != nullptr;
        // The "<" button is 18 dialog units or 27 pixels wide, which leaves 23 pixels for its
        // text.
        const int room = box.width() - (button ? 4 : 0);  // a button's edges take two pixels a side
        // The text is measured as one line in the widget's own font. Which family that resolves to
        // depends on the installed fonts, so the message names the one really used.
        EXPECT_LE(metrics.horizontalAdvance(text), room)
            << name << ": \"" << text.toStdString() << "\" in " << QFontInfo(widget->font()).family().toStdString() << " "
            << widget->font().pixelSize() << " px, box " << box.width() << " px";
        ++checked;
    }
    // Keeps the test from passing because nothing was measured. kMainDesign has 19 fixed texts:
    // two groups, five column heads, two row labels, two slider labels and eight buttons. The
    // about box has five, counting the three marked *.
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
    // The window has to exist for the checks below: they read the live text and the geometry of
    // the link, not the template.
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
    // The values must be in place before measuring, since empty boxes are skipped. These boxes are
    // all 41 units wide in the design, like the remaining ones of the Selected row, which are left
    // unfilled.
    for (int id : {IDC_CURRENT_FSB, IDC_SELECTED_FSB, IDC_CURRENT_MEMORY, IDC_CURRENT_AGP, IDC_CURRENT_PCI})
        main.SetDlgItemText(id, "500.00");
    ExpectTextsFit(main, "main");
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    ExpectTextsFit(about, "about");
}

}  // namespace
