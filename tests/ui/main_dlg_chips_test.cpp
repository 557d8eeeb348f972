// The main dialog on the other chips: the caption names the chip, a frequency-table chip's
// FSB slider steps through its rows and "Set Values" writes the chosen row, a chip without AGP
// shows AGP as not available, and the sliders take the chip's limits; the chips of the other
// families, the PLLs inside nVidia chipsets on their chipset's board among them, show their
// clocks and take an FSB from the slider, and a chipset that never finishes its update is said.
#include <gtest/gtest.h>

#include "support/test_support.h"  // before Qt: plain names like "slots" stay plain

#include <QTest>

#include "app/system.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// The default board with the chip model at 0x69.
nlohmann::json DefaultBoardWith(const char* model) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["smbus"] = {{"devices", nlohmann::json::array({{{"address", "0x69"}, {"model", model}}})}};
    return board;
}

// The built-in board of a chip inside the chipset ("pll-0x5000040").
nlohmann::json ChipsetBoard(PllChipId id) {
    char name[32];
    std::snprintf(name, sizeof(name), "pll-0x%07x", static_cast<unsigned>(id));
    return LoadBuiltInBoard(name);
}

// A started program driving chipId on board; the messages it shows are kept.
class CChipSystem {
public:
    CChipSystem(const nlohmann::json& board, PllChipId chipId) : rig(board), system(std::make_unique<CSystem>(chipId)) {
        rig.Os().SetMessagePresenter([this](const char* text, const char* caption, unsigned) {
            messages.push_back({caption ? caption : "", text ? text : ""});
            return IDOK;
        });
        if (!system->driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        initialized = system->Initialize();
        g_system = system.get();
    }
    ~CChipSystem() {
        g_system = nullptr;
        system->CloseHardware();
        system->driver->Unload();
    }
    CSimRig rig;
    std::unique_ptr<CSystem> system;
    std::vector<ShownMessage> messages;
    int initialized = 0;
};

class DialogOnChip : public CApplicationFirst {
public:
    DialogOnChip(const nlohmann::json& board, PllChipId id) : board(board, id) {
        if (this->board.initialized != 1) throw std::runtime_error("start-up failed");
        if (!dialog.Create()) throw std::runtime_error("no dialog");
        Activate(dialog.GetSafeHwnd());
    }
    DialogOnChip(const char* model, PllChipId id) : DialogOnChip(DefaultBoardWith(model), id) {}
    void Click(int id, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
    }
    // Drags the FSB slider's thumb by columns to the right, as a mouse does.
    void DragFsbSlider(int columns) {
        QWidget* slider = dialog.fsbSlider.GetSafeHwnd();
        const QPoint from(dialog.fsbSlider.thumbX, dialog.fsbSlider.height / 2), to = from + QPoint(columns, 0);
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(slider, to);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);
    }
    std::string Text(int id) { return dialog.GetDlgItemText(id); }
    CPll* Pll() { return board.system->pllManager->pll; }
    CChipSystem board;
    CMainDlg dialog;
};

TEST(MainDialogOnChips, TableChipStepsThroughItsRowsAndWritesTheChosenOne) {
    DialogOnChip d("ics951412", 0x1951412);
    EXPECT_EQ(d.dialog.GetSafeHwnd()->windowTitle(), "Pulsmark for ICS951412");
    EXPECT_EQ(d.dialog.fsbSlider.minPos, 0);
    EXPECT_EQ(d.dialog.fsbSlider.maxPos, 12);
    d.Click(IDC_GET_VALUES);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), "200.00");
    EXPECT_EQ(d.dialog.fsbSlider.pos, 9);
    d.Click(IDC_FSB_UP, 2);
    EXPECT_EQ(d.dialog.fsbSlider.pos, 11);
    EXPECT_EQ(d.Text(IDC_SELECTED_FSB), "210.00");
    EXPECT_EQ(d.Text(IDC_SELECTED_AGP), "70.00");
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), "200.00");
    d.Click(IDC_FSB_UP, 5);  // stops at the last row
    EXPECT_EQ(d.dialog.fsbSlider.pos, 12);
    d.Click(IDC_FSB_DOWN);
    d.Click(IDC_SET_VALUES);
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), 210.0, 1e-3);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), "210.00");
}

