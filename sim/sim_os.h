// The OS as the simulated board's machine shows it: its processors (CPUID, time-stamp
// counter, affinity), its clock (performance counter, Sleep), its version and the fault
// switches of the board file. Files, mutexes and message boxes stay the real ones.
#pragma once

#include "platform/linux_os.h"
#include "sim/sim_board.h"

class CSimOs : public CLinuxOs {
public:
    // driverDirectory: where the driver files lie (the program's directory).
    CSimOs(CSimBoard& board, const std::string& driverDirectory, DriverLoader loader);

    BOOL GetVersionEx(OsVersionInfo* info) override;
    void GetSystemInfo(SystemInfo* info) override;
    void GetNativeSystemInfo(SystemInfo* info) override;
    BOOL IsWow64Process(BOOL* wow64) override;
    BOOL SetProcessAffinityMask(DWORD mask) override;
    BOOL GetProcessAffinityMask(DWORD* processMask, DWORD* systemMask) override;
    int GetCurrentProcessorNumber() override;
    BOOL SetPriorityClass(DWORD priorityClass) override;

    BOOL QueryPerformanceCounter(int64_t* count) override;
    BOOL QueryPerformanceFrequency(int64_t* frequency) override;
    void Sleep(DWORD milliseconds) override;

    Handle CreateFile(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override;

    void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) override;
    uint64_t Rdtsc() override;
    int ProbeCpuid() override;
    int ProbeRdtsc() override;
    void AfterBusyLoop(uint32_t iterations) override;

    // The ACPI timer's rate, as Windows of the time reports its performance counter.
    static constexpr int64_t kCounterHz = 3579545;
    // What one instruction-level read costs on the board's clock.
    static constexpr int64_t kInstructionNs = 40;
    // One iteration of a busy loop (a multiply and two stores) on the board's processor.
    static constexpr int64_t kLoopIterationNs = 1;

private:
    DWORD SystemMask() const;
    CSimBoard& board;
    DWORD affinity;
};
