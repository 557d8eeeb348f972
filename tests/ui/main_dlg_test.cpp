// The main dialog driven like a user drives it: on the simulated board through the real
// system object and clock chip, and with a chip object of fixed values for the edge cases.
#include <gtest/gtest.h>

#include "support/test_support.h"  // before Qt: plain names like "slots" stay plain

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/system.h"
#include "pll/pll_ics952607.h"
#include "sim/ics952607_chip.h"
#include "sim/smbus_mux.h"
#include "ui/framework/framework_window.h"
#include "ui/framework/wait_cursor.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// The current row comes first, then the selected row. The opening test walks all ten texts to see
// that they are empty before the first read.
constexpr int kValueTexts[] = {IDC_CURRENT_CPU,  IDC_CURRENT_FSB,  IDC_CURRENT_MEMORY,  IDC_CURRENT_AGP,  IDC_CURRENT_PCI,
                               IDC_SELECTED_CPU, IDC_SELECTED_FSB, IDC_SELECTED_MEMORY, IDC_SELECTED_AGP, IDC_SELECTED_PCI};

// Assigning to "smbus" replaces the default board's whole entry, so the given chip is the only
// device listed there, while the rest of the board stays as it was.
nlohmann::json BoardWithChip(const nlohmann::json& chip) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["smbus"] = {{"devices", nlohmann::json::array({chip})}};
    return board;
}

// The clock chip of the default board, and one whose AGP clock has a PLL of its own.
nlohmann::json DefaultChip() { return {{"address", "0x69"}, {"model", "ics952607"}}; }
// With these registers the chip object reports an AGP divider of 255 after a read, and the dialog
// then enables the AGP slider and its two buttons.
nlohmann::json AgpPllChip() { return {{"address", "0x69"}, {"model", "ics952607"}, {"registers", "ff ff ff 7f ff 2a 2a"}}; }

// The system object of a started program on a simulated board, in g_system.
class CBoardSystem {
public:
    // The driver is loaded before Initialize, and g_system is set last, so the dialog code finds
    // only a system that has gone through start-up. The result of Initialize is kept rather than
    // thrown, and the fixture's SetUp checks that it is 1.
    explicit CBoardSystem(const nlohmann::json& board) : rig(board), system(std::make_unique<CSystem>()) {
        if (!system->driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        initialized = system->Initialize();
        g_system = system.get();
    }
    // This undoes the constructor: g_system is cleared first so that it never points at a system
    // being taken down, then the hardware is closed while the driver is still loaded. The members
    // go after that.
    ~CBoardSystem() {
        g_system = nullptr;
        system->CloseHardware();
        system->driver->Unload();
    }
    // The simulated side of the bus, for checking what really arrived in the registers. Pll()
    // below is the program's own object, which can hold a chosen clock that has not been written
    // yet.
    CIcs952607Chip& ChipModel() {
        auto* chip = dynamic_cast<CIcs952607Chip*>(rig.Board().Smbus().DeviceAt(0x69));
        if (!chip) throw std::runtime_error("no clock chip");
        return *chip;
    }
    // The cast to a reference throws std::bad_cast if start-up picked another chip class, so a
    // wrong detection ends the test here.
    CPllIcs952607& Pll() { return dynamic_cast<CPllIcs952607&>(*system->pllManager->pll); }

    // Declared before system, so it is constructed first and destroyed last; the system has its
    // simulated machine for its whole life.
    CSimRig rig;
    std::unique_ptr<CSystem> system;
    int initialized = 0;
};

// Base classes are constructed before members, so the CApplicationFirst part is in place before
// board and dialog are built.
class MainDialogOnBoard : public CApplicationFirst, public ::testing::Test {
protected:
    // The parameter lets a derived fixture run the same set-up with another clock chip.
    explicit MainDialogOnBoard(const nlohmann::json& chip = DefaultChip()) : board(BoardWithChip(chip)) {}
    // The start-up checks are here and not in the constructor because a fatal gtest assertion
    // returns from its function, which a constructor does not allow.
    void SetUp() override {
        EnsureApplication();
        ASSERT_EQ(board.initialized, 1);
        ASSERT_TRUE(dialog.Create());
        Activate(dialog.GetSafeHwnd());
        Snapshot(dialog.GetSafeHwnd());
    }
    std::string Text(int id) { return dialog.GetDlgItemText(id); }
    bool Enabled(int id) { return dialog.IsDlgItemEnabled(id); }
    // Each click is a complete press and release, handled before the next one, so Click(id, 20)
    // gives twenty separate steps.
    void Click(int id, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
    }
    // What the chip object would hold after being asked for mhz (a copy, so nothing is sent).
    float ChipAnswer(float mhz) {
        // Tests compare with this answer and not with mhz itself, since the chip may take a nearby
        // or limited value: asking for 2 MHz gives about 100 MHz.
        CPllIcs952607 probe = board.Pll();
        probe.SetFsb(mhz);
        return probe.fsbMhz;
    }

