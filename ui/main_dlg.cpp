/*
 * Shows the clocks of the current chip and lets the user choose FSB and AGP values before writing
 * them. The PLL object reached through g_system holds the choice: sliders, step buttons and the
 * FSB dial change it, and the Selected column and the dials are then filled by reading it back.
 * Get Values calls g_system->ReadClocks and Set Values calls WriteClocks; both then refresh the
 * texts, dials and sliders through UpdateAll. Slider positions count half megahertz, except that
 * the FSB slider counts rows when the chip has a frequency table.
 */
#include "ui/main_dlg.h"

#include <cmath>

#include "app/decimal_text.h"
#include "app/raised_priority.h"
#include "app/system.h"
#include "platform/os.h"
#include "ui/about_dlg.h"
#include "ui/framework/dc.h"
#include "ui/framework/resources.h"
#include "ui/framework/sys_color.h"
#include "ui/framework/wait_cursor.h"
#include "ui/resource.h"

namespace {

using K = ControlKind;
// Each row gives id, kind, text, position and size, and for a dial its bitmap. Sliders and dials
// start out as plain text and bitmap items; DoDataExchange attaches the objects that draw them and
// handle their input.
constexpr DialogItem kMainItems[] = {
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
    {IDC_CPU_GAUGE, K::kBitmap, "", 55, 32, 33, 31, IDB_DIAL_FACE},
    {IDC_FSB_GAUGE, K::kBitmap, "", 101, 32, 33, 31, IDB_DIAL_FACE},
    {IDC_MEMORY_GAUGE, K::kBitmap, "", 143, 32, 33, 31, IDB_DIAL_FACE},
    {IDC_AGP_GAUGE, K::kBitmap, "", 191, 32, 33, 31, IDB_DIAL_FACE},
    {IDC_PCI_GAUGE, K::kBitmap, "", 233, 32, 33, 31, IDB_DIAL_FACE},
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
// The caption names the chip of the run (set in OnInitDialog).
constexpr DialogTemplate kMainTemplate{IDD_MAIN_DIALOG, "", "MS Sans Serif", 8, 283, 151,
                                       kMainItems, true};

// The buttons and their handlers.
struct CommandEntry {
    int id;
    void (CMainDlg::*handler)();
};
constexpr CommandEntry kCommands[] = {
    {IDC_GET_VALUES, &CMainDlg::OnGetValues},
    {IDC_SET_VALUES, &CMainDlg::OnSetValues},
    {IDC_FSB_UP, &CMainDlg::OnFsbUp},
    {IDC_FSB_DOWN, &CMainDlg::OnFsbDown},
    {IDC_AGP_DOWN, &CMainDlg::OnAgpDown},
    {IDC_AGP_UP, &CMainDlg::OnAgpUp},
    {IDC_ABOUT, &CMainDlg::OnAbout},
};

// Controls off until the first "Get Values".
constexpr int kInitiallyDisabled[] = {
    IDC_CPU_GAUGE, IDC_FSB_GAUGE, IDC_MEMORY_GAUGE, IDC_AGP_GAUGE, IDC_PCI_GAUGE, IDC_FSB_UP, IDC_FSB_DOWN,
    IDC_AGP_UP,    IDC_AGP_DOWN,  IDC_SET_VALUES,   IDC_AGP_SLIDER, IDC_FSB_SLIDER,
};

// Casting NaN or a double outside the range of int is undefined in C++, so those are answered
// first: NaN with 0, the rest with the nearest int limit.
int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// Each pointer from g_system to the records is checked, and selected must lie within numLogical
// before it is used as an index. -1 stands for a multiplier that cannot be told.
float Multiplier() {
    if (!g_system || !g_system->cpu || !g_system->cpu->records) return -1.0f;
    const CCpuInfo& cpu = *g_system->cpu;
    if (cpu.selected < 0 || cpu.selected >= cpu.numLogical) return -1.0f;
    return cpu.records[cpu.selected].multiplier;
}

float MemoryClock(float fsb, float multiplier) {
    if (!g_system || !g_system->chipset || !g_system->chipset->memoryInfo) return -1.0f;
    return g_system->chipset->memoryInfo->ComputeMemoryClock(fsb, multiplier);
}

}  // namespace

CPll* CurrentPll() { return g_system && g_system->pllManager ? g_system->pllManager->pll : nullptr; }

namespace {
// The table of a frequency-table chip: its FSB slider steps through the rows.
const CPllFreqTable* CurrentTable() { return FrequencyTableOf(CurrentPll()); }

// A chip without an AGP output tells no AGP divider and no AGP clock.
bool AgpAbsent() {
    CPll* pll = CurrentPll();
    // Both readings have to be negative; a negative AGP clock with a known divider still shows as
    // a number. Without a PLL the answer is false as well.
    return pll && pll->agpMhz < 0 && pll->GetAgpDivider() < 0;
}
constexpr const char* kNotAvailable = "n/a";
}  // namespace

std::string FormatMhz(float mhz) { return FormatFixed(mhz, 2, 5); }

// Rounds to the nearest whole number: 133.33 gives 133 and 133.5 gives 134. A clock of -1 becomes
// -0.5 and is cut to 0, so the dial is given 0.
int DialValueFor(float mhz) { return TruncateToInt(double(mhz) + 0.5); }

// Counts half megahertz: 133.33 becomes 267.16 and then 267, which SelectFsb turns back into
// 133.5.
int SliderPositionFor(float mhz) { return TruncateToInt(double(mhz) * 2.0 + 0.5); }

CMainDlg::CMainDlg(CWnd* parent) : CDialog(kMainTemplate, parent), icon(LoadIconResource(IDI_MAINFRAME)) {}

void CMainDlg::DoDataExchange() {
    CDialog::DoDataExchange();
    DdxControl(IDC_AGP_SLIDER, agpSlider);
    DdxControl(IDC_FSB_SLIDER, fsbSlider);
    DdxControl(IDC_AGP_GAUGE, agpGauge);
    DdxControl(IDC_PCI_GAUGE, pciGauge);
    DdxControl(IDC_MEMORY_GAUGE, memoryGauge);
    DdxControl(IDC_CPU_GAUGE, cpuGauge);
    DdxControl(IDC_FSB_GAUGE, fsbGauge);
}

BOOL CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CurrentChip().caption);
    SetIcon(icon, TRUE_);
    SetIcon(icon, FALSE_);

    CPll* pll = CurrentPll();
    // Init puts the range back to 0 to 100, so SetRange has to follow it. A table chip gets one
    // position per row, others two per megahertz: 100 to 200 MHz gives 200 to 400. Without a PLL
    // both ends are -2, an empty range that leaves the thumb at the left.
    fsbSlider.Init();
    if (const CPllFreqTable* table = CurrentTable())
        fsbSlider.SetRange(0, table->rowCount - 1);
    else
        fsbSlider.SetRange(TruncateToInt(2.0 * (pll ? pll->GetFsbMin() : -1.0f)),
                           TruncateToInt(2.0 * (pll ? pll->GetFsbMax() : -1.0f)));
    agpSlider.Init();
    agpSlider.SetRange(TruncateToInt(2.0 * (pll ? pll->GetAgpMin() : -1.0f)),
                       TruncateToInt(2.0 * (pll ? pll->GetAgpMax() : -1.0f)));

    // OnGetValues later turns on the FSB controls and Set Values, and the AGP slider and buttons
    // only if the AGP clock can be chosen; it does not turn on the other four dials.
    for (int id : kInitiallyDisabled) EnableDlgItem(id, FALSE_);

    fsbGauge.SetRange(0, 500);
    cpuGauge.SetRange(1000, 5000);
    memoryGauge.SetRange(0, 500);
    agpGauge.SetRange(0, 400);
    pciGauge.SetRange(0, 400);
    return TRUE_;
}

