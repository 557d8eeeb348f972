// CpuRecord: what the program knows of one logical processor: CPUID identification, the
// measured clock, the core-to-bus multiplier and the bus clock derived from them.
#pragma once

#include <cstdint>
#include <memory>

#include "cpu/cache_info.h"
#include "cpu/msr.h"
#include "cpu/power_state.h"

constexpr int kMsrLogSize = 16;

// The four registers one CPUID leaf (and sub-leaf) returns, through the OS layer.
struct CpuidRegs {
    uint32_t eax, ebx, ecx, edx;
};
CpuidRegs CpuidLeaf(uint32_t leaf, uint32_t subleaf = 0);

class CpuRecord {
public:
    CpuRecord();
    virtual ~CpuRecord();
    CpuRecord(const CpuRecord&) = delete;
    CpuRecord& operator=(const CpuRecord&) = delete;

    // Identifies the processor the calling thread runs on; 0 when it has no CPUID.
    int Identify();
    // One clock measurement: sets clockMhz and busClockMhz, then the rated clock.
    void MeasureClock();
    // ratedMhz from the bus code and the (highest) multiplier.
    void UpdateRatedClock();

    // Reads register index into msr (which may be null) and appends it to the register log
    // when it was read and the log has room. Returns the read result.
    int ReadMsrLogged(uint32_t index, CMsr* msr = nullptr);
    // Appends an entry as read, whatever the result (the log keeps what the part answered).
    void LogMsr(const CMsr& msr);

    char vendorId[64];
    char name[64];
    char brandString[64];
    char codeName[64];
    int platformId;
    char package[64];
    float processMicrons;
    char steppingName[16];
    int maxStdLeaf;
    uint32_t maxExtLeaf;
    uint32_t stdEbx, stdEcx, stdEdx;
    uint32_t extEbx, extEdx;
    int cpuClass;
    int signature;
    int family, model, stepping;
    int cpuType;
    int extFamily, extModel;
    int brandId;
    int apicId;
    int hyperThreading;
    int siblingThread;
    int logicalPerPackage;
    int packageId, coreId, threadId;
    int coresPerPackage;
    float clockMhz;
    float multiplier;
    float maxMultiplier;
    float busClockMhz;
    int busPumping;
    int ratedMhz;
    int busCode;
    int rating;
    int hasMmx, hasMmxExt, has3dNow, has3dNowExt, hasSse, hasSse2, hasSse3, hasLongMode;
    int hasNx;
    std::unique_ptr<CacheL1Info> l1Cache;
    std::unique_ptr<CacheL2Info> l2Cache;
    std::unique_ptr<CacheL3Info> l3Cache;
    int microcodeRevision;
    int mobile;
    int powerTechnology;  // 0 none, 1 SpeedStep, 2 Enhanced SpeedStep, 3 PowerNow!
    int server;
    std::unique_ptr<CPowerState> powerState;
    std::unique_ptr<CMsr[]> msrLog;
    int msrLogCount;
    int busByApicTimer;
    int cpuidSupported;
};

// Bounded copy into one of the record's text fields.
template <size_t N> void SetText(char (&field)[N], const char* text);
void SetTextN(char* field, size_t size, const char* text);
template <size_t N> void SetText(char (&field)[N], const char* text) { SetTextN(field, N, text); }
// Appends text, cut to the field.
void AppendTextN(char* field, size_t size, const char* text);
template <size_t N> void AppendText(char (&field)[N], const char* text) { AppendTextN(field, N, text); }

// The 48-byte brand string of CPUID leaves 0x80000002 to 0x80000004 into brandString;
// skipBlanks drops leading blanks (a string of blanks only is kept whole).
void ReadBrandString(CpuRecord& r, bool skipBlanks);
