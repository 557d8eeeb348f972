// CMainDlg: the program's window. Shows the processor, FSB, memory, AGP and PCI clocks twice,
// as read from the clock chip ("Current") and as being chosen ("Selected"), with a dial for
// each selected clock and sliders with step buttons for the FSB and the AGP clock. All clock
// values live in the clock chip object; the dialog asks it for new settings and shows what it
// then holds.
#pragma once

#include <QIcon>

#include "ui/dial_ctrl.h"
#include "ui/framework/dialog.h"
#include "ui/freq_slider.h"

class CPll;

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange() override;
    BOOL OnCommand(int id) override;
    void OnHScroll(UINT code, UINT position, CWnd* sender) override;
    void OnPaint() override;
    QIcon OnQueryDragIcon() const { return icon; }

    void OnGetValues();
    void OnSetValues();
    void OnFsbUp();
    void OnFsbDown();
    void OnAgpUp();
    void OnAgpDown();
    void OnAbout();

    // The "Selected" row and the dials from the chip object.
    void UpdateSelected();
    // Both rows, the dials and the sliders from the chip object.
    void UpdateAll();

    CFreqSlider agpSlider;
    CFreqSlider fsbSlider;
    CDialCtrl agpGauge;
    CDialCtrl pciGauge;
    CDialCtrl memoryGauge;
    CDialCtrl cpuGauge;
    CDialCtrl fsbGauge;
    QIcon icon;

private:
    struct Clocks {
        float cpu, fsb, memory, agp, pci;
    };
    Clocks ReadClocks() const;
    void ShowClock(int textId, CDialCtrl& gauge, float mhz);
    void StepFsb(int delta);
    // The FSB of a slider position: half MHz steps, or a row of a frequency-table chip.
    void SelectFsb(int position);
    void StepAgp(int delta);
};

// The chip object of the running system, or null.
CPll* CurrentPll();
// "%5.2f", the format of every clock the dialog shows.
std::string FormatMhz(float mhz);
// A clock rounded to whole MHz for a dial (value + 0.5, truncated), kept within int.
int DialValueFor(float mhz);
// A clock in half megahertz for a slider (mhz x 2 + 0.5, truncated), kept within int.
int SliderPositionFor(float mhz);