BOOL CMainDlg::OnCommand(int id) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            (this->*entry.handler)();
            return TRUE_;
        }
    }
    return CDialog::OnCommand(id);
}

CMainDlg::Clocks CMainDlg::ReadClocks() const {
    CPll* pll = CurrentPll();
    const float fsb = pll ? pll->fsbMhz : -1.0f;
    const float m = Multiplier();
    return Clocks{m * fsb, fsb, MemoryClock(fsb, m), pll ? pll->agpMhz : -1.0f, pll ? pll->pciMhz : -1.0f};
}

void CMainDlg::ShowClock(int textId, CDialCtrl& gauge, float mhz) {
    // The gauge is recognised by its address, so only the AGP text can turn into "n/a"; the dial
    // is still given a number.
    const bool absent = &gauge == &agpGauge && AgpAbsent();
    SetDlgItemText(textId, absent ? kNotAvailable : FormatMhz(mhz));
    gauge.SetValue(DialValueFor(mhz));
    gauge.Invalidate(FALSE_);
}

// Leaves the Current column as it is. Those texts change only in UpdateAll, after a read or a
// write, so the two columns can differ while a choice has not been written.
void CMainDlg::UpdateSelected() {
    const Clocks c = ReadClocks();
    ShowClock(IDC_SELECTED_FSB, fsbGauge, c.fsb);
    ShowClock(IDC_SELECTED_CPU, cpuGauge, c.cpu);
    ShowClock(IDC_SELECTED_MEMORY, memoryGauge, c.memory);
    ShowClock(IDC_SELECTED_AGP, agpGauge, c.agp);
    ShowClock(IDC_SELECTED_PCI, pciGauge, c.pci);
}

