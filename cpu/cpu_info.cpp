#include "cpu/cpu_info.h"

#include "platform/os.h"

namespace {

// The ceiling of log2 n for n >= 1.
int CeilLog2(int n) {
    int shift = 0;
    while (shift < 31 && (1 << shift) < n) ++shift;
    return shift;
}

// An affinity mask is 32 processors wide.
constexpr int kMaskWidth = 32;

}  // namespace

CCpuInfo::CCpuInfo(CDriver* driver) : numLogical(0), numPhysical(0), selected(0), records(nullptr), service(driver) {
    g_cpuService = driver;
}

CCpuInfo::~CCpuInfo() {
    delete[] records;
    // The routines must not reach a service that is gone.
    if (g_cpuService == service) g_cpuService = nullptr;
}

int CCpuInfo::SetAffinity(uint32_t mask) {
    Handle kernel = Os().LoadLibrary("kernel32.dll");
    if (!kernel) return 0;
    int result = 0;
    if (Os().GetProcAddress(kernel, "SetProcessAffinityMask")) result = Os().SetProcessAffinityMask(mask);
    Os().FreeLibrary(kernel);
    return result;
}

int CCpuInfo::Detect() {
    SystemInfo info;
    Os().GetSystemInfo(&info);
    numLogical = info.numberOfProcessors < 1 ? 1 : static_cast<int>(info.numberOfProcessors);
    numPhysical = numLogical;
    delete[] records;
    records = new CpuRecord[numLogical];

    if (numLogical < 2) {
        records[0].busByApicTimer = 0;
        records[0].Identify();
        records[0].MeasureClock();
        return 1;
    }

    DWORD saved = 0, system = 0;
    if (!Os().GetProcessAffinityMask(&saved, &system) || saved == 0) saved = info.activeProcessorMask;
    for (int j = 0; j < numLogical; ++j) {
        // A mask cannot name processors past the first 32: those records stay as built
        // rather than describe another processor.
        if (j >= kMaskWidth) break;
        if (SetAffinity(1u << j)) {
            records[j].busByApicTimer = 0;
            records[j].Identify();
        }
    }
    // One measurement; the process is still pinned to the last processor identified.
    records[0].MeasureClock();
    for (int j = 1; j < numLogical; ++j) {
        records[j].busClockMhz = records[0].busClockMhz;
        records[j].multiplier = records[0].multiplier;
        records[j].clockMhz = records[0].clockMhz;
        records[j].ratedMhz = records[0].ratedMhz;
    }
    ApplyTopology();
    SetAffinity(saved);
    return 1;
}

void CCpuInfo::ApplyTopology() {
    for (int j = 0; j < numLogical; ++j) {
        CpuRecord& r = records[j];
        const int logical = r.logicalPerPackage;
        if (logical <= 1) continue;
        const int s = CeilLog2(logical);
        r.packageId = r.apicId >> s;
        const int threadsPerCore = logical / (r.coresPerPackage < 1 ? 1 : r.coresPerPackage);
        const int u = threadsPerCore >= 2 ? CeilLog2(threadsPerCore) : 0;
        r.coreId = r.apicId >> u;
        const int mask = (0xFF << u) & 0xFF;
        r.threadId = r.apicId & ~mask;
        if (r.threadId != 0) {
            r.siblingThread = 1;
            --numPhysical;
        }
    }
}
