/*
 * Replaces a whole file by choosing a route from what stands at the path. ReplaceFile asks
 * CanReplaceFile first, follows symlinks to the final target, then sends regular and new files
 * through a temporary and a rename, and other kinds through a direct write. Failures travel back
 * as false plus a text in *error, which must point to a string.
 */
#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Reads errno, so it has to run before another call can change it.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x", so the result can always be opened as a
// directory name.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symlinks ends at (which may not exist yet).
std::string FinalTarget(std::string path) {
    // The hop limit ends a cycle of links; the path reached by then is returned as it is.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof(link) - 1);
        if (n <= 0) return path;
        link[n] = 0;
        // A relative link counts from the directory holding the link: "/a/b" pointing to "c/d"
        // leads to "/a/c/d".
        path = link[0] == '/' ? std::string(link) : DirectoryOf(path) + "/" + link;
    }
    return path;
}

// A single write may take only part of the data, so the loop resumes at the first unwritten byte.
// Empty contents succeed without a write.
bool WriteAll(int fd, const std::string& contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Devices and FIFOs are not replaced: their contents go to them as to any writer.
bool WriteDirectly(const std::string& path, const std::string& contents, std::string* error) {
    // Without a reader a FIFO refuses at once instead of blocking the run.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return *error = Reason("cannot write", path), false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking mode is back on by now, so a full pipe makes write wait; otherwise it would fail
    // with EAGAIN, which WriteAll reports as an error.
    bool ok = WriteAll(fd, contents);
    if (::close(fd) != 0) ok = false;
    if (!ok) *error = Reason("cannot write", path);
    return ok;
}

// "<name>.tmp.<pid>" of a writer that is gone.
void RemoveStaleTemporaries(const std::string& directory, const std::string& name) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    const std::string prefix = name + ".tmp.";
    while (dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.rfind(prefix, 0) != 0 || file.size() == prefix.size()) continue;
        const std::string digits = file.substr(prefix.size());
        // At most nine digits keep the number within the range of both stol and pid_t.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH counts as
        // gone: EPERM means a live process of another user, whose temporary must stay.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink((directory + "/" + file).c_str());
    }
    ::closedir(dir);
}

bool SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceRegular(const std::string& target, const struct stat* old, const std::string& contents,
                    std::string* error) {
    const std::string directory = DirectoryOf(target);
    RemoveStaleTemporaries(directory, NameOf(target));
    // The temporary shares the target's directory because rename cannot cross file systems.
    const std::string temporary = target + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return *error = Reason("cannot write", temporary), false;
    bool ok = true;
    if (old) {
        // The mode is set explicitly because the one given to open is cut by the umask: 0666 under
        // 022 would become 0644.
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && ::geteuid() == 0) (void)!::fchown(fd, old->st_uid, old->st_gid);  // root keeps the owner
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = ok && WriteAll(fd, contents) && ::fsync(fd) == 0;
    if (!ok) *error = Reason("cannot write", temporary);
    // Close is called in every case, but its error is reported only if nothing failed earlier, so
    // the first message survives.
    if (::close(fd) != 0 && ok) ok = false, *error = Reason("cannot write", temporary);
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false, *error = Reason("cannot replace", target);
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The result is ignored because the rename has already taken effect: returning false here
    // would claim that the old contents stayed.
    SyncDirectory(directory);
    return true;
}

}  // namespace

bool CanReplaceFile(const std::string& path, std::string* error) {
    const std::string target = FinalTarget(path);
    struct stat info {};
    // A path in a missing directory also passes here; ReplaceRegular then fails when it opens the
    // temporary.
    if (::stat(target.c_str(), &info) != 0) return true;  // a new file
    if (S_ISDIR(info.st_mode)) return *error = path + " is a directory", false;
    // A file nobody may write stays as it is, even for root.
    if (S_ISREG(info.st_mode) && ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return *error = path + " is read-only", false;
    return true;
}

bool ReplaceFile(const std::string& path, const std::string& contents, std::string* error) {
    if (!CanReplaceFile(path, error)) return false;
    const std::string target = FinalTarget(path);
    struct stat info {};
    // Without an old file there is no mode or owner to copy, so the null makes ReplaceRegular keep
    // what open gave the temporary.
    if (::stat(target.c_str(), &info) != 0) return ReplaceRegular(target, nullptr, contents, error);
    if (!S_ISREG(info.st_mode)) return WriteDirectly(target, contents, error);
    return ReplaceRegular(target, &info, contents, error);
}
