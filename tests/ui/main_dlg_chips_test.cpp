// The main dialog on the other ICS chips: the caption names the chip, a frequency-table chip's
// FSB slider steps through its rows and "Set Values" writes the chosen row, a chip without AGP
// shows AGP as not available, and the sliders take the chip's limits.
#include <gtest/gtest.h>

#include "support/test_support.h"  // before Qt: plain names like "slots" stay plain

#include <QTest>

#include "app/system.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// A started program driving chipId on the default board with the chip model at 0x69.
class CChipSystem {
public:
    CChipSystem(const char* model, PllChipId chipId) : rig(Board(model)), system(std::make_unique<CSystem>(chipId)) {
        if (!system->driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        initialized = system->Initialize();
        g_system = system.get();
    }
    ~CChipSystem() {
        g_system = nullptr;
        system->CloseHardware();
        system->driver->Unload();
    }
    static nlohmann::json Board(const char* model) {
        nlohmann::json board = LoadBuiltInBoard("default");
        board["smbus"] = {{"devices", nlohmann::json::array({{{"address", "0x69"}, {"model", model}}})}};
        return board;
    }
    CSimRig rig;
    std::unique_ptr<CSystem> system;
    int initialized = 0;
};

class DialogOnChip : public CApplicationFirst {
public:
    DialogOnChip(const char* model, PllChipId id) : board(model, id) {
        if (board.initialized != 1) throw std::runtime_error("start-up failed");
        if (!dialog.Create()) throw std::runtime_error("no dialog");
        Activate(dialog.GetSafeHwnd());
    }
    void Click(int id, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
    }
    std::string Text(int id) { return dialog.GetDlgItemText(id); }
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

// The chips of the other families at 0x69: "Get Values" shows the chip's FSB, and an FSB moved
// with the slider's button reaches the chip and the board.
struct FamilyChip {
    const char* model;
    PllChipId id;
};
void PrintTo(const FamilyChip& c, std::ostream* os) { *os << c.model; }

class MainDialogOnFamilyChips : public ::testing::TestWithParam<FamilyChip> {};

TEST_P(MainDialogOnFamilyChips, ShowsTheChipsFsbAndWritesANewOne) {
    DialogOnChip d(GetParam().model, GetParam().id);
    d.Click(IDC_GET_VALUES);
    CPll* pll = d.board.system->pllManager->pll;
    const float before = pll->fsbMhz;
    ASSERT_GT(before, 0.0f);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(before));
    d.Click(IDC_FSB_UP, 20);  // 10 MHz up
    d.Click(IDC_SET_VALUES);
    EXPECT_GT(pll->fsbMhz, before + 1.0f);
    EXPECT_NEAR(d.board.rig.Board().FsbMhz(), pll->fsbMhz, 0.6);
    EXPECT_EQ(d.Text(IDC_CURRENT_FSB), FormatMhz(pll->fsbMhz));
}

INSTANTIATE_TEST_SUITE_P(Table, MainDialogOnFamilyChips,
                         ::testing::Values(FamilyChip{"clock-2360408", 0x2360408}, FamilyChip{"clock-2360802", 0x2360802},
                                           FamilyChip{"clock-2560266", 0x2560266}, FamilyChip{"clock-2862410", 0x2862410},
                                           FamilyChip{"clock-3283300", 0x3283300}, FamilyChip{"clock-3283460", 0x3283460},
                                           FamilyChip{"clock-3283470", 0x3283470}, FamilyChip{"clock-4000115", 0x4000115}));

}  // namespace