TEST(MainDialogOnChips, ChipWithoutAgpShowsItNotAvailable) {
    DialogOnChip d("ics954119", 0x1954119);
    EXPECT_EQ(d.dialog.fsbSlider.minPos, 200);
    EXPECT_EQ(d.dialog.fsbSlider.maxPos, 1000);
    d.Click(IDC_GET_VALUES);
    EXPECT_EQ(d.Text(IDC_CURRENT_AGP), "n/a");
    EXPECT_EQ(d.Text(IDC_SELECTED_AGP), "n/a");
    EXPECT_EQ(d.Text(IDC_CURRENT_PCI), "33.34");
    EXPECT_FALSE(d.dialog.IsDlgItemEnabled(IDC_AGP_UP));
    d.Click(IDC_FSB_UP, 20);  // 10 MHz up
    d.Click(IDC_SET_VALUES);
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), 210.0, 0.5);
}

TEST(MainDialogOnChips, SlidersTakeTheChipsLimits) {
    DialogOnChip d("ics950224", 0x1950224);  // FSB 90 to 400, AGP 30 to 120 with its own register
    EXPECT_EQ(d.dialog.fsbSlider.minPos, 180);
    EXPECT_EQ(d.dialog.fsbSlider.maxPos, 800);
    EXPECT_EQ(d.dialog.agpSlider.minPos, 60);
    EXPECT_EQ(d.dialog.agpSlider.maxPos, 240);
    d.Click(IDC_GET_VALUES);
    EXPECT_TRUE(d.dialog.IsDlgItemEnabled(IDC_AGP_UP));  // AGP from the register can be moved
    d.Click(IDC_AGP_UP, 10);
    d.Click(IDC_SET_VALUES);
    EXPECT_NEAR(d.board.rig.Board().agpMhz, 71.5, 0.7);
}

// The chips of the other families: "Get Values" shows the chip's clocks, and an FSB dragged
// with the slider reaches the chip (the next "Get Values" reads it back) and the board.
struct FamilyChip {
    PllChipId id;
    const char* model;  // the chip model at 0x69 of the default board; null: the chip's own chipset board
    const char* agp;    // what "Get Values" shows for AGP and PCI
    const char* pci;
    bool agpSelectable;
};
void PrintTo(const FamilyChip& c, std::ostream* os) { *os << std::hex << c.id; }

nlohmann::json BoardOf(const FamilyChip& c) { return c.model ? DefaultBoardWith(c.model) : ChipsetBoard(c.id); }

class MainDialogOnFamilyChips : public ::testing::TestWithParam<FamilyChip> {};

