/*
 * Answers the program's OS and processor queries from the simulated board, and hands version and
 * file calls to the base class where the board does not decide the result. The constructor applies
 * some board settings once, by removing entry points and seeding a driver service; the others are
 * read at the call they affect. Counter reads and CPUID first move the board's clock, so a polling
 * loop makes progress in virtual time. The affinity mask picks the processor that CPUID and
 * time-stamp reads go to.
 */
#include "sim/sim_os.h"

#include <cstring>

CSimOs::CSimOs(CSimBoard& b, const std::string& driverDirectory, DriverLoader loader) : board(b) {
    // The board must have its processors by now: this starting mask is computed once, while
    // SystemMask follows the board at each call.
    affinity = SystemMask();
    SetDriverDirectory(driverDirectory);
    Services().SetLoader(std::move(loader));
    const SimOsSettings& os = board.os;
    if (os.driverFileMissing) Services().SetFileCheck([](const std::string&) { return false; });
    if (os.nativeInfoMissing) RemoveEntry("kernel32.dll", "GetNativeSystemInfo");
    if (os.wow64QueryMissing) RemoveEntry("kernel32.dll", "IsWow64Process");
    if (os.affinityEntryMissing) RemoveEntry("kernel32.dll", "SetProcessAffinityMask");
    // A service left by an earlier run, registered with the driver file beside the program.
    const std::string file = driverDirectory + "/" + (os.wow64 ? "pm64.sys" : "pm.sys");
    // At most one of these matches; with any other setting no service is seeded.
    if (os.service == "exists") Services().Seed("pm", file, SERVICE_STOPPED, false);
    if (os.service == "markedForDelete") Services().Seed("pm", file, SERVICE_STOPPED, true);
    if (os.service == "running") Services().Seed("pm", file, SERVICE_RUNNING, false);
}

DWORD CSimOs::SystemMask() const {
    size_t n = board.Processors().empty() ? 1 : board.Processors().size();
    // Shifting a 32-bit 1 by 32 is undefined, so 32 or more processors take the full mask. Four
    // processors give (1 << 4) - 1 = 0xF.
    return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
}

BOOL CSimOs::GetVersionEx(OsVersionInfo* info) {
    if (board.os.versionQueryFails) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE_;
    }
    if (!CLinuxOs::GetVersionEx(info)) return FALSE_;
    info->platformId = static_cast<DWORD>(board.os.platformId);
    // Platform 1 also replaces the version numbers the base class filled in, so this has to follow
    // the base call; other platforms keep the base numbers.
    if (board.os.platformId == 1) {
        info->majorVersion = 4;
        info->minorVersion = 10;
        info->buildNumber = 2222;
    }
    return TRUE_;
}

void CSimOs::GetSystemInfo(SystemInfo* info) {
    info->numberOfProcessors = board.Processors().empty() ? 1 : static_cast<DWORD>(board.Processors().size());
    info->activeProcessorMask = SystemMask();
    // The program is a 32-bit one: it sees an x86 system, whatever runs below it.
    info->processorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
}

void CSimOs::GetNativeSystemInfo(SystemInfo* info) {
    GetSystemInfo(info);
    // Only the architecture differs from GetSystemInfo, which has just stored the x86 value, so
    // the overwrite must come second.
    info->processorArchitecture = board.os.wow64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
}

BOOL CSimOs::IsWow64Process(BOOL* wow64) {
    *wow64 = board.os.wow64 ? TRUE_ : FALSE_;
    return TRUE_;
}

BOOL CSimOs::SetProcessAffinityMask(DWORD mask) {
    // An empty mask or a bit beyond the board's processors is refused and the old affinity stays.
    // With two processors the system mask is 3, so a mask of 4 fails.
    if (mask == 0 || (mask & ~SystemMask())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE_;
    }
    affinity = mask;
    return TRUE_;
}

BOOL CSimOs::GetProcessAffinityMask(DWORD* processMask, DWORD* systemMask) {
    if (processMask) *processMask = affinity;
    if (systemMask) *systemMask = SystemMask();
    return TRUE_;
}

int CSimOs::GetCurrentProcessorNumber() {
    // The scheduler keeps the thread on the lowest processor the mask allows.
    for (int i = 0; i < 32; ++i)
        if (affinity & (1u << i)) return i;
    // Reached only with an empty mask, which neither the constructor nor SetProcessAffinityMask
    // stores.
    return 0;
}

BOOL CSimOs::SetPriorityClass(DWORD value) {
    // Recorded only: the board's timing does not depend on the host's scheduling.
    priorityClass = value;
    return TRUE_;
}

BOOL CSimOs::QueryPerformanceCounter(int64_t* count) {
    // The read itself costs time, so a loop that waits on the counter ends in virtual mode too.
    // The product below needs 128 bits: nanoseconds times the rate would pass 63 bits after about
    // 43 minutes.
    board.Clock().Advance(kInstructionNs);
    *count = static_cast<int64_t>(static_cast<__int128>(board.Clock().NowNs()) * kCounterHz / 1000000000);
    return TRUE_;
}

BOOL CSimOs::QueryPerformanceFrequency(int64_t* frequency) {
    *frequency = kCounterHz;
    return TRUE_;
}

void CSimOs::Sleep(DWORD milliseconds) { board.Clock().Sleep(milliseconds); }

Handle CSimOs::CreateFile(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    // Only paths that begin with the Windows device prefix are refused; ordinary files still go to
    // the base class.
    if (board.os.deviceOpenFails && std::strncmp(path, "\\\\.\\", 4) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CLinuxOs::CreateFile(path, access, share, disposition, flags);
}

void CSimOs::Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
    board.Clock().Advance(kInstructionNs);
    CSimProcessor* cpu = board.Processor(GetCurrentProcessorNumber());
    // A null processor answers with four zeros.
    CSimProcessor::Regs r = cpu ? cpu->Cpuid(leaf, subleaf) : CSimProcessor::Regs{0, 0, 0, 0};
    std::memcpy(regs, r.data(), sizeof(uint32_t) * 4);
}

uint64_t CSimOs::Rdtsc() {
    board.Clock().Advance(kInstructionNs);
    return board.ReadTsc(GetCurrentProcessorNumber());
}

// Reports the fault switch without executing CPUID or moving the clock; a null processor counts as
// unable.
int CSimOs::ProbeCpuid() {
    CSimProcessor* cpu = board.Processor(GetCurrentProcessorNumber());
    return cpu && !cpu->cpuidFaults;
}

int CSimOs::ProbeRdtsc() {
    CSimProcessor* cpu = board.Processor(GetCurrentProcessorNumber());
    return cpu && !cpu->rdtscFaults;
}

void CSimOs::AfterBusyLoop(uint32_t iterations) {
    // 1000 iterations add 1000 ns in virtual mode. In real mode Advance ignores the call, as the
    // loop has already taken its own time.
    board.Clock().Advance(static_cast<int64_t>(iterations) * kLoopIterationNs);
}