void CMainDlg::UpdateAll() {
    const Clocks c = ReadClocks();
    struct Row {
        int currentId, selectedId;
        CDialCtrl& gauge;
        float mhz;
    };
    const Row rows[] = {
        {IDC_CURRENT_CPU, IDC_SELECTED_CPU, cpuGauge, c.cpu},
        {IDC_CURRENT_FSB, IDC_SELECTED_FSB, fsbGauge, c.fsb},
        {IDC_CURRENT_MEMORY, IDC_SELECTED_MEMORY, memoryGauge, c.memory},
        {IDC_CURRENT_AGP, IDC_SELECTED_AGP, agpGauge, c.agp},
        {IDC_CURRENT_PCI, IDC_SELECTED_PCI, pciGauge, c.pci},
    };
    for (const Row& row : rows) {
        SetDlgItemText(row.currentId, &row.gauge == &agpGauge && AgpAbsent() ? kNotAvailable : FormatMhz(row.mhz));
        ShowClock(row.selectedId, row.gauge, row.mhz);
    }
    const CPllFreqTable* table = CurrentTable();
    // SetPos sends no scroll notification, so placing the sliders here does not set a value in the
    // PLL object again.
    fsbSlider.SetPos(table ? table->tableIndex : SliderPositionFor(c.fsb));
    agpSlider.SetPos(SliderPositionFor(c.agp));
}

void CMainDlg::OnGetValues() {
    CWaitCursor wait;
    EnableDlgItem(IDC_GET_VALUES, FALSE_);
    EnableDlgItem(IDC_SET_VALUES, FALSE_);
    if (g_system) g_system->ReadClocks();  // a failed read shows what the chip object holds

    // The AGP clock can be chosen only when it does not follow the FSB.
    CPll* pll = CurrentPll();
    // Only a divider of exactly 255 turns the three AGP controls on. Any other value, or no PLL,
    // turns them off again, because this is decided anew at each Get Values.
    const BOOL agpSelectable = pll && pll->GetAgpDivider() == 255;
    agpSlider.EnableWindow(agpSelectable);
    EnableDlgItem(IDC_AGP_UP, agpSelectable);
    EnableDlgItem(IDC_AGP_DOWN, agpSelectable);

    fsbGauge.EnableWindow(TRUE_);
    fsbSlider.EnableWindow(TRUE_);
    EnableDlgItem(IDC_FSB_UP, TRUE_);
    EnableDlgItem(IDC_FSB_DOWN, TRUE_);

    UpdateAll();
    EnableDlgItem(IDC_SET_VALUES, TRUE_);
    EnableDlgItem(IDC_GET_VALUES, TRUE_);
}