    // The dialog is declared after the board and so is destroyed first, while g_system still
    // points at a live system.
    CBoardSystem board;
    CMainDlg dialog;
};

// Records whether a widget was painted while it was disabled.
class CDisabledPaintWatch : public QObject {
public:
    // The watch can live in a shorter scope than the widget, because Qt drops an event filter when
    // the filter object is destroyed.
    explicit CDisabledPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    // The flag is only ever set, so one paint in the disabled state is enough. Returning false
    // passes the event on, and the widget paints as usual.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !static_cast<QWidget*>(object)->isEnabled()) painted = true;
        return false;
    }
    bool painted = false;
};

// The sequences run on the UI thread: the two buttons must be drawn disabled before they start.
TEST_F(MainDialogOnBoard, ActionButtonsLookDisabledWhileTheirSequenceRuns) {
    // Paints still waiting from the opening are handled here, before the watches exist. Otherwise
    // the first paint of the still disabled "Set Values" button could be counted as one made
    // during a sequence.
    QCoreApplication::processEvents();  // the window is on the screen, as a user sees it
    // "Get Values" has to come first, as "Set Values" is disabled until the clocks have been read.
    // Each round makes new watches, so paints from the first click do not count for the second.
    for (int action : {IDC_GET_VALUES, IDC_SET_VALUES}) {
        CDisabledPaintWatch get(dialog.GetDlgItem(IDC_GET_VALUES));
        CDisabledPaintWatch set(dialog.GetDlgItem(IDC_SET_VALUES));
        // The click returns only after the sequence has ended, so the checks below see both the
        // paints made during it and the buttons enabled again.
        Click(action);
        EXPECT_TRUE(get.painted) << action;
        EXPECT_TRUE(set.painted) << action;
        EXPECT_TRUE(Enabled(IDC_GET_VALUES) && Enabled(IDC_SET_VALUES));
    }
}

