// What the tests share besides the rig: temporary files and whole-program runs on board files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/sim_machine.h"
#include "support/sim_rig.h"

// A fresh directory for one test under the system's temporary dir, removed with everything in
// it when the test program ends (PULSMARK_KEEP_TEST_DIRS=1 keeps it).
std::string MakeTempDir();
std::string WriteTextFile(const std::string& dir, const std::string& name, const std::string& text);
std::string ReadWholeFile(const std::string& path);

// Numbers formatted and read with a decimal comma while it lives, as a Qt application in a
// German desktop session has them; the locale is compiled into a temporary directory.
class CDecimalCommaLocale {
public:
    CDecimalCommaLocale();
    ~CDecimalCommaLocale();
};

struct ShownMessage {
    std::string caption;
    std::string text;
};

struct AppRun {
    int status = -1;
    std::vector<ShownMessage> messages;
    std::string directory;       // the run's temporary directory
    std::string boardPath;       // the board file the run used (its state is written back)
    nlohmann::json boardAfter;   // the board file after the run
};

// Runs the whole program on board (written to a temporary board file) with args; -sim= is
// added.
struct AppRunOptions {
    std::function<void(CLinuxOs&)> prepare;   // adjusts the OS layer before the application starts
    std::function<void(CLinuxOs&)> finished;  // looks at the OS layer after it ended
    std::function<void()> dialog;             // the main dialog (null: no display)
    std::string lockDirectory;                // default: the run's own directory
    std::function<DriverLoader(DriverLoader)> tapDriver;  // RunAppNative: wraps the driver the service starts
    std::function<void(CSimMachine&)> machine;            // RunAppNative: adjusts the machine before the run
};
AppRun RunApp(const nlohmann::json& board, std::vector<std::string> args, AppRunOptions options = {});

// The same run by way of -hw: the board under the native backend's primitives, as the Linux
// kernel would show it (CSimMachine); inspect sees those primitives afterwards. The board's
// state after the run is in boardAfter["state"] as with RunApp.
AppRun RunAppNative(const nlohmann::json& board, std::vector<std::string> args, AppRunOptions options = {},
                    const std::function<void(CSimMachine&)>& inspect = {});
