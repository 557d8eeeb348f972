/*
 * Runs the application from start-up to exit. Run stores the command line, InitInstance reads the
 * switches and calls StartUp, and ExitInstance takes down what was set up, whatever InitInstance
 * returned. StartUp creates g_system, tries the driver and then follows one path: report,
 * parameter file or dialog. The outcome travels in status, not in the BOOL results. In a report
 * run a message sink keeps the first failure in file-scope variables, and WriteReport puts it in
 * the report.
 */
#include "app/main_app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/decimal_text.h"
#include "app/param_file.h"
#include "app/report.h"
#include "app/report_text.h"
#include "app/switches.h"
#include "app/system.h"
#include "hw/failure_cause.h"
#include "platform/file_replace.h"
#include "platform/os.h"
#include "pll/driven_chip.h"

CMainApp::CMainApp()
    : fileMode(0),
      logMode(0),
      reportMode(0),
      pllChipId(kDefaultChipId),
      refusedSwitch(nullptr),
      status(kOk),
      mutex(NULL_HANDLE) {
    path[0] = 0;
    reportPath[0] = 0;
}

CMainApp::~CMainApp() = default;

namespace {
// "-file=%s": white space before the path is skipped, the path ends at the next white space.
// Nothing but blanks after the switch leaves out unchanged. A path longer than the 255
// characters out holds is not cut (that would name another file): out is left empty and
// false returned.
bool ScanSwitch(const char* at, const char* prefix, char* out, bool skipLeadingBlanks) {
    const char* p = at + std::strlen(prefix);
    if (skipLeadingBlanks) {
        while (IsBlank(*p)) ++p;
        if (!*p) return true;
    }
    size_t n = 0;
    while (p[n] && !IsBlank(p[n])) ++n;
    // The longest path accepted has 255 characters; its terminator lands in out[255], the last
    // byte of path or reportPath.
    if (n > CMainApp::kMaxPathLength) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, p, n);
    out[n] = 0;
    return true;
}
}  // namespace

void CMainApp::ReadCommandLine() {
    const char* text = commandLineText.c_str();
    // -file= wins: when both switches are given, -log= is not read and no log is opened. The
    // search finds the switch anywhere in the text, even inside another word.
    if (const char* at = std::strstr(text, "-file=")) {
        if (!ScanSwitch(at, "-file=", path, true)) refusedSwitch = "-file=";
        fileMode = 1;
        return;
    }
    if (const char* at = std::strstr(text, "-log=")) {
        if (!ScanSwitch(at, "-log=", path, true)) refusedSwitch = "-log=";
        logMode = 1;
    }
}

void CMainApp::ReadReportSwitch() {
    // The first of "-report" and "-report=<path>" counts.
    for (const FoundSwitch& found : FindSwitches(CommandWords(commandLineText))) {
        if (found.id == Switch::Report) {
            reportMode = 1;
            return;
        }
        if (found.id == Switch::ReportTo) {
            if (!ScanSwitch(found.value.c_str(), "", reportPath, false)) refusedSwitch = "-report=";
            // An empty path, or one that was too long to store, leaves report mode off.
            reportMode = reportPath[0] ? 1 : 0;
            return;
        }
    }
}

bool CMainApp::HasDebugSwitch() const {
    return LastSwitch(FindSwitches(CommandWords(commandLineText)), Switch::Debug) != nullptr;
}

int CMainApp::ReadPllSwitch() {
    // The last -pll= counts, as in the launcher.
    const std::vector<FoundSwitch> switches = FindSwitches(CommandWords(commandLineText));
    // found points into switches, so the vector needs a name to outlive this statement.
    const FoundSwitch* found = LastSwitch(switches, Switch::Pll);
    if (!found) return 1;
    pllChoice = found->value;
    return ParsePllChoice(pllChoice, &pllChipId) ? 1 : 0;
}

namespace {
// The failure a report run met instead of a message box.
ReportFailure g_reportFailure;
bool g_reportFailed = false;
void CollectFailure(const char* text, const char* caption) {
    if (g_reportFailed) return;  // the first failure is the one that stopped start-up
    // The cause is copied at once, while it still belongs to this message.
    g_reportFailure = {caption ? caption : "", text ? text : "", g_system ? g_system->failureCause : ""};
    g_reportFailed = true;
}
}  // namespace

