/*
 * Provides a Windows-style system interface on top of Linux calls. Files, locks, libraries,
 * services and devices live as variants in one handle map, so most calls look up a handle, check
 * its kind, act, and leave a Windows error code for the calling thread. Service calls pass through
 * the service table, whose running drivers OpenDevice then attaches to device handles for
 * DeviceIoControl. The rest of the program reaches an implementation through Os(), which a
 * COsScope can redirect for a while.
 */
#include "platform/linux_os.h"

#include "platform/named_lock.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// One value per thread, so a failure in one thread cannot overwrite the code another is about to
// read. Several calls leave it alone on success, so it means something only after a reported
// failure.
thread_local DWORD t_lastError = 0;

// Errors without a row of their own collapse into ERROR_GEN_FAILURE, so the result is a failure
// code even for an unexpected errno.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_GEN_FAILURE;
    }
}

// Returns the length without the terminator, or 0 with the buffer untouched when the text does not
// fit whole: "/tmp/" needs a size of 6 and returns 5.
DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
    if (!buffer || size == 0 || text.size() + 1 > size) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// The libraries and entries the program looks up; everything else is missing.
struct KnownEntry { const char* library; const char* entry; };
// Libraries are matched without regard to case but entries exactly. A handle carries the spelling
// used here, which GetProcAddress relies on.
constexpr KnownEntry kKnownEntries[] = {
    {"kernel32.dll", "SetProcessAffinityMask"},
    {"kernel32.dll", "GetProcessAffinityMask"},
    {"kernel32.dll", "GetNativeSystemInfo"},
    {"kernel32.dll", "IsWow64Process"},
};

// A device path "\\.\name" gives "name".
bool DeviceName(const char* path, std::string* name) {
    if (std::strncmp(path, "\\\\.\\", 4) != 0) return false;
    *name = path + 4;
    return true;
}

}  // namespace

CLinuxOs::CLinuxOs() : lockDirectory(DefaultLockDirectory()) {}

// The map holds descriptors as plain numbers, so those still open at the end are closed by hand,
// as CloseHandle does for one handle.
CLinuxOs::~CLinuxOs() {
    for (auto& [handle, object] : objects) {
        if (auto* mutex = std::get_if<MutexObject>(&object)) ::close(mutex->fd);
        if (auto* file = std::get_if<FileObject>(&object)) ::close(file->fd);
    }
}

DWORD CLinuxOs::GetLastError() { return t_lastError; }
void CLinuxOs::SetLastError(DWORD error) { t_lastError = error; }

// Each handle is 4 above the one before, so closing an object does not free its number for the
// next one.
Handle CLinuxOs::AddObject(Object object) {
    Handle handle = nextHandle;
    nextHandle += 4;
    objects.emplace(handle, std::move(object));
    return handle;
}

// The cached device goes first: lastDriver is a raw pointer, and erasing the entry may release the
// last owner of the driver it points to.
void CLinuxOs::RemoveObject(Handle handle) {
    if (handle == lastDevice) {
        lastDevice = NULL_HANDLE;
        lastDriver = nullptr;
    }
    objects.erase(handle);
}

CLinuxOs::Object* CLinuxOs::FindObject(Handle handle) {
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

std::string CLinuxOs::LockPath(const char* name) const { return NamedLockPath(lockDirectory, name); }

// Ends in one of three ways: a MutexObject when this process holds the lock, a FileObject with
// ERROR_ALREADY_EXISTS when the lock could not be taken, or NULL_HANDLE when the lock file cannot
// be opened. Callers must therefore look at the last error as well as the handle.
Handle CLinuxOs::CreateMutexNamed(const char* name, BOOL /*initialOwner*/) {
    std::string path = LockPath(name);
    // A flock belongs to the open file description, so opening the file again and locking it would
    // collide with this process's own lock and look like a second instance.
    if (sharedLock && sharedLock->Path() == path) {
        // This process took the lock already (the launcher): the application owns it too.
        SetLastError(ERROR_SUCCESS);
        return AddObject(MutexObject{sharedLock->Share()});
    }
    // An advisory lock on a file: the kernel drops it when the holder ends, crashed or not.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return NULL_HANDLE;
    }
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for its holder to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another holder: like Windows, the caller still gets a handle, and the error says so.
        SetLastError(ERROR_ALREADY_EXISTS);
        // Kept as a file, not a mutex, because no lock is held; the false keeps CloseHandle from
        // deleting the lock file under its real holder.
        return AddObject(FileObject{fd, path, false});
    }
    SetLastError(ERROR_SUCCESS);
    return AddObject(MutexObject{fd});
}

