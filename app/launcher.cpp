/*
 * Takes a run from its arguments to an exit status. RunPulsmark first deals with the switches that
 * end the run at once and with bad ones, then goes on to the real machine or to a simulated board.
 * Both ways build an OS layer, adjust it with PrepareOs, put a COsScope around it and end in
 * RunApplication, which hands the arguments to CMainApp as one text. The order of declarations
 * matters: the hardware has to outlive the OS layer, whose driver loader refers to it.
 */
#include "app/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/build_info.h"
#include "app/board_session.h"
#include "app/main_app.h"
#include "app/program_paths.h"
#include "app/switches.h"
#include "driver/driver_stand_in.h"
#include "driver/native/linux_access.h"
#include "driver/native/native_checks.h"
#include "driver/native/native_hardware.h"
#include "pll/driven_chip.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"
#include "smbus/smbus_controllers.h"

namespace {

std::string Join(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        if (!text.empty()) text += ' ';
        text += a;
    }
    return text;
}

// The stand-in loader: every driver file the service manager or the VxD loader starts becomes
// a stand-in over the run's hardware.
DriverLoader StandInLoader(CHardware& hardware) {
    // The loader holds a reference, so hardware has to outlive the OS layer that the loader is
    // given to.
    return [&hardware](const std::string&, DriverFlavor flavor) {
        return std::make_shared<CDriverStandIn>(hardware, flavor);
    };
}

int RunApplication(const std::vector<std::string>& args, const LaunchHooks& hooks, bool dialog,
                   std::function<bool()> keepState = nullptr) {
    CMainApp app;
    app.keepHardwareState = std::move(keepState);
    // Without a dialog CMainApp gets a null hook and, unless it is a batch or report run, ends
    // with kNoDisplay.
    app.runMainDialog = dialog ? hooks.runMainDialog : nullptr;
    app.beginWaitCursor = hooks.beginWaitCursor;
    app.displayProblem = hooks.displayProblem;
    return app.Run(Join(args));
}

void PrepareOs(CLinuxOs& os, const LaunchHooks& hooks) {
    os.SetModulePath(DriverDirectory() + "/pulsmark");
    if (!hooks.lockDirectory.empty()) os.SetLockDirectory(hooks.lockDirectory);
    if (hooks.presenter) os.SetMessagePresenter(hooks.presenter);
    if (hooks.prepareOs) hooks.prepareOs(os);
}

// The controllers the program would drive: a kernel driver must not be using one.
bool DrivenSmbusController(uint16_t vendorId, uint16_t deviceId) {
    const SmbusControllerRow* row = FindSmbusController(vendorId, deviceId);
    return row && row->routines;
}

int RunOnHardware(const std::vector<std::string>& args, const LaunchHooks& hooks) {
    std::unique_ptr<CNativeAccess> own;
    CNativeAccess* machine = hooks.machine;
    // own stays null when the hooks supply a machine; otherwise it keeps the new access object
    // alive until hardware and os are gone.
    if (!machine) machine = (own = std::make_unique<CLinuxAccess>()).get();
    const std::string refusal = NativeRefusal(*machine, DrivenSmbusController);
    if (!refusal.empty()) {
        std::fprintf(stderr, "pulsmark: -hw: %s\n", refusal.c_str());
        return CMainApp::kFailed;
    }
    CNativeHardware hardware(*machine);
    for (const std::string& note : hardware.Notes()) std::fprintf(stderr, "pulsmark: -hw: %s\n", note.c_str());
    std::unique_ptr<CLinuxOs> os;
    if (hooks.hardwareOs) {
        os = hooks.hardwareOs(StandInLoader(hardware));
    } else {
        os = std::make_unique<CLinuxOs>();
        os->Services().SetLoader(StandInLoader(hardware));
        os->SetDriverDirectory(DriverDirectory());
    }
    PrepareOs(*os, hooks);
    COsScope scope(*os);
    int status = RunApplication(args, hooks, hooks.runMainDialog != nullptr);
    if (hooks.finishedOs) hooks.finishedOs(*os);
    return status;
}

// -sim=list: each built-in board's name for -sim=, and what the board is.
int ListBuiltInBoards() {
    for (const std::string& name : BuiltInBoardNames()) {
        nlohmann::json document;
        std::string error;
        std::string what = "(cannot be read: " + error + ")";
        if (ReadBoardDocument(BuiltInBoardPath(name), &document, &error))
            what = document.is_object() && document.contains("name") && document["name"].is_string()
                       ? document["name"].get<std::string>()
                       : "";
        std::printf("%-20s %s\n", name.c_str(), what.c_str());
    }
    return CMainApp::kOk;
}

bool InteractiveRun(const std::vector<std::string>& args) {
    const std::vector<FoundSwitch> found = FindSwitches(args);
    const bool report = LastSwitch(found, Switch::Report) || LastSwitch(found, Switch::ReportTo);
    // -file= is looked for anywhere in the joined text, as CMainApp::ReadCommandLine does, so both
    // agree on what a batch run is. -log= alone still counts as interactive.
    return Join(args).find("-file=") == std::string::npos && !report;
}

}  // namespace

