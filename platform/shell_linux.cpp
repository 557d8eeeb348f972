// Opening a web page from the about box: the desktop's default browser, the command
// registered for web pages, and running a command without a shell, so that nothing in an
// address can change what runs.
#include "platform/shell_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/linux_os.h"

extern char** environ;

namespace {

constexpr size_t kOutputLimit = 64 * 1024;
constexpr std::streamsize kDesktopFileLimit = 1 << 20;

// Programs that outlived their wait, reaped when they end.
std::vector<pid_t> g_running;

// A zero from waitpid means still running; a reaped child and an error both drop the entry, so a
// process that cannot be waited for is not retried. Erasing moves the next entry into slot i, so i
// advances only when nothing was removed.
void ReapFinished() {
    for (size_t i = 0; i < g_running.size();) {
        int status = 0;
        if (::waitpid(g_running[i], &status, WNOHANG) != 0) g_running.erase(g_running.begin() + i);
        else ++i;
    }
}

// The monotonic clock keeps a wait's length right when the wall clock is set meanwhile.
long long NowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The error codes an open reports, as the about box explains them.
DWORD OpenErrorOf(int error) {
    // The input is an errno value. SpawnProgram also reports ENOENT for an empty argument list, so
    // an empty command ends as ERROR_FILE_NOT_FOUND.
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case E2BIG: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC: return 11;  // not a program
    default: return 31;       // no application could take it
    }
}

// xdg-open's exit codes: 1 bad arguments, 2 the file does not exist, 3 no tool to open it,
// 4 the opening failed.
DWORD OpenerExitError(int code) {
    // A program ended by a signal arrives as -1 and takes the default, as 1 and 3 do.
    switch (code) {
    case 2: return ERROR_FILE_NOT_FOUND;
    case 4: return 27;  // the association is broken
    default: return 31; // no application
    }
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A null or empty value selects the fallback, and empty parts are skipped: "/a::/b" gives "/a" and
// "/b".
std::vector<std::string> SplitPathList(const char* value, const std::string& fallback) {
    std::string list = value && *value ? value : fallback;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The general escapes of desktop entry values.
std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            // An unknown escape keeps its backslash, so ParseDesktopExec still sees sequences such
            // as \$ and can undo them as quoting.
            out += '\\';
            out += c;
        }
    }
    return out;
}

// Field codes of one argument; false when nothing of the argument is left.
bool ExpandFieldCodes(const std::string& argument, bool quoted, std::string* out) {
    // The address placeholder may sit inside an argument: "--url=%u" becomes "--url=%1" and "%%"
    // becomes "%". A lone '%' at the end is kept.
    out->clear();
    bool hadCode = false;
    for (size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%' || i + 1 == argument.size()) {
            *out += argument[i];
            continue;
        }
        const char code = argument[++i];
        if (code == '%') {
            *out += '%';
        } else {
            hadCode = true;
            if (code == 'u' || code == 'U' || code == 'f' || code == 'F') *out += "%1";
            // %i, %c, %k and the deprecated codes add nothing we can give.
        }
    }
    // An argument left empty survives only if it was written as an empty quoted string: "" stays,
    // while %i goes, quoted or not.
    return !out->empty() || (quoted && !hadCode);
}

}  // namespace

// Finds argv[0] through PATH and waits up to about waitMs for it to end. If started is false,
// error holds an errno value; if exited is false, the program was still running at the deadline.
// It is then killed when its output was being captured, and otherwise left running for a later
// call to reap.
SpawnResult SpawnProgram(const std::vector<std::string>& argv, int waitMs, bool captureOutput) {
    SpawnResult result;
    ReapFinished();
    if (argv.empty() || argv[0].empty()) {
        result.error = ENOENT;
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so rc and not errno goes into the result.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or the read below would never see the end
    // of the output.
    if (captureOutput) ::close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput) ::close(pipeFds[0]);
        result.error = rc;
        return result;
    }
    result.started = true;

    const long long deadline = NowMs() + waitMs;
    bool outputOpen = captureOutput;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exited = true;
            break;
        }
        const long long left = deadline - NowMs();
        // Checked after waitpid, so a program that has already ended is noticed even when no time
        // is left.
        if (left <= 0) break;
        if (outputOpen) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 20))) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
                // Output past the limit is still read but dropped, so the program does not block
                // on a full pipe while we wait for it.
                if (n > 0 && result.output.size() < kOutputLimit)
                    result.output.append(buffer, std::min<size_t>(size_t(n), kOutputLimit - result.output.size()));
                if (n == 0) outputOpen = false;
            }
        } else {
            ::usleep(static_cast<useconds_t>(std::min<long long>(left, 5) * 1000));
        }
    }
    if (outputOpen) {
        // Whatever is still in the pipe after the end.
        char buffer[4096];
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        ssize_t n;
        // The reads are non-blocking because a child of the program may have inherited the write
        // end and keep it open; a blocking read could then wait long after the program itself has
        // ended.
        while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0 && result.output.size() < kOutputLimit)
            result.output.append(buffer, std::min<size_t>(size_t(n), kOutputLimit - result.output.size()));
    }
    if (captureOutput) ::close(pipeFds[0]);

    if (result.exited) {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (captureOutput) {
        // A query that does not answer in time is given up.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else {
        g_running.push_back(pid);
    }
    return result;
}