// The object pointer leads into the map, so the descriptor and path are used before RemoveObject
// destroys the entry.
BOOL CLinuxOs::CloseHandle(Handle handle) {
    Object* object = FindObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    if (auto* mutex = std::get_if<MutexObject>(object)) ::close(mutex->fd);
    if (auto* file = std::get_if<FileObject>(object)) {
        ::close(file->fd);
        if (file->deleteOnClose) ::unlink(file->path.c_str());
    }
    RemoveObject(handle);
    return TRUE_;
}

DWORD CLinuxOs::GetPriorityClass() { return priorityClass; }

BOOL CLinuxOs::SetPriorityClass(DWORD value) {
    // Without the privilege Linux refuses real-time scheduling; Windows quietly gives the
    // highest class it allows. Keep the class asked for and raise what we may.
    priorityClass = value;
    // Lower nice values get more processor time. Classes other than these two map to 0, and the
    // caller is told TRUE_ even if the system refuses the change.
    int nice = value == REALTIME_PRIORITY_CLASS ? -20 : value == HIGH_PRIORITY_CLASS ? -10 : 0;
    if (::setpriority(PRIO_PROCESS, 0, nice) != 0 && nice == 0) ::setpriority(PRIO_PROCESS, 0, 0);
    return TRUE_;
}

int CLinuxOs::GetThreadPriority() { return threadPriority; }

// The value is only remembered for GetThreadPriority; the scheduler is not told.
BOOL CLinuxOs::SetThreadPriority(int priority) {
    threadPriority = priority;
    return TRUE_;
}

// Nothing is loaded: the handle just records which known library was named. "KERNEL32.DLL" matches
// without regard to case and is stored as "kernel32.dll".
Handle CLinuxOs::LoadLibrary(const char* name) {
    for (const KnownEntry& known : kKnownEntries) {
        if (strcasecmp(known.library, name) == 0) return AddObject(LibraryObject{known.library});
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return NULL_HANDLE;
}

// The result is the address of a table row, which tells the caller that the entry exists but is
// not code that can be called.
const void* CLinuxOs::GetProcAddress(Handle library, const char* entry) {
    auto* lib = Find<LibraryObject>(library);
    if (!lib) return nullptr;
    if (missingEntries.count(lib->name + "!" + entry)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    for (const KnownEntry& known : kKnownEntries) {
        if (lib->name == known.library && std::strcmp(known.entry, entry) == 0) return &known;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL CLinuxOs::FreeLibrary(Handle library) {
    if (!Find<LibraryObject>(library)) return FALSE_;
    RemoveObject(library);
    return TRUE_;
}

// Makes later GetProcAddress calls miss an entry. The library must be spelled as in kKnownEntries,
// since the combined key, such as "kernel32.dll!IsWow64Process", is compared exactly.
void CLinuxOs::RemoveEntry(const std::string& library, const std::string& entry) {
    missingEntries.insert(library + "!" + entry);
}

BOOL CLinuxOs::SetProcessAffinityMask(DWORD mask) {
    // An empty mask would leave no processor to run on, so it is refused before the system is
    // asked.
    if (mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE_;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    // Bit i stands for processor i, so mask 5 selects processors 0 and 2. A 32-bit mask cannot
    // name processors from 32 up.
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i)) CPU_SET(i, &set);
    if (::sched_setaffinity(0, sizeof(set), &set) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE_;
    }
    return TRUE_;
}

// Either pointer may be null when the caller wants only the other mask. Processors above 31 do not
// fit and are left out.
BOOL CLinuxOs::GetProcessAffinityMask(DWORD* processMask, DWORD* systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0) return FALSE_;
    DWORD mask = 0;
    for (int i = 0; i < 32; ++i)
        if (CPU_ISSET(i, &set)) mask |= 1u << i;
    if (processMask) *processMask = mask;
    if (systemMask) {
        long count = ::sysconf(_SC_NPROCESSORS_ONLN);
        *systemMask = count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
    }
    return TRUE_;
}

void CLinuxOs::GetSystemInfo(SystemInfo* info) {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->numberOfProcessors = count > 0 ? static_cast<DWORD>(count) : 1;
    // With 8 processors this is (1 << 8) - 1 = 0xFF. From 32 up the full mask is given directly,
    // because shifting a 32-bit value by 32 is undefined.
    info->activeProcessorMask = info->numberOfProcessors >= 32 ? 0xFFFFFFFFu : ((1u << info->numberOfProcessors) - 1);
#if defined(__x86_64__)
    info->processorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#else
    info->processorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
}

void CLinuxOs::GetNativeSystemInfo(SystemInfo* info) { GetSystemInfo(info); }

BOOL CLinuxOs::IsWow64Process(BOOL* wow64) {
    // A native build is never a 32-bit program on a 64-bit system.
    *wow64 = FALSE_;
    return TRUE_;
}

BOOL CLinuxOs::GetVersionEx(OsVersionInfo* info) {
    // The caller must set size before the call; it tells which of the two structure layouts was
    // passed.
    if (info->size != kOsVersionInfoExSize && info->size != kOsVersionInfoSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE_;
    }
    // The version is fixed at NT 5.1 build 2600, whatever kernel is running, so version checks in
    // the program take the same path on each machine.
    info->platformId = VER_PLATFORM_WIN32_NT;
    info->majorVersion = 5;
    info->minorVersion = 1;
    info->buildNumber = 2600;
    return TRUE_;
}

int CLinuxOs::GetCurrentProcessorNumber() {
    int cpu = ::sched_getcpu();
    return cpu < 0 ? 0 : cpu;
}

// Counts nanoseconds of the steady clock, which setting the system time does not move. Only
// differences are meaningful: 1,500,000,000 counts divided by the frequency is 1.5 seconds.
BOOL CLinuxOs::QueryPerformanceCounter(int64_t* count) {
    *count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::steady_clock::now().time_since_epoch()).count();
    return TRUE_;
}

// Has to match the nanosecond unit of QueryPerformanceCounter; changing one without the other
// would distort each measured time.
BOOL CLinuxOs::QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = 1000000000;
    return TRUE_;
}