TEST_F(MainDialogOnBoard, OpensWithOnlyGetValuesAboutAndQuit) {
    EXPECT_EQ(dialog.GetSafeHwnd()->windowTitle(), "Pulsmark for ICS952607");
    EXPECT_EQ(dialog.GetSafeHwnd()->size(), QSize(425, 245));
    EXPECT_FALSE(dialog.GetSafeHwnd()->windowIcon().isNull());
    struct State {
        int id;
        bool enabled;
    };
    const State states[] = {
        {IDC_GET_VALUES, true},  {IDC_ABOUT, true},       {IDOK, true},           {IDC_SET_VALUES, false},
        {IDC_FSB_UP, false},     {IDC_FSB_DOWN, false},   {IDC_AGP_UP, false},    {IDC_AGP_DOWN, false},
        {IDC_FSB_SLIDER, false}, {IDC_AGP_SLIDER, false}, {IDC_CPU_GAUGE, false}, {IDC_FSB_GAUGE, false},
        {IDC_MEMORY_GAUGE, false}, {IDC_AGP_GAUGE, false}, {IDC_PCI_GAUGE, false},
    };
    for (const State& s : states) EXPECT_EQ(Enabled(s.id), s.enabled) << s.id;
    for (int id : kValueTexts) EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(Text(IDOK), "Quit");
    EXPECT_TRUE(FrameworkWindow(dialog.GetDlgItem(IDOK))->windowStyle & BS_DEFPUSHBUTTON);

    // Slider ranges in half megahertz from the chip's limits (100-500 and 33.34-133.34 MHz).
    EXPECT_EQ(dialog.fsbSlider.minPos, 200);
    EXPECT_EQ(dialog.fsbSlider.maxPos, 1000);
    // Limits are doubled and lose their fraction: 33.34 gives 66.68 and so 66, and 133.34 gives
    // 266.68 and so 266. A clock's own position is rounded instead, so 33.333 MHz would be at 67.
    EXPECT_EQ(dialog.agpSlider.minPos, 66);
    EXPECT_EQ(dialog.agpSlider.maxPos, 266);
    struct Range {
        const CDialCtrl& dial;
        int min, max;
    };
    // The dial ranges are not the chip's limits: the FSB dial starts at 0 although the chip starts
    // at 100 MHz. The processor dial starts at 1000, so a lower value rests at that end.
    for (const Range& r : {Range{dialog.fsbGauge, 0, 500}, Range{dialog.cpuGauge, 1000, 5000},
                           Range{dialog.memoryGauge, 0, 500}, Range{dialog.agpGauge, 0, 400},
                           Range{dialog.pciGauge, 0, 400}}) {
        EXPECT_EQ(r.dial.minValue, r.min);
        EXPECT_EQ(r.dial.maxValue, r.max);
    }
    // The data exchange made the template's statics into the controls.
    EXPECT_EQ(dialog.fsbGauge.GetSafeHwnd(), dialog.GetDlgItem(IDC_FSB_GAUGE));
    EXPECT_EQ(dialog.agpSlider.GetSafeHwnd(), dialog.GetDlgItem(IDC_AGP_SLIDER));
    // The dial drag test gives its mouse points in this 50 by 50 square.
    EXPECT_EQ(dialog.cpuGauge.GetSafeHwnd()->size(), QSize(50, 50));
}

