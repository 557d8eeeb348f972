/*
 * Turns a mutex name into a lock file path and holds an exclusive flock on that file for the
 * object's lifetime. The open descriptor carries the lock, so closing it releases the lock while
 * the file stays in place.
 */
#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

std::string DefaultLockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? runtime : "/tmp";
}

std::string NamedLockPath(const std::string& directory, const char* name) {
    std::string base = "pulsmark-mutex-";
    // Anything but letters and digits becomes '_', so "a.b" and "a_b" share one lock file.
    for (const char* p = name; *p; ++p) base += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return directory + "/" + base + "-" + std::to_string(::getuid()) + ".lock";
}

CNamedLock::CNamedLock(const std::string& directory, const char* name) : path(NamedLockPath(directory, name)) {
    // An advisory lock on a file: the kernel drops it when the holder ends, crashed or not.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held = kHeld;
        return;
    }
    held = kTaken;
    ::close(fd);
    fd = -1;
}

CNamedLock::~CNamedLock() {
    if (fd >= 0) ::close(fd);
}

int CNamedLock::Share() const { return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }
