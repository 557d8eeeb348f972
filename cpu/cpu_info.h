// CCpuInfo: the logical processors, one clock measurement, and their identification.
#pragma once

#include <cstdint>

#include "hw/driver.h"

class CpuRecord {
public:
    CpuRecord();
    virtual ~CpuRecord();

    int Identify();
    void MeasureClock();
    void UpdateRatedClock();

    float clockMhz;
    float multiplier;
    float maxMultiplier;
    float busClockMhz;
    int ratedMhz;
    int busCode;
};

class CCpuInfo {
public:
    explicit CCpuInfo(CDriver* service);
    virtual ~CCpuInfo();

    int Detect();
    int SetAffinity(uint32_t mask);

    int numLogical;
    int numPhysical;
    int selected;
    CpuRecord* records;
};