TEST_F(MainDialogOnBoard, GetValuesShowsTheBoardsClocksInBothRows) {
    Click(IDC_GET_VALUES);
    // The chip's registers decode to 200.06 MHz (its outputs still run the latched 200 MHz
    // until they are first programmed); the processor runs 14x.
    EXPECT_NEAR(board.Pll().fsbMhz, 200.0568, 1e-3);
    struct Row {
        int current, selected;
        const char* text;
        const CDialCtrl& dial;
        int value;
    };
    // The texts keep two decimals and the dials round to whole megahertz. For the processor, 14 x
    // 200.0568 is 2800.795, shown as 2800.80 with the dial at 2801.
    const Row rows[] = {
        {IDC_CURRENT_CPU, IDC_SELECTED_CPU, "2800.80", dialog.cpuGauge, 2801},
        {IDC_CURRENT_FSB, IDC_SELECTED_FSB, "200.06", dialog.fsbGauge, 200},
        {IDC_CURRENT_MEMORY, IDC_SELECTED_MEMORY, "133.37", dialog.memoryGauge, 133},
        {IDC_CURRENT_AGP, IDC_SELECTED_AGP, "66.69", dialog.agpGauge, 67},
        {IDC_CURRENT_PCI, IDC_SELECTED_PCI, "33.34", dialog.pciGauge, 33},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Text(r.current), r.text);
        EXPECT_EQ(Text(r.selected), r.text);
        EXPECT_EQ(r.dial.value, r.value) << r.text;
    }
    // Positions are the doubled clocks, rounded: 2 x 200.06 is 400.11 and gives 400, and 2 x 66.69
    // is 133.37 and gives 133.
    EXPECT_EQ(dialog.fsbSlider.pos, 400);
    EXPECT_EQ(dialog.agpSlider.pos, 133);

    // The FSB can now be chosen; the AGP clock follows the VCO on this chip.
    for (int id : {IDC_FSB_GAUGE, IDC_FSB_SLIDER, IDC_FSB_UP, IDC_FSB_DOWN, IDC_SET_VALUES, IDC_GET_VALUES})
        EXPECT_TRUE(Enabled(id)) << id;
    // The AGP slider and buttons stay off because of the divider, while the processor, memory, AGP
    // and PCI dials only display values here.
    for (int id : {IDC_AGP_SLIDER, IDC_AGP_UP, IDC_AGP_DOWN, IDC_CPU_GAUGE, IDC_MEMORY_GAUGE, IDC_AGP_GAUGE,
                   IDC_PCI_GAUGE})
        EXPECT_FALSE(Enabled(id)) << id;
    // The wait cursor went with the read.
    EXPECT_EQ(CWaitCursor::Count(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The focus stays with the button that was pressed.
    EXPECT_TRUE(dialog.GetDlgItem(IDC_GET_VALUES)->hasFocus());
}

class MainDialogWithAgpPll : public MainDialogOnBoard {
protected:
    MainDialogWithAgpPll() : MainDialogOnBoard(AgpPllChip()) {}
};

// A divider of 255 marks an AGP clock that can be moved on its own. One click changes the slider
// and the selected text, but the current text keeps 66.67 because nothing has been written.
TEST_F(MainDialogWithAgpPll, AnAgpClockOfItsOwnCanBeChosen) {
    Click(IDC_GET_VALUES);
    EXPECT_EQ(board.Pll().GetAgpDivider(), 255);
    for (int id : {IDC_AGP_SLIDER, IDC_AGP_UP, IDC_AGP_DOWN}) EXPECT_TRUE(Enabled(id)) << id;
    const int before = dialog.agpSlider.pos;
    Click(IDC_AGP_UP);
    EXPECT_EQ(dialog.agpSlider.pos, before + 1);
    CPllIcs952607 probe = board.Pll();
    // The text is compared with the clock the chip object took, not with half the slider position,
    // as the two need not be equal.
    EXPECT_EQ(Text(IDC_SELECTED_AGP), FormatMhz(probe.agpMhz));
    EXPECT_EQ(Text(IDC_CURRENT_AGP), "66.67");
}

TEST_F(MainDialogOnBoard, StepButtonsMoveHalfAMegahertzAndStopAtTheEnds) {
    Click(IDC_GET_VALUES);
    // Worked out before the click, from the object as the read left it. The step starts at the
    // slider's position and not at the exact clock: 200.06 MHz is at 400, so one step up asks for
    // 401 / 2 = 200.5 MHz and not 200.56.
    const float expected = ChipAnswer(200.5f);
    Click(IDC_FSB_UP);
    EXPECT_EQ(dialog.fsbSlider.pos, 401);
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, expected);
    EXPECT_EQ(Text(IDC_SELECTED_FSB), FormatMhz(expected));
    EXPECT_EQ(Text(IDC_CURRENT_FSB), "200.06");  // nothing written yet
    Click(IDC_FSB_DOWN, 2);
    EXPECT_EQ(dialog.fsbSlider.pos, 399);
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, ChipAnswer(199.5f));

    struct End {
        int pos;
        int button;
    };
    for (const End& end : {End{1000, IDC_FSB_UP}, End{200, IDC_FSB_DOWN}}) {
        // The clock and the text are noted after the slider has been placed, so the comparison
        // covers only the click. A step outwards at an end has to leave position, clock and text
        // alone.
        dialog.fsbSlider.SetPos(end.pos);
        const float fsb = board.Pll().fsbMhz;
        const std::string shown = Text(IDC_SELECTED_FSB);
        Click(end.button);
        EXPECT_EQ(dialog.fsbSlider.pos, end.pos);
        EXPECT_EQ(board.Pll().fsbMhz, fsb);
        EXPECT_EQ(Text(IDC_SELECTED_FSB), shown);
    }
    // One step back in from each end.
    dialog.fsbSlider.SetPos(1000);
    Click(IDC_FSB_DOWN);
    // One step down from 1000 is 999, which is 499.5 MHz.
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, ChipAnswer(499.5f));
}

