#include "app/main_app.h"

#include <cstdio>
#include <cstring>

#include "app/system.h"
#include "platform/os.h"

CMainApp::CMainApp() : fileMode(0), logMode(0), status(kOk), mutex(NULL_HANDLE) { path[0] = 0; }

CMainApp::~CMainApp() = default;

namespace {
// "-file=%s": the path ends at the first white space; at most 255 characters are kept.
void ScanSwitch(const char* at, const char* prefix, char* out) {
    const char* p = at + std::strlen(prefix);
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\n' && p[n] != '\r' && n < 255) {
        out[n] = p[n];
        ++n;
    }
    out[n] = 0;
}
}  // namespace

void CMainApp::ReadCommandLine() {
    const char* text = commandLineText.c_str();
    if (const char* at = std::strstr(text, "-file=")) {
        ScanSwitch(at, "-file=", path);
        fileMode = 1;
        return;
    }
    if (const char* at = std::strstr(text, "-log=")) {
        ScanSwitch(at, "-log=", path);
        logMode = 1;
    }
}

BOOL CMainApp::InitInstance() {
    mutex = Os().CreateMutexNamed("Pulsmark", TRUE_);
    if (Os().GetLastError() == ERROR_ALREADY_EXISTS) {
        status = kAlreadyRunning;
        return FALSE_;
    }
    ReadCommandLine();
    g_system = new CSystem;

    CDriver* driver = g_system->driver;
    if (!driver->Load(nullptr, "pm", "pm", 0)) {
        ShowError(kDriverLoadError, kErrorCaption);
        status = kFailed;
        return FALSE_;
    }
    int error = 0;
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

    if (fileMode) {
        if (beginWaitCursor) beginWaitCursor();
        if (g_system->ReadParamFile(path)) {
            g_system->RunBatch();
        } else {
            ShowError(kParamFileError, kErrorCaption);
            status = kFailed;
        }
        return TRUE_;
    }

    if (!runMainDialog) {
        std::fprintf(stderr, "%s\n", kNoDisplayNotice);
        status = kNoDisplay;
        return FALSE_;
    }
    runMainDialog();
    return FALSE_;
}

int CMainApp::ExitInstance() {
    if (g_system) {
        g_system->CloseHardware();
        g_system->driver->Unload();
        g_system->CloseLog();
        delete g_system;
        g_system = nullptr;
    }
    if (mutex) {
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