TEST_P(MainDialogOnFamilyChips, ShowsTheChipsClocksAndWritesAnFsbTakenFromTheSlider) {
    const FamilyChip& c = GetParam();
    DialogOnChip d(BoardOf(c), c.id);
    d.Click(IDC_GET_VALUES);
    CPll* pll = d.Pll();
    const float before = pll->fsbMhz;
    ASSERT_GT(before, 0.0f);
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), before, 0.01);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(before));
    EXPECT_EQ(d.Text(IDC_CURRENT_AGP), c.agp);
    EXPECT_EQ(d.Text(IDC_SELECTED_AGP), c.agp);
    EXPECT_EQ(d.Text(IDC_CURRENT_PCI), c.pci);
    EXPECT_EQ(d.dialog.IsDlgItemEnabled(IDC_AGP_UP), c.agpSelectable);
    EXPECT_EQ(d.dialog.IsDlgItemEnabled(IDC_AGP_SLIDER), c.agpSelectable);

    d.DragFsbSlider(12);
    const float chosen = pll->fsbMhz;
    EXPECT_GT(chosen, before + 4.0f);
    EXPECT_EQ(d.Text(IDC_SELECTED_FSB), FormatMhz(chosen));
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(before));
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), before, 0.01) << "the slider alone never reaches the chip";

    d.Click(IDC_SET_VALUES);
    EXPECT_TRUE(d.board.messages.empty()) << d.board.messages[0].text;
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), chosen, 0.6);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(pll->fsbMhz));
    EXPECT_EQ(d.dialog.fsbSlider.pos, SliderPositionFor(pll->fsbMhz));
    // The chip's registers hold the new FSB.
    d.Click(IDC_GET_VALUES);
    EXPECT_NEAR(pll->fsbMhz, chosen, 0.6);
    EXPECT_NEAR(pll->fsbMhz, d.board.rig.Board().FsbMhz(), 0.01);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(pll->fsbMhz));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainDialogOnFamilyChips,
    ::testing::Values(FamilyChip{0x2360408, "clock-2360408", "66.67", "33.33", false},
                      FamilyChip{0x2360802, "clock-2360802", "66.67", "33.33", false},
                      FamilyChip{0x2560266, "clock-2560266", "66.67", "33.33", false},
                      FamilyChip{0x2862410, "clock-2862410", "n/a", "33.34", false},
                      FamilyChip{0x3283300, "clock-3283300", "66.66", "33.33", false},
                      FamilyChip{0x3283460, "clock-3283460", "66.68", "33.34", false},
                      FamilyChip{0x3283470, "clock-3283470", "66.68", "33.34", false},
                      FamilyChip{0x4000115, "clock-4000115", "n/a", "33.34", false},
                      // Inside the chipset: the FSB moves in steps of 5 MHz, each loaded by the chipset.
                      FamilyChip{0x5000020, nullptr, "66.67", "33.33", true},
                      FamilyChip{0x5000030, nullptr, "66.67", "33.33", true},
                      FamilyChip{0x5000035, nullptr, "66.67", "33.34", true},
                      FamilyChip{0x5000040, nullptr, "n/a", "33.34", false},
                      FamilyChip{0x5000041, nullptr, "n/a", "33.33", false}));

// A chipset that never finishes its PLL update: "Set Values" says so, and the clocks shown go
// back to what the chipset runs.
class MainDialogOnStuckChipset : public ::testing::TestWithParam<PllChipId> {};

TEST_P(MainDialogOnStuckChipset, SetValuesSaysSoAndShowsWhatTheChipsetRuns) {
    nlohmann::json board = ChipsetBoard(GetParam());
    for (nlohmann::json& function : board["pci"]["functions"])
        if (function.value("model", "") == "nforce-lpc-bridge") function["updateStuck"] = true;
    DialogOnChip d(board, GetParam());
    d.Click(IDC_GET_VALUES);
    const double running = d.board.rig.Board().FsbMhz();
    const int ids[] = {IDC_CURRENT_FSB, IDC_CURRENT_AGP, IDC_CURRENT_PCI, IDC_CURRENT_CPU};
    std::vector<std::string> shown;
    for (int id : ids) shown.push_back(d.Text(id));
    const int slider = d.dialog.fsbSlider.pos;
    d.DragFsbSlider(12);
    ASSERT_NE(d.Text(IDC_SELECTED_FSB), shown[0]);

    d.Click(IDC_SET_VALUES);
    ASSERT_EQ(d.board.messages.size(), 1u);
    EXPECT_EQ(d.board.messages[0].caption, "Puls Mark Error");
    EXPECT_EQ(d.board.messages[0].text,
              "The chipset did not finish the PLL update within 1 second; nothing further was written");
    EXPECT_DOUBLE_EQ(d.board.rig.Board().FsbMhz(), running);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(d.Text(ids[i]), shown[i]) << "control " << ids[i];
    EXPECT_EQ(d.Text(IDC_SELECTED_FSB), shown[0]);
    EXPECT_EQ(d.dialog.fsbSlider.pos, slider);
    EXPECT_TRUE(d.dialog.IsDlgItemEnabled(IDC_SET_VALUES));
    EXPECT_TRUE(d.dialog.IsDlgItemEnabled(IDC_GET_VALUES));
}

INSTANTIATE_TEST_SUITE_P(IoBlocks, MainDialogOnStuckChipset, ::testing::Values(0x5000030, 0x5000035, 0x5000040),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "chip_%07x", static_cast<unsigned>(info.param));
                             return std::string(name);
                         });

}  // namespace