void CLinuxOs::Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A result of 0 means either that the directory could not be read or that the buffer was too
// small.
DWORD CLinuxOs::GetCurrentDirectory(DWORD size, char* buffer) {
    char path[4096];
    if (!::getcwd(path, sizeof(path))) return 0;
    return CopyOut(path, buffer, size);
}

// A path set in modulePath wins over the real executable.
DWORD CLinuxOs::GetModuleFileName(char* buffer, DWORD size) {
    std::string path = modulePath;
    if (path.empty()) {
        char self[4096];
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (n <= 0) return 0;
        // readlink adds no terminator, which is why one byte of the array was held back for it.
        self[n] = 0;
        path = self;
    }
    return CopyOut(path, buffer, size);
}

// When driverDirectory is set, this is the same directory OpenDevice loads VxD files from, so a
// driver the program copies here can be found again.
DWORD CLinuxOs::GetWindowsDirectory(char* buffer, DWORD size) {
    return CopyOut(driverDirectory.empty() ? "/tmp" : driverDirectory, buffer, size);
}

DWORD CLinuxOs::GetTempPath(DWORD size, char* buffer) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = tmp && *tmp ? tmp : "/tmp";
    // Callers can append a file name directly: TMPDIR "/var/tmp" becomes "/var/tmp/". An empty
    // TMPDIR counts as unset, so back() has a character to look at.
    if (path.back() != '/') path += '/';
    return CopyOut(path, buffer, size);
}

// The object has no data; its handle only proves to CreateService and OpenService that the manager
// was opened.
Handle CLinuxOs::OpenSCManager(DWORD /*access*/) { return AddObject(ManagerObject{}); }

Handle CLinuxOs::CreateService(Handle manager, const char* name, const char* /*displayName*/,
                               DWORD /*access*/, DWORD /*type*/, DWORD /*startType*/,
                               DWORD /*errorControl*/, const char* binaryPath) {
    if (!Find<ManagerObject>(manager)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL_HANDLE;
    }
    // The table decides whether the service may be created, and its code becomes the last error
    // either way. A handle is made only on success, to be given back through CloseServiceHandle.
    DWORD error = services.Create(name, binaryPath ? binaryPath : "");
    SetLastError(error);
    if (error != ERROR_SUCCESS) return NULL_HANDLE;
    return AddObject(ServiceObject{name});
}

