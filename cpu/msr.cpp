/*
 * Reads and writes model-specific registers through g_cpuService, which must be set first; without
 * it, or with an unset index, both calls return 0.
 */
#include "cpu/msr.h"

#include "hw/driver.h"

CDriver* g_cpuService = nullptr;

int CMsr::Read() {
    if (index == kMsrUnset) return 0;
    high = 0xFFFFFFFFu;
    low = 0xFFFFFFFFu;
    if (!g_cpuService) return 0;
    uint32_t h = 0xFFFFFFFFu, l = 0xFFFFFFFFu;
    int ok = g_cpuService->ReadMsr(index, &h, &l);
    if (!ok) return 0;
    high = h;
    low = l;
    // All ones in both halves counts as a failed read, even when the service reports success.
    return !(high == 0xFFFFFFFFu && low == 0xFFFFFFFFu);
}

int CMsr::Write(uint32_t h, uint32_t l) {
    if (index == kMsrUnset || !g_cpuService) return 0;
    return g_cpuService->WriteMsr(index, h, l);
}