std::string DefaultStatePath() { return BuiltInStatePath("default"); }

std::string BuiltInStatePath(const std::string& name) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. With XDG_STATE_HOME unset and HOME=/home/user, the board
    // "default" gets /home/user/.local/state/pulsmark/default-board-state.json; with neither set,
    // the path starts at /tmp.
    std::string base = state && *state ? state : std::string(home && *home ? home : "/tmp") + "/.local/state";
    return base + "/pulsmark/" + name + "-board-state.json";
}

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions options;
    // sim and pll below point into this vector, so it has to live as long as they are used.
    const std::vector<FoundSwitch> found = FindSwitches(args);
    const FoundSwitch* sim = LastSwitch(found, Switch::Sim);
    if (sim) options.boardPath = sim->value;
    options.hardware = LastSwitch(found, Switch::Hardware) != nullptr;
    options.help = LastSwitch(found, Switch::Help) != nullptr;
    const FoundSwitch* pll = LastSwitch(found, Switch::Pll);
    if (pll) options.pll = pll->value;
    options.version = LastSwitch(found, Switch::Version) != nullptr;
    options.listBoards = options.boardPath == "list";
    // Looks at each -sim=, not just the last: "-sim= -sim=default" sets boardPath to "default" and
    // is refused all the same.
    const bool emptySim = std::any_of(found.begin(), found.end(),
                                      [](const FoundSwitch& f) { return f.id == Switch::Sim && f.value.empty(); });
    const std::string unknown = UnknownSwitch(CommandWords(Join(args)));
    if (!unknown.empty()) options.error = "unknown switch " + unknown;
    else if (options.hardware && !options.boardPath.empty()) options.error = "-hw and -sim= exclude each other";
    else if (emptySim) options.error = "-sim= needs a board file";
    else if (pll && pll->value.empty()) options.error = "-pll= needs a chip id or part";
    return options;
}

int RunPulsmark(const std::vector<std::string>& args, const LaunchHooks& hooks) {
    LaunchOptions options = ParseLaunchOptions(args);
    // The help, version and board list exits come before the error check, so --help works even
    // beside an unknown switch.
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pulsmark %s\n", kPulsmarkVersion);
        return 0;
    }
    if (options.listBoards) return ListBuiltInBoards();
    if (!options.error.empty()) {
        std::fprintf(stderr, "pulsmark: %s\n%s", options.error.c_str(), kUsage);
        return CMainApp::kNoDisplay;
    }
    if (options.pll == "list") {
        std::fputs(PllChipList().c_str(), stdout);
        return 0;
    }
    PllChipId chip = 0;
    // The parsed id is not passed on, since CMainApp::ReadPllSwitch reads the switch again.
    // Checking here refuses a bad chip before a board is opened or the machine is looked at.
    if (!options.pll.empty() && !ParsePllChoice(options.pll, &chip)) {
        std::fprintf(stderr, "pulsmark: %s\n", UnknownChipText(options.pll).c_str());
        return CMainApp::kFailed;
    }
    if (options.hardware) return RunOnHardware(args, hooks);

    const bool dialog = InteractiveRun(args) && hooks.runMainDialog != nullptr;
    // A hook value of 0 forces the real clock and a positive one the virtual clock; -1 leaves the
    // choice to whether the dialog runs.
    const bool virtualClock = hooks.virtualClock >= 0 ? hooks.virtualClock != 0 : !dialog;
    const CSimClock::Mode mode = virtualClock ? CSimClock::Mode::Virtual : CSimClock::Mode::Real;

    // Declared outside the block below, so that the board and its lock outlive the OS layer and
    // are still there for the last save.
    CBoardSession session(options.boardPath, hooks.lockDirectory.empty() ? DefaultLockDirectory() : hooks.lockDirectory,
                          mode);
    int status;
    if (!session.Open(&status)) return status;
    {
        CSimOs os(session.Board(), DriverDirectory(), StandInLoader(session.Board()));
        PrepareOs(os, hooks);
        // Has to come before RunApplication: InitInstance asks the OS layer for a mutex named
        // "Pulsmark", the name of the lock this session already holds.
        os.ShareLock(&session.Lock());
        COsScope scope(os);
        status = RunApplication(args, hooks, dialog, [&session] { return session.KeepState(); });
        if (hooks.finishedOs) hooks.finishedOs(os);
    }
    if (status == CMainApp::kAlreadyRunning) return status;  // the running copy owns the board
    // The last save, made after the OS layer is gone; KeepState writes nothing if the state has
    // not changed since the previous save. A failure here replaces only kOk, so an earlier error
    // status is kept.
    if (!session.KeepState() && status == CMainApp::kOk) status = CMainApp::kFailed;
    return status;
}