Handle CLinuxOs::OpenService(Handle manager, const char* name, DWORD /*access*/) {
    if (!Find<ManagerObject>(manager)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return NULL_HANDLE;
    }
    DWORD error = services.Open(name);
    SetLastError(error);
    if (error != ERROR_SUCCESS) return NULL_HANDLE;
    return AddObject(ServiceObject{name});
}

// Counts by walking the handle map, so the number cannot get out of step with opens and closes.
// VxD devices are skipped because their service field holds a file name and no service stands
// behind them.
int CLinuxOs::OpenDevices(const std::string& service) const {
    int count = 0;
    for (const auto& [handle, object] : objects) {
        if (auto* device = std::get_if<DeviceObject>(&object))
            if (!device->vxd && device->service == service) ++count;
    }
    return count;
}

BOOL CLinuxOs::StartService(Handle service) {
    auto* object = Find<ServiceObject>(service);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    // The table does not see device handles, so the current count is passed in with the request,
    // here and when stopping.
    DWORD error = services.Start(object->name, OpenDevices(object->name));
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

BOOL CLinuxOs::ControlService(Handle service, DWORD control, ServiceStatus* status) {
    auto* object = Find<ServiceObject>(service);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    if (control != SERVICE_CONTROL_STOP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE_;
    }
    DWORD state = 0;
    // The status is filled in even when the stop is refused, so the caller can see the state the
    // table reported along with the error.
    DWORD error = services.Stop(object->name, OpenDevices(object->name), &state);
    if (status) {
        status->serviceType = SERVICE_KERNEL_DRIVER;
        status->currentState = state;
    }
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

// The handle stays valid after this call and still has to be closed with CloseServiceHandle.
BOOL CLinuxOs::DeleteService(Handle service) {
    auto* object = Find<ServiceObject>(service);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    DWORD error = services.Delete(object->name);
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

BOOL CLinuxOs::CloseServiceHandle(Handle handle) {
    Object* object = FindObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    if (auto* service = std::get_if<ServiceObject>(object)) {
        // The name is copied because RemoveObject destroys the object that holds it, and the table
        // needs it afterwards to note that one handle of the service is gone.
        std::string name = service->name;
        RemoveObject(handle);
        services.CloseHandleOf(name);
        return TRUE_;
    }
    if (std::get_if<ManagerObject>(object)) {
        RemoveObject(handle);
        return TRUE_;
    }
    // A file, mutex, library or device handle is refused here and stays open.
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE_;
}

// A VxD name gets a driver from the loader for this handle, while any other name attaches to the
// driver its running service already has. Failures return INVALID_HANDLE_VALUE, not NULL_HANDLE as
// the service calls do.
Handle CLinuxOs::OpenDevice(const std::string& name, DWORD disposition, DWORD flags) {
    // "name.vxd" loads a VxD from the driver directory for as long as the handle is open.
    const std::string vxdSuffix = ".vxd";
    // The strict comparison means a bare ".vxd" is not taken as a VxD, and the suffix has to be in
    // lower case.
    if (name.size() > vxdSuffix.size() &&
        name.compare(name.size() - vxdSuffix.size(), vxdSuffix.size(), vxdSuffix) == 0) {
        std::string file = (driverDirectory.empty() ? std::string(".") : driverDirectory) + "/" + name;
        // The loader is tested before use because calling an empty std::function throws.
        if (!services.DriverFileExists(file) || !services.Loader()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        auto driver = services.Loader()(file, DriverFlavor::Vxd);
        if (!driver) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(ERROR_SUCCESS);
        return AddObject(DeviceObject{driver, name, true});
    }
    // Finds a driver only while the service runs, so StartService has to come first.
    auto driver = services.RunningDriver(name);
    if (!driver) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return AddObject(DeviceObject{driver, name, false});
}

Handle CLinuxOs::CreateFile(const char* path, DWORD access, DWORD /*share*/, DWORD disposition,
                            DWORD flags) {
    std::string device;
    if (DeviceName(path, &device)) return OpenDevice(device, disposition, flags);

    int mode = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Any disposition other than these two opens an existing file and fails with
    // ERROR_FILE_NOT_FOUND when there is none.
    int creation = 0;
    if (disposition == CREATE_NEW) creation = O_CREAT | O_EXCL;
    if (disposition == CREATE_ALWAYS) creation = O_CREAT | O_TRUNC;
    int fd = ::open(path, mode | creation | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    // The delete flag is only stored; the file keeps its name until CloseHandle unlinks it.
    return AddObject(FileObject{fd, path, (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0});
}

namespace {
// Moves size bytes with read or write, going on after interruptions and short transfers; a
// read ends early at the end of the file.
template <class Transfer> DWORD TransferAll(Transfer transfer, DWORD size, bool stopAtEnd, int* err) {
    // With size 10 and a first transfer of 4, the next call gets offset 4 and length 6. A write
    // that moves nothing becomes EIO, since repeating it could go on forever. *err is set only on
    // failure, so callers start it at 0, and the bytes already moved are returned even then.
    DWORD total = 0;
    while (total < size) {
        ssize_t n = transfer(total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n == 0 && !stopAtEnd)) {
            *err = n < 0 ? errno : EIO;
            return total;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    return total;
}
}  // namespace

// Reaching the end of the file is a success with *read below size, down to 0, so callers must
// check the count and not just the result.
BOOL CLinuxOs::ReadFile(Handle file, void* buffer, DWORD size, DWORD* read) {
    auto* object = Find<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    int err = 0;
    DWORD total = TransferAll([&](DWORD at, DWORD n) { return ::read(object->fd, static_cast<char*>(buffer) + at, n); },
                              size, true, &err);
    if (read) *read = total;
    if (err) SetLastError(ErrorFromErrno(err));
    return err ? FALSE_ : TRUE_;
}

// After a failure *written still tells how many bytes went out, so a partial write can be
// recognised.
BOOL CLinuxOs::WriteFile(Handle file, const void* buffer, DWORD size, DWORD* written) {
    auto* object = Find<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    int err = 0;
    DWORD total = TransferAll(
        [&](DWORD at, DWORD n) { return ::write(object->fd, static_cast<const char*>(buffer) + at, n); }, size, false,
        &err);
    if (written) *written = total;
    if (err) SetLastError(ErrorFromErrno(err));
    return err ? FALSE_ : TRUE_;
}

// The offset counts from the start of the file. A failed seek, such as on a pipe or to a negative
// offset, is reported as an invalid handle too.
BOOL CLinuxOs::SetFilePointer(Handle file, int64_t offset) {
    auto* object = Find<FileObject>(file);
    if (!object || ::lseek(object->fd, offset, SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE_;
    }
    return TRUE_;
}

BOOL CLinuxOs::DeleteFile(const char* path) {
    if (::unlink(path) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE_;
    }
    return TRUE_;
}

BOOL CLinuxOs::DeviceIoControl(Handle device, DWORD code, const void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned) {
    // Repeated requests to one device skip the map lookup. The raw pointer stays usable because
    // the DeviceObject owns the driver and RemoveObject clears this pair before erasing it.
    if (device != lastDevice || !lastDriver) {
        auto* object = Find<DeviceObject>(device);
        if (!object || !object->driver) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE_;
        }
        lastDevice = device;
        lastDriver = object->driver.get();
    }
    DWORD error = ERROR_SUCCESS;
    DWORD count = 0;
    // count and error have values beforehand, so *returned is defined even if the driver sets
    // neither. The driver's error code is passed on only when the call fails.
    BOOL ok = lastDriver->IoControl(code, in, inSize, out, outSize, &count, &error);
    if (returned) *returned = count;
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok ? TRUE_ : FALSE_;
}

// A presenter, when set, shows the message and picks the answer. Otherwise the text goes to stderr
// and the answer is IDOK, whatever buttons type asks for.
int CLinuxOs::MessageBox(const char* text, const char* caption, unsigned type) {
    if (messagePresenter) return messagePresenter(text, caption, type);
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return IDOK;
}

// Built on first use, which makes it available to other static initialisers, and kept until the
// program exits.
CLinuxOs& LinuxOs() {
    static CLinuxOs os;
    return os;
}

namespace {
// Null means that no scope is active and Os() falls back to the Linux implementation.
COs* g_os = nullptr;
}

COs& Os() { return g_os ? *g_os : LinuxOs(); }

// Scopes nest by remembering the pointer they replace, so they must end in reverse order of
// creation, and os must outlive its scope. With A active, a scope for B makes Os() return B until
// it ends, then A again.
COsScope::COsScope(COs& os) : previous(g_os) { g_os = &os; }
COsScope::~COsScope() { g_os = previous; }