// Takes the first Exec key of the [Desktop Entry] group and ignores those in other groups. Only
// the general escapes are undone here, the first of two layers: a file's "\\$x" leaves as "\$x",
// and ParseDesktopExec turns that into $x.
bool DesktopEntryExec(const std::string& text, std::string* exec) {
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || Trim(line.substr(0, eq)) != "Exec") continue;
        *exec = UnescapeValue(Trim(line.substr(eq + 1)));
        return true;
    }
    return false;
}

// Splits on blanks outside quotes and expands the field codes per argument: "my app" %u, with the
// quotes as shown, gives the two arguments my app and %1. Returns false, with argv empty, when a
// quote is left open or no argument remains.
bool ParseDesktopExec(const std::string& exec, std::vector<std::string>* argv) {
    argv->clear();
    std::string current;
    bool inArgument = false, quoted = false, inQuotes = false;
    auto finish = [&] {
        std::string expanded;
        if (inArgument && ExpandFieldCodes(current, quoted, &expanded)) argv->push_back(expanded);
        current.clear();
        inArgument = quoted = false;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            // A quote marks an argument as begun even if nothing follows, which lets "" count. It
            // does not end the current one, so a"b c" is the single argument ab c.
            inQuotes = quoted = inArgument = true;
        } else if (c == ' ' || c == '\t') {
            finish();
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes) {
        argv->clear();
        return false;
    }
    finish();
    return !argv->empty();
}

std::string FindDesktopFile(const std::string& desktopId) {
    // The id comes from outside: only a plain file name may lead into the directories.
    if (desktopId.empty() || desktopId[0] == '.' || desktopId.find('/') != std::string::npos ||
        desktopId.size() < 9 || desktopId.compare(desktopId.size() - 8, 8, ".desktop") != 0)
        return {};
    const char* home = std::getenv("HOME");
    const std::string dataHome = std::string(home && *home ? home : "") + "/.local/share";
    // The user's directory goes first, so an entry there wins over a system entry with the same
    // id.
    std::vector<std::string> directories = SplitPathList(std::getenv("XDG_DATA_HOME"), dataHome);
    for (const std::string& d : SplitPathList(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        directories.push_back(d);
    // An id "vendor-name.desktop" may also be the file vendor/name.desktop.
    std::vector<std::string> names{desktopId};
    const size_t dash = desktopId.find('-');
    if (dash != std::string::npos && dash > 0) names.push_back(desktopId.substr(0, dash) + "/" + desktopId.substr(dash + 1));
    for (const std::string& directory : directories) {
        for (const std::string& name : names) {
            const std::string path = directory + "/applications/" + name;
            if (IsRegularFile(path)) return path;
        }
    }
    return {};
}

BOOL CLinuxOs::ShellOpen(const char* address) {
    if (!address || !*address) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE_;
    }
    // The address is an argument of its own and no shell parses it, so spaces, quotes or
    // semicolons in it stay plain text.
    const SpawnResult run = SpawnProgram({"xdg-open", address}, kOpenWaitMs, false);
    if (!run.started) {
        SetLastError(OpenErrorOf(run.error));
        return FALSE_;
    }
    // Still running after the wait: it is showing the page.
    if (run.exited && run.exitCode != 0) {
        SetLastError(OpenerExitError(run.exitCode));
        return FALSE_;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE_;
}

// Goes from the default handler's id to its desktop file, to the Exec value and then to an
// argument list in which "%1" marks the address. Each step that fails passes on something empty,
// so all such failures meet in the one error exit near the end.
BOOL CLinuxOs::GetWebPageCommand(std::vector<std::string>* command) {
    if (!command) return FALSE_;
    command->clear();
    const SpawnResult query = SpawnProgram({"xdg-mime", "query", "default", "text/html"}, kQueryWaitMs, true);
    std::string id = query.exited && query.exitCode == 0 ? query.output : std::string();
    id = Trim(id.substr(0, id.find('\n')));
    const std::string path = FindDesktopFile(id);
    std::string text;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        text.resize(kDesktopFileLimit);
        in.read(text.data(), kDesktopFileLimit);
        // Cuts the buffer to what was read. A file that could not be opened gives 0 bytes and
        // counts as not found; one above the limit is parsed from its first part only.
        text.resize(static_cast<size_t>(in.gcount()));
    }
    std::string exec;
    // The parser writes straight into the caller's list, so the error path empties it again.
    if (text.empty() || !DesktopEntryExec(text, &exec) || !ParseDesktopExec(exec, command)) {
        command->clear();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE_;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE_;
}

// Runs the list as it stands: a "%1" from GetWebPageCommand is not replaced here, so the caller
// must put the address in first. A program still running after the wait counts as success.
BOOL CLinuxOs::RunCommand(const std::vector<std::string>& argv) {
    const SpawnResult run = SpawnProgram(argv, kOpenWaitMs, false);
    if (!run.started) {
        SetLastError(OpenErrorOf(run.error));
        return FALSE_;
    }
    if (run.exited && run.exitCode != 0) {
        SetLastError(31);
        return FALSE_;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE_;
}
