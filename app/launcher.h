// Puts the program together for one run: which hardware backend (the simulated board of a
// board file, or the real machine), the OS layer over it, the driver stand-in that the
// service manager starts, and CMainApp on top.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_paths.h"
#include "platform/linux_os.h"

class CNativeAccess;

struct LaunchHooks {
    // Shows the main dialog modally (null: no display).
    std::function<void()> runMainDialog;
    // Shows the framework's wait cursor (batch mode).
    std::function<void()> beginWaitCursor;
    // Why the display cannot be used although one is named (the dialog is then not shown).
    std::string displayProblem;
    // Shows message boxes (null: caption and text on stderr).
    CLinuxOs::MessagePresenter presenter;
    // Called with the OS layer of the run before the application starts (tests adjust it).
    std::function<void(CLinuxOs&)> prepareOs;
    // Called with the OS layer when the application has ended (tests look at what is left).
    std::function<void(CLinuxOs&)> finishedOs;
    // Where named mutexes live; empty for the runtime directory.
    std::string lockDirectory;
    // Forces the board's clock; by default virtual unless the dialog runs.
    int virtualClock = -1;
    // -hw on something else than this machine (tests: the simulated board or a fake sysfs
    // tree under the native backend's primitives), and the OS layer that goes with it.
    CNativeAccess* machine = nullptr;
    std::function<std::unique_ptr<CLinuxOs>(DriverLoader)> hardwareOs;
};

struct LaunchOptions {
    std::string boardPath;  // -sim=<file>; empty for the built-in board
    bool hardware = false;  // -hw
    bool help = false;
    std::string pll;        // -pll=<chip>: an id, a part name or "list"; empty without it
    bool version = false;     // --version
    bool listBoards = false;  // -sim=list
    std::string error;      // a switch that cannot be used
};

// Reads the launcher's own switches; -file= and -log= are the application's (passed through).
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& args);

// Runs the program with args (without the program name); returns the exit status.
int RunPulsmark(const std::vector<std::string>& args, const LaunchHooks& hooks);

// Where a built-in board keeps its state between runs.
std::string DefaultStatePath();
std::string BuiltInStatePath(const std::string& name);

constexpr const char* kUsage =
    "usage: pulsmark [-file=<parameter file> | -log=<log file>] [-report[=<json file>]] [-sim=<board file> | -hw] [-pll=<chip>] [-debug]\n"
    "  -file=<path>    apply the FSB, AGP and PCIE values of a parameter file and end (no window)\n"
    "  -log=<path>     write the detected board and every PLL register block to a log file\n"
    "  -report         print what was detected (processor, PCI, chipset, SMBus, clock chip, SMBIOS) and end\n"
    "  -report=<path>  write the same report as JSON to a file\n"
    "  -sim=<board>    run on a simulated board: a board file, or the name of a built-in one\n"
    "                  (-sim=list: the built-in boards)\n"
    "  -pll=<chip>     drive another clock chip: its id (0x1954119) or part (ics954119); -pll=list lists them\n"
    "  -hw             run on this machine's hardware (root, x86; changes the real clocks)\n"
    "  -debug          say on stderr why a hardware step failed (which register, which SMBus status bit)\n"
    "  --help, -h      this text; --version: the program's version\n";