TEST_F(MainDialogOnBoard, DraggingTheSliderAsksTheChipForItsPosition) {
    Click(IDC_GET_VALUES);
    QWidget* slider = dialog.fsbSlider.GetSafeHwnd();
    // Column 142 of 14-269 over positions 200-1000: position 602, 301 MHz.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(142, 6));
    // The thumb's track is 255 columns wide and covers 800 positions: (142 - 14) x 800 / 255 is
    // 401.6, plus 200 gives 601.6, rounded to 602.
    EXPECT_EQ(dialog.fsbSlider.pos, 602);
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, ChipAnswer(301.0f));
    EXPECT_EQ(Text(IDC_SELECTED_FSB), FormatMhz(ChipAnswer(301.0f)));
    EXPECT_EQ(Text(IDC_SELECTED_CPU), FormatMhz(14.0f * ChipAnswer(301.0f)));
    EXPECT_EQ(dialog.fsbGauge.value, DialValueFor(ChipAnswer(301.0f)));
    // A drag keeps following the mouse outside the widget, and the position is held at the upper
    // end, 1000 or 500 MHz.
    QTest::mouseMove(slider, QPoint(900, 6));  // past the right end
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(900, 6));
    EXPECT_EQ(dialog.fsbSlider.pos, 1000);
    EXPECT_EQ(dialog.fsbSlider.thumbX, dialog.fsbSlider.maxPixel);
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, ChipAnswer(500.0f));
    EXPECT_EQ(Text(IDC_CURRENT_FSB), "200.06");
}

TEST_F(MainDialogOnBoard, DraggingTheFsbDialAsksForWholeMegahertzAndShowsWhatTheChipTook) {
    Click(IDC_GET_VALUES);
    QWidget* dial = dialog.fsbGauge.GetSafeHwnd();
    struct Drag {
        QPoint to;
        float asked;  // what the dial's position stands for
    };
    // The scale runs clockwise from the bottom, so the top is 0.5 x 500 and the right side is 0.75
    // x 500. The last point is just past the bottom, which makes the dial ask for less than the
    // chip can give.
    const Drag drags[] = {
        {{24, 2}, 250.0f},   // straight up: half of 0-500
        {{45, 24}, 375.0f},  // right: three quarters
        {{23, 48}, 2.0f},    // the start of the scale: below the chip's 100 MHz
    };
    QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    for (const Drag& d : drags) {
        QTest::mouseMove(dial, d.to);
        const float took = ChipAnswer(d.asked);
        EXPECT_FLOAT_EQ(board.Pll().fsbMhz, took) << d.asked;
        EXPECT_EQ(Text(IDC_SELECTED_FSB), FormatMhz(took));
        EXPECT_EQ(dialog.fsbSlider.pos, SliderPositionFor(took));
        // This matters most in the last drag: the mouse stands at 2 MHz, but the needle goes back
        // to about 100, the value the chip took.
        EXPECT_EQ(dialog.fsbGauge.value, DialValueFor(took));  // the needle shows the chip's value
    }
    QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, QPoint(23, 48));
    EXPECT_NEAR(board.Pll().fsbMhz, 100.0f, 0.5f);  // limited by the chip
    EXPECT_EQ(dialog.fsbSlider.thumbX, dialog.fsbSlider.minPixel);

    // The arrow keys step the focused dial by one megahertz.
    ASSERT_TRUE(dialog.fsbGauge.HasFocus());
    // The key steps from the dial's whole number and not from the exact clock, so the expected
    // request is value + 1.
    const int value = dialog.fsbGauge.value;
    QTest::keyClick(dial, Qt::Key_Up);
    EXPECT_FLOAT_EQ(board.Pll().fsbMhz, ChipAnswer(float(value + 1)));
}