void CMainDlg::OnSetValues() {
    EnableDlgItem(IDC_GET_VALUES, FALSE_);
    EnableDlgItem(IDC_SET_VALUES, FALSE_);
    CWaitCursor wait;
    {
        // The block ends before the sleep, so this object's lifetime covers the write and not the
        // wait.
        CRaisedPriority raised;
        if (g_system) g_system->WriteClocks();
    }
    Os().Sleep(100);
    UpdateAll();
    EnableDlgItem(IDC_GET_VALUES, TRUE_);
    EnableDlgItem(IDC_SET_VALUES, TRUE_);
}

void CMainDlg::StepFsb(int delta) {
    const int p = fsbSlider.pos + delta;
    // A step past either end is ignored and nothing reaches the PLL. On a chip without a table, a
    // step up from 266 gives 267, which SelectFsb sends as 133.5 MHz.
    if (p > fsbSlider.maxPos || p < fsbSlider.minPos) return;
    fsbSlider.SetPos(p);
    SelectFsb(p);
    UpdateSelected();
}

void CMainDlg::SelectFsb(int position) {
    CPll* pll = CurrentPll();
    if (!pll) return;
    if (CurrentTable()) pll->SetFrequencyIndex(position);
    else pll->SetFsb(position * 0.5f);
}

void CMainDlg::StepAgp(int delta) {
    const int p = agpSlider.pos + delta;
    if (p > agpSlider.maxPos || p < agpSlider.minPos) return;
    agpSlider.SetPos(p);
    if (CPll* pll = CurrentPll()) pll->SetAgp(p * 0.5f);
    UpdateSelected();
}

void CMainDlg::OnFsbUp() { StepFsb(+1); }
void CMainDlg::OnFsbDown() { StepFsb(-1); }
void CMainDlg::OnAgpUp() { StepAgp(+1); }
void CMainDlg::OnAgpDown() { StepAgp(-1); }

void CMainDlg::OnHScroll(UINT code, UINT position, CWnd* sender) {
    QWidget* from = sender ? sender->GetSafeHwnd() : nullptr;
    CPll* pll = CurrentPll();
    if (from && from == fsbSlider.GetSafeHwnd()) {
        // Taken from the slider and not from the position argument, which is unsigned; MoveThumbTo
        // sets pos before it sends the notification.
        SelectFsb(fsbSlider.pos);
        UpdateSelected();
    }
    if (from && from == agpSlider.GetSafeHwnd()) {
        if (pll) pll->SetAgp(agpSlider.pos * 0.5f);
        UpdateSelected();
    } else if (from && from == fsbGauge.GetSafeHwnd()) {
        const CPllFreqTable* table = CurrentTable();
        // The dial's value is in megahertz, while a table chip is set by row, so NearestRow has to
        // turn one into the other first.
        if (table) SelectFsb(table->NearestRow(static_cast<float>(fsbGauge.value)));
        else if (pll) pll->SetFsb(static_cast<float>(fsbGauge.value));
        UpdateSelected();
        // The chip may have limited the value: the slider shows what it took.
        fsbSlider.SetPos(table ? table->tableIndex : SliderPositionFor(pll ? pll->fsbMhz : -1.0f));
    }
    CDialog::OnHScroll(code, position, sender);
}

void CMainDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CDc dc(hwnd);
    const QRect client = GetClientRect();
    dc.Painter().fillRect(client, QColor::fromRgb(GetSysColor(COLOR_BTNFACE)));
    const QPixmap picture = icon.pixmap(32, 32);
    // Taking half the picture's size off the middle of the client area centres the icon in the
    // minimised window.
    dc.Painter().drawPixmap(client.center() - QPoint(picture.width() / 2, picture.height() / 2), picture);
}

void CMainDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}
