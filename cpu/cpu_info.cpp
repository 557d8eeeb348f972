#include "cpu/cpu_info.h"

#include "platform/os.h"

namespace {
CDriver* g_cpuService = nullptr;
}

CpuRecord::CpuRecord() : clockMhz(-1.0f), multiplier(-1.0f), maxMultiplier(-1.0f), busClockMhz(-1.0f), ratedMhz(-1), busCode(-1) {}
CpuRecord::~CpuRecord() = default;
int CpuRecord::Identify() { return 1; }
void CpuRecord::MeasureClock() {}
void CpuRecord::UpdateRatedClock() {}

CCpuInfo::CCpuInfo(CDriver* service) : numLogical(0), numPhysical(0), selected(0), records(nullptr) { g_cpuService = service; }

CCpuInfo::~CCpuInfo() { delete[] records; }

int CCpuInfo::Detect() {
    SystemInfo info;
    Os().GetSystemInfo(&info);
    delete[] records;
    numLogical = static_cast<int>(info.numberOfProcessors);
    numPhysical = numLogical;
    records = new CpuRecord[numLogical];
    return 1;
}

int CCpuInfo::SetAffinity(uint32_t mask) {
    Handle kernel = Os().LoadLibrary("kernel32.dll");
    if (!kernel) return 0;
    int result = 0;
    if (Os().GetProcAddress(kernel, "SetProcessAffinityMask")) result = Os().SetProcessAffinityMask(mask);
    Os().FreeLibrary(kernel);
    return result;
}
