// CMainApp: the application object. One instance runs the start-up sequence, the batch run or
// the main dialog, and the exit sequence.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/win_types.h"
#include "pll/pll_factory.h"

class CMainApp {
public:
    CMainApp();
    virtual ~CMainApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    void ReadCommandLine();
    // "-report" (text on stdout) or "-report=<path>" (JSON to the path).
    void ReadReportSwitch();
    // "-pll=<chip>" (a whole word): the chip to drive; 0 for a value that names no known chip.
    int ReadPllSwitch();
    bool HasDebugSwitch() const;

    // What the framework does around the two: start-up, then exit; returns the exit status.
    int Run(const std::string& commandLine);

    int fileMode;
    int logMode;
    char path[256];
    int reportMode;
    char reportPath[256];
    PllChipId pllChipId;
    std::string pllChoice;  // the -pll= value as given; empty without the switch
    // The switch whose path does not fit its buffer (start-up refuses it), or null.
    const char* refusedSwitch;
    static constexpr size_t kMaxPathLength = 255;  // what path and reportPath hold

    // Everything after the program name.
    std::string commandLineText;
    // Runs the main dialog modally; null when no display can show it.
    std::function<void()> runMainDialog;
    // Why a named display cannot show the dialog, said before the notice that there is none.
    std::string displayProblem;
    // The framework's wait cursor (raised once in batch mode and never lowered).
    std::function<void()> beginWaitCursor;
    // Handed to the system object: keeps the hardware's state after each chip access.
    std::function<bool()> keepHardwareState;

    // Exit status: 0 after a normal end.
    enum Status { kOk = 0, kFailed = 1, kNoDisplay = 2, kAlreadyRunning = 3 };
    int status;

private:
    BOOL StartUp();
    void WriteReport();
    Handle mutex;
};

// Texts of the start-up messages.
constexpr const char* kDriverLoadError = "An error occured when opening the driver !";
constexpr const char* kDriverVersionError = "Bad driver version. Please use the one provided with the zip file";
constexpr const char* kParamFileError = "Error reading param file !";
constexpr const char* kAlreadyRunningNotice = "pulsmark: another copy is already running";
constexpr const char* kNoDisplayNotice =
    "pulsmark: no display to show the dialog on. Run unattended with -file=<parameter file>, "
    "or see what the board is with -report.";