BOOL CMainApp::InitInstance() {
    mutex = Os().CreateMutexNamed("Pulsmark", TRUE_);
    // Has to follow the creation directly, since another OS call could change the last error.
    if (Os().GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "%s\n", kAlreadyRunningNotice);
        status = kAlreadyRunning;
        return FALSE_;
    }
    ReadCommandLine();
    ReadReportSwitch();
    ClearFailureCause();
    EchoFailureCauses(HasDebugSwitch());
    if (refusedSwitch) {
        std::fprintf(stderr, "pulsmark: the path after %s is longer than %zu characters\n", refusedSwitch,
                     kMaxPathLength);
        status = kFailed;
        return FALSE_;
    }
    if (!ReadPllSwitch()) {
        // Refused before anything touches the hardware.
        ShowError(UnknownChipText(pllChoice).c_str(), kErrorCaption);
        status = kFailed;
        return FALSE_;
    }
    if (!reportMode) return StartUp();
    // The file-scope state outlives this object, so a second run in the same process would
    // otherwise start with the old failure.
    g_reportFailed = false;
    SetMessageSink(CollectFailure);
    BOOL result = StartUp();
    SetMessageSink(nullptr);
    // Runs also when StartUp failed, and before ExitInstance deletes the g_system it reads.
    WriteReport();
    return result;
}

void CMainApp::WriteReport() {
    ReportJson report = BuildReport(g_system, g_reportFailed ? &g_reportFailure : nullptr);
    // A recorded failure makes the exit status nonzero even when the report itself is written
    // without trouble.
    if (g_reportFailed) status = kFailed;
    if (reportPath[0] == 0) {
        std::fputs(RenderReportText(report).c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    // A reader never sees half a report, and what the path is (a device, a symlink) is kept.
    std::string error;
    if (!ReplaceFile(reportPath, report.dump(2) + "\n", &error)) {
        std::fprintf(stderr, "pulsmark: cannot write the report to %s: %s\n", reportPath, error.c_str());
        status = kFailed;
    }
}

BOOL CMainApp::StartUp() {
    // Left in place on each failure path below: WriteReport still reads it, and ExitInstance
    // deletes it.
    g_system = new CSystem(pllChipId);
    g_system->keepHardwareState = keepHardwareState;

    CDriver* driver = g_system->driver;
    if (!driver->Load(nullptr, "pm", "pm", 0)) {
        ShowError(kDriverLoadError, kErrorCaption);
        status = kFailed;
        return FALSE_;
    }
    int error = 0;
    // Only a trial: the driver is closed again on either outcome, before StartUp goes on or gives
    // up.
    if (!driver->Open(&error)) {
        ShowError(kDriverVersionError, kDriverErrorCaption);
        driver->Close();
        driver->Unload();
        status = kFailed;
        return TRUE_;
    }
    driver->Close();

    if (logMode) g_system->OpenLog(path);
    if (!g_system->Initialize()) {
        status = kFailed;
        return FALSE_;
    }
    // Tested before fileMode, so "-file=x -report" reads the clocks and applies nothing from the
    // file.
    if (reportMode) {
        // What the chip holds now; nothing is written to it.
        g_system->ReadClocks();
        return TRUE_;
    }

    if (fileMode) {
        if (beginWaitCursor) beginWaitCursor();
        if (g_system->ReadParamFile(path)) {
            if (!g_system->RunBatch()) status = kFailed;
            // Having applied nothing is only mentioned on stderr; it does not change status by
            // itself.
            if (g_system->batchWrites == 0)
                std::fprintf(stderr, "pulsmark: %s: no FSB, AGP or PCIE entry was applied; the clocks are unchanged\n", path);
        } else {
            std::fprintf(stderr, "pulsmark: %s: %s\n", path, g_system->paramFile->failure.c_str());
            ShowError(kParamFileError, kErrorCaption);
            status = kFailed;
        }
        return TRUE_;
    }

    // A -log= run comes here too, with its log already opened, and needs the dialog like a run
    // without switches.
    if (!runMainDialog) {
        if (!displayProblem.empty()) std::fprintf(stderr, "pulsmark: %s\n", displayProblem.c_str());
        std::fprintf(stderr, "%s\n", kNoDisplayNotice);
        status = kNoDisplay;
        return FALSE_;
    }
    runMainDialog();
    return FALSE_;
}

int CMainApp::ExitInstance() {
    if (g_system) {
        // Has to be read before g_system is deleted; an earlier error status is kept.
        if (g_system->stateLost && status == kOk) status = kFailed;
        // The hardware is closed while the driver is still loaded, and the log only after both.
        g_system->CloseHardware();
        g_system->driver->Unload();
        g_system->CloseLog();
        delete g_system;
        g_system = nullptr;
    }
    if (mutex) {
        // Released last, so that another copy cannot take the name while this one still uses the
        // driver.
        Os().CloseHandle(mutex);
        mutex = NULL_HANDLE;
    }
    return status;
}

int CMainApp::Run(const std::string& commandLine) {
    commandLineText = commandLine;
    InitInstance();
    return ExitInstance();
}