TEST_F(MainDialogOnBoard, SetValuesWritesTheChipAndTheBoardRunsAtTheNewClock) {
    Click(IDC_GET_VALUES);
    // A copy of the registers, since auto drops a reference; the later comparison would otherwise
    // look at the same bytes twice.
    const auto before = board.ChipModel().Registers();
    // Twenty half-megahertz steps take the slider from 400 to 420, which asks for 210 MHz.
    Click(IDC_FSB_UP, 20);  // ten megahertz more
    const float chosen = ChipAnswer(210.0f);
    EXPECT_EQ(Text(IDC_SELECTED_FSB), FormatMhz(chosen));
    EXPECT_DOUBLE_EQ(board.rig.Board().FsbMhz(), 200.0);  // still the power-on clock

    Click(IDC_SET_VALUES);
    EXPECT_NE(board.ChipModel().Registers(), before);
    EXPECT_NEAR(board.rig.Board().FsbMhz(), chosen, 1e-3);
    EXPECT_EQ(Text(IDC_CURRENT_FSB), FormatMhz(chosen));
    EXPECT_EQ(Text(IDC_SELECTED_FSB), FormatMhz(chosen));
    EXPECT_EQ(dialog.fsbSlider.pos, 420);
    EXPECT_TRUE(Enabled(IDC_SET_VALUES));
    EXPECT_TRUE(Enabled(IDC_GET_VALUES));
    // Whatever the write sequence does to process and thread priority, both have to be normal
    // again when the click returns.
    EXPECT_EQ(Os().GetPriorityClass(), NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(Os().GetThreadPriority(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(CWaitCursor::Count(), 0);

    // Reading the chip again shows what it now holds.
    board.Pll().SetFsb(150.0f);
    Click(IDC_GET_VALUES);
    EXPECT_EQ(Text(IDC_CURRENT_FSB), FormatMhz(chosen));
    EXPECT_EQ(Text(IDC_CURRENT_CPU), FormatMhz(14.0f * chosen));
    EXPECT_NEAR(board.Pll().fsbMhz, chosen, 1e-3);
}

// A chip object with fixed clocks and limits; it takes every FSB it is given.
class CFixedPll : public CPll {
public:
    int GetAgpDivider() override { return agpDividerValue; }
    float GetFsbMin() override { return 100.0f; }
    float GetFsbMax() override { return 400.0f; }
    float GetAgpMin() override { return 50.0f; }
    float GetAgpMax() override { return 100.0f; }
    // There is no limiting or rounding, and the AGP and PCI clocks are left as they are, so a test
    // sees exactly the numbers it put in.
    int SetFsb(float mhz) override {
        fsbMhz = mhz;
        return 1;
    }
    // The tests use three dividers: 255 enables the AGP controls, while 12 and -1 leave them
    // disabled.
    int agpDividerValue = -1;
};

// A system object that never reaches hardware (its reads fail), with a fixed chip object.
class MainDialogOnFixedChip : public CApplicationFirst, public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        system = std::make_unique<CSystem>();
        // The manager's own chip object is deleted before its pointer is replaced. The fixture
        // keeps a second pointer just to set values and does not delete the new object itself.
        delete system->pllManager->pll;
        system->pllManager->pll = pll = new CFixedPll;
        // One processor record, selected by index 0, is enough for the dialog to find a
        // multiplier; Show fills it in.
        system->cpu->records = new CpuRecord[1];
        system->cpu->numLogical = 1;
        system->cpu->selected = 0;
        g_system = system.get();
    }
    void TearDown() override { g_system = nullptr; }
    // The clocks are set before the click, and since the hardware reads fail, "Get Values"
    // displays these fields unchanged. The dialog is created here, after the chip object has been
    // exchanged, so its slider limits come from CFixedPll.
    void Show(float fsb, float multiplier, int agpDivider) {
        pll->fsbMhz = fsb;
        pll->agpMhz = 66.67f;
        pll->pciMhz = 33.33f;
        pll->agpDividerValue = agpDivider;
        system->cpu->records[0].multiplier = multiplier;
        ASSERT_TRUE(dialog.Create());
        QTest::mouseClick(dialog.GetDlgItem(IDC_GET_VALUES), Qt::LeftButton);
    }
    std::unique_ptr<CSystem> system;
    CFixedPll* pll = nullptr;
    CMainDlg dialog;
};

TEST_F(MainDialogOnFixedChip, AQuarterMegahertzRoundsTheSliderUpAndTheDialDown) {
    Show(200.25f, 14.0f, 255);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CURRENT_FSB), "200.25");
    // 2 x 200.25 is 400.5, which rounds up to 401, while the dial rounds 200.25 down to 200. The
    // processor text is 14 x 200.25 = 2803.50.
    EXPECT_EQ(dialog.fsbSlider.pos, 401);
    EXPECT_EQ(dialog.fsbGauge.value, 200);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CURRENT_CPU), "2803.50");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CURRENT_MEMORY), "-1.00");  // no memory rule found
    EXPECT_EQ(dialog.memoryGauge.value, 0);
    for (int id : {IDC_AGP_SLIDER, IDC_AGP_UP, IDC_AGP_DOWN}) EXPECT_TRUE(dialog.IsDlgItemEnabled(id));
}

