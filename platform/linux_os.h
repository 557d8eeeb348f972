// The OS layer on Linux, with the Windows semantics the program expects. Derived services
// (tests, the simulated board) override single calls.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "platform/os.h"
#include "platform/service_manager.h"

class CNamedLock;

class CLinuxOs : public COs {
public:
    CLinuxOs();
    ~CLinuxOs() override;

    DWORD GetLastError() override;
    void SetLastError(DWORD error) override;

    Handle CreateMutexNamed(const char* name, BOOL initialOwner) override;
    BOOL CloseHandle(Handle handle) override;

    DWORD GetPriorityClass() override;
    BOOL SetPriorityClass(DWORD priorityClass) override;
    int GetThreadPriority() override;
    BOOL SetThreadPriority(int priority) override;

    Handle LoadLibrary(const char* name) override;
    const void* GetProcAddress(Handle library, const char* entry) override;
    BOOL FreeLibrary(Handle library) override;
    BOOL SetProcessAffinityMask(DWORD mask) override;
    BOOL GetProcessAffinityMask(DWORD* processMask, DWORD* systemMask) override;
    void GetSystemInfo(SystemInfo* info) override;
    void GetNativeSystemInfo(SystemInfo* info) override;
    BOOL IsWow64Process(BOOL* wow64) override;
    BOOL GetVersionEx(OsVersionInfo* info) override;
    int GetCurrentProcessorNumber() override;

    BOOL QueryPerformanceCounter(int64_t* count) override;
    BOOL QueryPerformanceFrequency(int64_t* frequency) override;
    void Sleep(DWORD milliseconds) override;

    DWORD GetCurrentDirectory(DWORD size, char* buffer) override;
    DWORD GetModuleFileName(char* buffer, DWORD size) override;
    DWORD GetWindowsDirectory(char* buffer, DWORD size) override;
    DWORD GetTempPath(DWORD size, char* buffer) override;

    Handle OpenSCManager(DWORD access) override;
    Handle CreateService(Handle manager, const char* name, const char* displayName, DWORD access,
                         DWORD serviceType, DWORD startType, DWORD errorControl,
                         const char* binaryPath) override;
    Handle OpenService(Handle manager, const char* name, DWORD access) override;
    BOOL StartService(Handle service) override;
    BOOL ControlService(Handle service, DWORD control, ServiceStatus* status) override;
    BOOL DeleteService(Handle service) override;
    BOOL CloseServiceHandle(Handle handle) override;

    Handle CreateFile(const char* path, DWORD access, DWORD share, DWORD disposition,
                      DWORD flagsAndAttributes) override;
    BOOL ReadFile(Handle file, void* buffer, DWORD size, DWORD* read) override;
    BOOL WriteFile(Handle file, const void* buffer, DWORD size, DWORD* written) override;
    BOOL SetFilePointer(Handle file, int64_t offset) override;
    BOOL DeleteFile(const char* path) override;
    BOOL DeviceIoControl(Handle device, DWORD code, const void* in, DWORD inSize, void* out,
                         DWORD outSize, DWORD* returned) override;

    int MessageBox(const char* text, const char* caption, unsigned type) override;

    BOOL ShellOpen(const char* address) override;
    BOOL GetWebPageCommand(std::vector<std::string>* command) override;
    BOOL RunCommand(const std::vector<std::string>& argv) override;

    void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) override;
    uint64_t Rdtsc() override;
    int ProbeCpuid() override;
    int ProbeRdtsc() override;

    // Settings a run or a test adjusts.
    CServiceManager& Services() { return services; }
    // Where named mutexes live (one lock file per name). Default: the runtime directory.
    void SetLockDirectory(std::string directory) { lockDirectory = std::move(directory); }
    // A named mutex lock this process holds already; CreateMutexNamed of its name gets it.
    void ShareLock(const CNamedLock* lock) { sharedLock = lock; }
    // Entries "library!entry" that GetProcAddress reports missing.
    void RemoveEntry(const std::string& library, const std::string& entry);
    // How message boxes are shown; null means caption and text on stderr.
    using MessagePresenter = std::function<int(const char* text, const char* caption, unsigned type)>;
    void SetMessagePresenter(MessagePresenter presenter) { messagePresenter = std::move(presenter); }
    // Where the VxD loader looks for driver files (Windows 9x semantics).
    void SetDriverDirectory(std::string directory) { driverDirectory = std::move(directory); }
    // The program's own path, as GetModuleFileName reports it.
    void SetModulePath(std::string path) { modulePath = std::move(path); }

protected:
    struct MutexObject { int fd; };
    struct FileObject { int fd; std::string path; bool deleteOnClose; };
    struct DeviceObject { std::shared_ptr<CDeviceDriver> driver; std::string service; bool vxd; };
    struct ServiceObject { std::string name; };
    struct ManagerObject {};
    struct LibraryObject { std::string name; };
    using Object = std::variant<MutexObject, FileObject, DeviceObject, ServiceObject, ManagerObject, LibraryObject>;

    Handle AddObject(Object object);
    Object* FindObject(Handle handle);
    void RemoveObject(Handle handle);
    template <class T> T* Find(Handle handle) {
        Object* object = FindObject(handle);
        return object ? std::get_if<T>(object) : nullptr;
    }
    int OpenDevices(const std::string& service) const;
    Handle OpenDevice(const std::string& name, DWORD disposition, DWORD flags);
    std::string LockPath(const char* name) const;

    std::map<Handle, Object> objects;
    Handle nextHandle = 0x100;
    // The device the last I/O control went to: a program sends thousands of requests to one
    // device handle (map nodes stay put until removed, so the pointer holds until then).
    Handle lastDevice = NULL_HANDLE;
    CDeviceDriver* lastDriver = nullptr;
    CServiceManager services;
    std::set<std::string> missingEntries;
    MessagePresenter messagePresenter;
    std::string lockDirectory;
    const CNamedLock* sharedLock = nullptr;
    std::string driverDirectory;
    std::string modulePath;
    DWORD priorityClass = NORMAL_PRIORITY_CLASS;
    int threadPriority = THREAD_PRIORITY_NORMAL;
};

// The process's Linux service (what Os() starts with).
CLinuxOs& LinuxOs();
