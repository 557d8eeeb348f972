/*
 * Runs the whole program inside the test process on a simulated board and gathers the outcome in
 * an AppRun. RunApp passes the board as a file and reads that file again afterwards, while
 * RunAppNative keeps the board in memory and takes its state straight from it. Both get their
 * hooks from HooksFor, which records message boxes in the run. Temporary directories go into one
 * list for the process, cleared when it ends.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "app/launcher.h"

namespace {

// The directories this process made, removed when it ends (not by a forked child, which
// shares the list but not the directories' lifetime). PULSMARK_KEEP_TEST_DIRS=1 keeps them
// for a look after a failure.
class CTempDirs {
public:
    void Add(const std::string& dir) {
        std::lock_guard<std::mutex> hold(lock);
        dirs.push_back(dir);
    }
    // The first character of the variable decides: "1" or "yes" keeps the directories, "0" or an
    // empty value does not. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    ~CTempDirs() {
        const char* keep = std::getenv("PULSMARK_KEEP_TEST_DIRS");
        if (::getpid() != owner || (keep && *keep && *keep != '0')) return;
        std::error_code ignored;
        for (const std::string& dir : dirs) std::filesystem::remove_all(dir, ignored);
    }

private:
    // Taken when the list is made, so a child forked later sees a different pid and deletes
    // nothing.
    const pid_t owner = ::getpid();
    std::mutex lock;
    std::vector<std::string> dirs;
};

CTempDirs& TempDirs() {
    static CTempDirs dirs;
    return dirs;
}

}  // namespace

std::string MakeTempDir() {
    CTempDirs& dirs = TempDirs();  // made first, so it outlives whatever keeps a directory
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pulsmark-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    dirs.Add(buffer.data());
    return buffer.data();
}

std::string WriteTextFile(const std::string& dir, const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Moves the callbacks out of options, so the caller must use them before or not at all.
// run.directory must already be set, as it is the default lock directory, and run must outlive the
// hooks because the presenter writes into it.
LaunchHooks HooksFor(AppRun& run, AppRunOptions& options) {
    LaunchHooks hooks;
    hooks.lockDirectory = options.lockDirectory.empty() ? run.directory : options.lockDirectory;
    hooks.virtualClock = 1;
    hooks.runMainDialog = std::move(options.dialog);
    hooks.presenter = [&run](const char* text, const char* caption, unsigned) {
        run.messages.push_back({caption ? caption : "", text ? text : ""});
        return IDOK;
    };
    hooks.prepareOs = std::move(options.prepare);
    hooks.finishedOs = std::move(options.finished);
    return hooks;
}

}  // namespace

AppRun RunApp(const nlohmann::json& board, std::vector<std::string> args, AppRunOptions options) {
    AppRun run;
    run.directory = MakeTempDir();
    // The copy is written to another directory, where the board's relative paths would no longer
    // resolve, so they are made absolute first.
    nlohmann::json document = board;
    AbsolutizeBoardPaths(document, BoardsDirectory());
    run.boardPath = WriteTextFile(run.directory, "board.json", document.dump(2));
    args.push_back("-sim=" + run.boardPath);

    LaunchHooks hooks = HooksFor(run, options);
    run.status = RunPulsmark(args, hooks);
    std::string error;
    ReadBoardDocument(run.boardPath, &run.boardAfter, &error);
    return run;
}

AppRun RunAppNative(const nlohmann::json& board, std::vector<std::string> args, AppRunOptions options,
                    const std::function<void(CSimMachine&)>& inspect) {
    AppRun run;
    run.directory = MakeTempDir();
    LoadedBoard loaded = BuildBoard(board, BoardsDirectory(), CSimClock::Mode::Virtual);
    if (!loaded.board) throw std::runtime_error("board: " + loaded.error);
    CSimBoard& simulated = *loaded.board;
    CSimMachine machine(simulated);
    // Adjusts the machine before the program starts, so that the program already meets the changed
    // machine at start-up.
    if (options.machine) options.machine(machine);
    args.push_back("-hw");

    LaunchHooks hooks = HooksFor(run, options);
    hooks.machine = &machine;
    // The hooks point at the board and the machine in this frame, so they are good only until this
    // function returns. A tap wraps the loader before the OS layer receives it.
    hooks.hardwareOs = [&simulated, tap = std::move(options.tapDriver)](DriverLoader loader) {
        if (tap) loader = tap(std::move(loader));
        return std::make_unique<CSimOs>(simulated, DriverDirectory(), std::move(loader));
    };
    run.status = RunPulsmark(args, hooks);
    // Starts from the document the board was built from and puts the live state over its "state"
    // entry.
    run.boardAfter = loaded.document;
    run.boardAfter["state"] = simulated.SaveState();
    if (inspect) inspect(machine);
    return run;
}

namespace {
// Compiled once a test process: a locale that has only LC_NUMERIC, with a decimal comma as in
// de_DE (localedef from libc-bin, its default character map from the package locales).
constexpr const char* kCommaLocale = "pulsmark_comma";
std::string DecimalCommaLocaleDirectory() {
    static const std::string directory = [] {
        std::string dir = MakeTempDir();
        WriteTextFile(dir, "comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        // With -c localedef writes its output despite warnings. Its exit status is ignored here; a
        // locale that was not made shows up when CDecimalCommaLocale checks it.
        std::string command = "localedef -c -i " + dir + "/comma.src " + dir + "/" + kCommaLocale + " >/dev/null 2>&1";
        (void)std::system(command.c_str());  // warns about the categories it leaves out
        return dir;
    }();
    return directory;
}
}  // namespace

CDecimalCommaLocale::CDecimalCommaLocale() {
    ::setenv("LOCPATH", DecimalCommaLocaleDirectory().c_str(), 1);
    // setlocale returns null when the locale is not found; the second test catches one that loads
    // without a comma.
    if (!std::setlocale(LC_NUMERIC, kCommaLocale) || std::string(std::localeconv()->decimal_point) != ",")
        throw std::runtime_error("the decimal-comma locale could not be made (localedef, package locales)");
}

// Goes back to "C" whatever locale was in force before, and leaves LOCPATH set.
CDecimalCommaLocale::~CDecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
