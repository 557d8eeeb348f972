// CCpuInfo: the logical processors, their identification (each while the process is pinned
// to it) and the one clock measurement whose results every record shares.
#pragma once

#include <cstdint>

#include "cpu/cpu_record.h"
#include "hw/driver.h"

class CCpuInfo {
public:
    explicit CCpuInfo(CDriver* service);
    virtual ~CCpuInfo();
    CCpuInfo(const CCpuInfo&) = delete;
    CCpuInfo& operator=(const CCpuInfo&) = delete;

    int Detect();
    // Pins the process to the processors of mask; 0 when the system cannot.
    int SetAffinity(uint32_t mask);

    int numLogical;
    int numPhysical;
    int selected;
    CpuRecord* records;

private:
    void ApplyTopology();
    CDriver* service;
};