TEST_F(MainDialogOnFixedChip, AnUnknownMultiplierShowsTheNegativeProductAndTheDialAtItsLowerEnd) {
    Show(200.25f, -1.0f, 12);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CURRENT_CPU), "-200.25");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SELECTED_CPU), "-200.25");
    // The text shows -1 x 200.25 as it is, but the dial is held at its lower end of 1000, where
    // the needle's angle is 270.
    EXPECT_EQ(dialog.cpuGauge.value, 1000);
    EXPECT_DOUBLE_EQ(dialog.cpuGauge.angle, 270.0);
    for (int id : {IDC_AGP_SLIDER, IDC_AGP_UP, IDC_AGP_DOWN}) EXPECT_FALSE(dialog.IsDlgItemEnabled(id));
    EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_FSB_SLIDER));
}

TEST_F(MainDialogOnFixedChip, AChipThatDoesNotTellItsAgpDividerKeepsAgpDisabled) {
    Show(133.33f, 18.0f, -1);
    for (int id : {IDC_AGP_SLIDER, IDC_AGP_UP, IDC_AGP_DOWN}) EXPECT_FALSE(dialog.IsDlgItemEnabled(id));
    EXPECT_EQ(dialog.fsbSlider.minPos, 200);
    EXPECT_EQ(dialog.fsbSlider.maxPos, 800);
    EXPECT_EQ(dialog.agpSlider.minPos, 100);
    EXPECT_EQ(dialog.agpSlider.maxPos, 200);
}

TEST(MainDialogWithoutChip, SlidersGetAnEmptyRangeAndNothingBreaks) {
    EnsureApplication();
    auto system = std::make_unique<CSystem>();
    // The chip object is removed altogether, so every path through the dialog below runs with a
    // null pointer.
    delete system->pllManager->pll;
    system->pllManager->pll = nullptr;
    g_system = system.get();
    {
        // The inner block ends the dialog's life before g_system is cleared and before the system
        // goes.
        CMainDlg dialog;
        ASSERT_TRUE(dialog.Create());
        // Both ends are -2, twice the -1 that stands for an unknown clock and is shown as -1.00
        // further down.
        EXPECT_EQ(dialog.fsbSlider.minPos, -2);
        EXPECT_EQ(dialog.fsbSlider.maxPos, -2);
        EXPECT_EQ(dialog.agpSlider.minPos, -2);
        QTest::mouseClick(dialog.GetDlgItem(IDC_GET_VALUES), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDC_FSB_UP), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDC_SET_VALUES), Qt::LeftButton);
        // With equal ends the slider has no positions to spread over its columns. The click must
        // still work, and the thumb stays at the column that was clicked.
        QTest::mouseClick(dialog.fsbSlider.GetSafeHwnd(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
        EXPECT_EQ(dialog.fsbSlider.thumbX, 100);
        EXPECT_FALSE(dialog.IsDlgItemEnabled(IDC_AGP_SLIDER));
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CURRENT_FSB), "-1.00");
    }
    g_system = nullptr;
}

