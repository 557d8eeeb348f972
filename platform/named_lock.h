// The lock behind a named mutex, taken before the OS layer exists: the launcher holds the
// single-instance lock from before the board is read until after its state is saved, and the
// application's CreateMutexNamed of the same name then gets this lock as its own.
#pragma once

#include <string>

// Where named mutexes live unless a run says otherwise: the runtime directory, else /tmp.
std::string DefaultLockDirectory();
// The lock file of a named mutex.
std::string NamedLockPath(const std::string& directory, const char* name);

class CNamedLock {
public:
    CNamedLock(const std::string& directory, const char* name);
    ~CNamedLock();
    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    // kTaken: another process holds it; kUnavailable: the lock file cannot be opened.
    enum State { kHeld, kTaken, kUnavailable };
    State Status() const { return held; }
    const std::string& Path() const { return path; }
    // A descriptor of its own on the held lock (the lock stays while any is open); -1 if not held.
    int Share() const;

private:
    std::string path;
    int fd = -1;
    State held = kUnavailable;
};
