// The OS layer: the system services the program was designed against (Windows semantics),
// behind one replaceable object. Os() is the service in force; a test swaps in a derived one
// with COsScope to make a call fail or answer as a case needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

struct SystemInfo {
    int processorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    DWORD numberOfProcessors = 1;
    DWORD activeProcessorMask = 1;
};

// The version query's structure; size is 156 for the extended form, 148 for the basic one.
struct OsVersionInfo {
    DWORD size = 0;
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    DWORD platformId = 0;
};
constexpr DWORD kOsVersionInfoExSize = 156;
constexpr DWORD kOsVersionInfoSize = 148;

struct ServiceStatus {
    DWORD serviceType = 0;
    DWORD currentState = 0;
    DWORD win32ExitCode = 0;
};

class COs {
public:
    virtual ~COs() = default;

    // Last error of the calling thread.
    virtual DWORD GetLastError() = 0;
    virtual void SetLastError(DWORD error) = 0;

    // Named mutex: held until the handle is closed or the process ends (a crashed holder does
    // not keep it). A second creation reports ERROR_ALREADY_EXISTS through GetLastError.
    virtual Handle CreateMutexNamed(const char* name, BOOL initialOwner) = 0;
    virtual BOOL CloseHandle(Handle handle) = 0;

    // Scheduling.
    virtual DWORD GetPriorityClass() = 0;
    virtual BOOL SetPriorityClass(DWORD priorityClass) = 0;
    virtual int GetThreadPriority() = 0;
    virtual BOOL SetThreadPriority(int priority) = 0;

    // Entries looked up at run time. GetProcAddress returns null for an entry this system lacks.
    virtual Handle LoadLibrary(const char* name) = 0;
    virtual const void* GetProcAddress(Handle library, const char* entry) = 0;
    virtual BOOL FreeLibrary(Handle library) = 0;
    virtual BOOL SetProcessAffinityMask(DWORD mask) = 0;
    virtual BOOL GetProcessAffinityMask(DWORD* processMask, DWORD* systemMask) = 0;
    virtual void GetSystemInfo(SystemInfo* info) = 0;
    virtual void GetNativeSystemInfo(SystemInfo* info) = 0;
    virtual BOOL IsWow64Process(BOOL* wow64) = 0;
    virtual BOOL GetVersionEx(OsVersionInfo* info) = 0;
    // The processor the calling thread runs on (what a driver request sees).
    virtual int GetCurrentProcessorNumber() = 0;

    // Time.
    virtual BOOL QueryPerformanceCounter(int64_t* count) = 0;
    virtual BOOL QueryPerformanceFrequency(int64_t* frequency) = 0;
    virtual void Sleep(DWORD milliseconds) = 0;

    // Directories; the results are the number of characters stored, 0 on failure.
    virtual DWORD GetCurrentDirectory(DWORD size, char* buffer) = 0;
    virtual DWORD GetModuleFileName(char* buffer, DWORD size) = 0;
    virtual DWORD GetWindowsDirectory(char* buffer, DWORD size) = 0;
    virtual DWORD GetTempPath(DWORD size, char* buffer) = 0;

    // Service control manager.
    virtual Handle OpenSCManager(DWORD access) = 0;
    virtual Handle CreateService(Handle manager, const char* name, const char* displayName,
                                 DWORD access, DWORD serviceType, DWORD startType,
                                 DWORD errorControl, const char* binaryPath) = 0;
    virtual Handle OpenService(Handle manager, const char* name, DWORD access) = 0;
    virtual BOOL StartService(Handle service) = 0;
    virtual BOOL ControlService(Handle service, DWORD control, ServiceStatus* status) = 0;
    virtual BOOL DeleteService(Handle service) = 0;
    virtual BOOL CloseServiceHandle(Handle handle) = 0;

    // Files and devices. Paths of the form \\.\name open devices.
    virtual Handle CreateFile(const char* path, DWORD access, DWORD share, DWORD disposition,
                              DWORD flagsAndAttributes) = 0;
    virtual BOOL ReadFile(Handle file, void* buffer, DWORD size, DWORD* read) = 0;
    virtual BOOL WriteFile(Handle file, const void* buffer, DWORD size, DWORD* written) = 0;
    virtual BOOL SetFilePointer(Handle file, int64_t offset) = 0;
    virtual BOOL DeleteFile(const char* path) = 0;
    virtual BOOL DeviceIoControl(Handle device, DWORD code, const void* in, DWORD inSize,
                                 void* out, DWORD outSize, DWORD* returned) = 0;

    // A message box with no owner window; returns the button pressed.
    virtual int MessageBox(const char* text, const char* caption, unsigned type) = 0;

    // Opening a web page: the desktop's default browser, and the command registered for
    // web pages (an argument list; "%1" stands for the address).
    virtual BOOL ShellOpen(const char* address) = 0;
    virtual BOOL GetWebPageCommand(std::vector<std::string>* command) = 0;
    virtual BOOL RunCommand(const std::vector<std::string>& argv) = 0;

    // Processor instructions, and probes that report whether they work.
    virtual void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) = 0;
    virtual uint64_t Rdtsc() = 0;
    virtual int ProbeCpuid() = 0;
    virtual int ProbeRdtsc() = 0;
    // A busy loop of that many iterations has just run on the calling thread. The real
    // system has nothing to do; a simulated machine on a virtual clock moves it on by the
    // time the loop takes there.
    virtual void AfterBusyLoop(uint32_t iterations) {}
};

// The service in force. Never null: the process starts on the Linux implementation.
COs& Os();

// Puts another service in force for the life of the scope (tests, the simulated board).
class COsScope {
public:
    explicit COsScope(COs& os);
    ~COsScope();
    COsScope(const COsScope&) = delete;
    COsScope& operator=(const COsScope&) = delete;

private:
    COs* previous;
};