TEST(DialogFormats, ClocksRoundingAndExtremes) {
    struct Case {
        float mhz;
        const char* text;
        int dial, slider;
    };
    // Rounding adds a half and cuts towards zero, which shows for negatives: -1 doubled is -2,
    // plus 0.5 is -1.5, and the slider gets -1. Texts are at least five characters wide, hence the
    // space in " 2.00". A clock too large for an int gives the largest int.
    const Case cases[] = {
        {200.25f, "200.25", 200, 401}, {33.333f, "33.33", 33, 67}, {-1.0f, "-1.00", 0, -1},
        {2.0f, " 2.00", 2, 4},         {1e30f, "1000000015047466219876688855040.00", 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMhz(c.mhz), c.text);
        EXPECT_EQ(DialValueFor(c.mhz), c.dial) << c.text;
        EXPECT_EQ(SliderPositionFor(c.mhz), c.slider) << c.text;
    }
    // Converting NaN straight to an int is undefined in C++, so it needs a result of its own, 0.
    EXPECT_EQ(DialValueFor(std::nanf("")), 0);
    // The locale lasts to the end of the test. The text has to keep its decimal point even where
    // the C library would print a comma.
    CDecimalCommaLocale german;  // as in a German desktop session
    EXPECT_EQ(FormatMhz(212.5f), "212.50");
}

// The whole program: start-up on the built-in board, the dialog as the user works it, exit.
TEST(MainDialogInTheProgram, ChosenClocksReachTheBoardAndStayForTheNextRun) {
    EnsureApplication();
    const nlohmann::json board = LoadBuiltInBoard("default");
    std::vector<std::string> seen;
    bool aboutShown = false;
    AppRunOptions options;
    options.dialog = [&] {
        CMainDlg dialog;
        // DoModal blocks until the dialog ends, so the user's actions are queued beforehand and
        // run from its event loop. Capturing the dialog by reference works because DoModal returns
        // before the lambda's scope ends.
        QTimer::singleShot(0, [&] {
            auto click = [&](int id, int times = 1) {
                for (int i = 0; i < times; ++i) QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton);
            };
            click(IDC_GET_VALUES);
            seen.push_back(dialog.GetDlgItemText(IDC_CURRENT_FSB));
            click(IDC_FSB_UP, 20);
            click(IDC_SET_VALUES);
            click(IDC_GET_VALUES);
            seen.push_back(dialog.GetDlgItemText(IDC_CURRENT_FSB));
            // "About" runs its box modally; it ends with its OK button.
            QTimer::singleShot(0, [&] {
                // This runs inside the "About" box's own loop. It had to be queued before the
                // click, which does not return until the box is closed.
                QWidget* box = QApplication::activeModalWidget();
                aboutShown = box && box->windowTitle() == "About Pulsmark";
                if (box) box->close();
            });
            click(IDC_ABOUT);
            click(IDOK);  // "Quit"
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    };
    const AppRun run = RunApp(board, {}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.messages.empty());
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "200.06");
    EXPECT_NE(seen[1], seen[0]);
    EXPECT_NEAR(std::stod(seen[1]), 210.0, 0.3);
    EXPECT_TRUE(aboutShown);

    // The board keeps the new clock: the next run reads it back.
    std::vector<std::string> next;
    AppRunOptions again;
    again.dialog = [&] {
        CMainDlg dialog;
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(dialog.GetDlgItem(IDC_GET_VALUES), Qt::LeftButton);
            next.push_back(dialog.GetDlgItemText(IDC_CURRENT_FSB));
            dialog.EndDialog(IDOK);
        });
        dialog.DoModal();
    };
    // The second run starts from the board as the first one left it and never presses "Set
    // Values", so the clock it reads can only come from the board's saved state.
    const AppRun second = RunApp(run.boardAfter, {}, again);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0], seen[1]);
}

}  // namespace
