/*
 * Builds the description of one processor in two steps: identification through CPUID, then a clock
 * measurement. Identify collects the vendor-independent facts first, because the vendor routine it
 * then calls through the table works from them and may replace them. MeasureClock comes second,
 * since it needs the multiplier and bus code that identification may supply. The text helpers and
 * the register log are bounded, so overlong input is cut or dropped.
 */
#include "cpu/cpu_record.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "cpu/clock_measure.h"
#include "cpu/cpu_tables.h"
#include "platform/os.h"

// A value of -1 marks a number as not yet known, which later tests such as "multiplier > 0" rely
// on. The per-package counts start at 1, meaning a single processor. powerState is left null.
CpuRecord::CpuRecord()
    : platformId(-1),
      processMicrons(-1.0f),
      maxStdLeaf(0),
      maxExtLeaf(0),
      stdEbx(0), stdEcx(0), stdEdx(0),
      extEbx(0), extEdx(0),
      cpuClass(-1),
      signature(0),
      family(0), model(0), stepping(0),
      cpuType(0),
      extFamily(-1), extModel(-1),
      brandId(-1),
      apicId(-1),
      hyperThreading(0),
      siblingThread(0),
      logicalPerPackage(1),
      packageId(-1), coreId(-1), threadId(-1),
      coresPerPackage(1),
      clockMhz(-1.0f),
      multiplier(-1.0f),
      maxMultiplier(-1.0f),
      busClockMhz(-1.0f),
      busPumping(-1),
      ratedMhz(-1),
      busCode(-1),
      rating(-1),
      hasMmx(0), hasMmxExt(0), has3dNow(0), has3dNowExt(0), hasSse(0), hasSse2(0), hasSse3(0), hasLongMode(0),
      hasNx(0),
      l1Cache(std::make_unique<CacheL1Info>()),
      l2Cache(std::make_unique<CacheL2Info>()),
      l3Cache(std::make_unique<CacheL3Info>()),
      microcodeRevision(-1),
      mobile(0),
      powerTechnology(0),
      server(0),
      msrLog(std::make_unique<CMsr[]>(kMsrLogSize)),
      msrLogCount(0),
      busByApicTimer(0),
      cpuidSupported(0) {
    vendorId[0] = name[0] = brandString[0] = codeName[0] = package[0] = steppingName[0] = 0;
}

CpuRecord::~CpuRecord() = default;

void SetTextN(char* field, size_t size, const char* text) {
    if (!size) return;
    // The text goes through "%s", so a percent sign in it is harmless. A null text gives an empty
    // field, and the result is always terminated.
    std::snprintf(field, size, "%s", text ? text : "");
}

void AppendTextN(char* field, size_t size, const char* text) {
    size_t used = std::strlen(field);
    // A 64-byte field that already holds 63 characters has room only for its terminator, so
    // nothing is added.
    if (used + 1 >= size) return;
    std::snprintf(field + used, size - used, "%s", text ? text : "");
}

void CpuRecord::LogMsr(const CMsr& msr) {
    // Once full, the log keeps its earliest entries and ignores new ones.
    if (msrLogCount >= kMsrLogSize) return;
    CMsr& entry = msrLog[msrLogCount++];
    entry.index = msr.index;
    entry.high = msr.high;
    entry.low = msr.low;
}

int CpuRecord::ReadMsrLogged(uint32_t index, CMsr* msr) {
    CMsr local;
    // A caller that wants only the log entry passes null, and the read then goes to a local.
    CMsr& target = msr ? *msr : local;
    target.index = index;
    int ok = target.Read();
    if (ok) LogMsr(target);
    return ok;
}

CpuidRegs CpuidLeaf(uint32_t leaf, uint32_t subleaf) {
    uint32_t r[4] = {};
    Os().Cpuid(leaf, subleaf, r);
    return {r[0], r[1], r[2], r[3]};
}

namespace {

int Bit(uint32_t value, int bit) { return static_cast<int>((value >> bit) & 1); }

}  // namespace

void ReadBrandString(CpuRecord& r, bool skipBlanks) {
    char text[49];
    for (uint32_t i = 0; i < 3; ++i) {
        CpuidRegs leaf = CpuidLeaf(0x80000002u + i);
        // Each leaf gives 16 characters in the order EAX, EBX, ECX, EDX; leaf 0x80000003 fills
        // text[16] to text[31].
        std::memcpy(text + 16 * i, &leaf.eax, 4);
        std::memcpy(text + 16 * i + 4, &leaf.ebx, 4);
        std::memcpy(text + 16 * i + 8, &leaf.ecx, 4);
        std::memcpy(text + 16 * i + 12, &leaf.edx, 4);
    }
    // The 48 bytes may all be used, so the terminator is added here; it also stops the blank
    // skipping below.
    text[48] = 0;
    const char* start = text;
    if (skipBlanks) {
        while (*start == ' ') ++start;
        if (!*start) start = text;
    }
    SetText(r.brandString, start);
}

int CpuRecord::Identify() {
    // Restarts the log, so that a repeated call does not mix old and new entries.
    msrLogCount = 0;
    cpuidSupported = CpuidProbe();
    if (!cpuidSupported) return 0;

    CpuidRegs leaf0 = CpuidLeaf(0);
    maxStdLeaf = static_cast<int>(leaf0.eax);
    // The vendor text is spread over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel".
    std::memcpy(vendorId, &leaf0.ebx, 4);
    std::memcpy(vendorId + 4, &leaf0.edx, 4);
    std::memcpy(vendorId + 8, &leaf0.ecx, 4);
    vendorId[12] = 0;

    const bool standard = maxStdLeaf >= 1;
    if (standard) {
        CpuidRegs leaf1 = CpuidLeaf(1);
        // An EAX of 0x673 gives signature 0x673, family 6, model 7 and stepping 3.
        signature = static_cast<int>(leaf1.eax & 0xFFF);
        family = static_cast<int>(Bits(leaf1.eax, 11, 8));
        model = static_cast<int>(Bits(leaf1.eax, 7, 4));
        stepping = static_cast<int>(Bits(leaf1.eax, 3, 0));
        stdEbx = leaf1.ebx;
        stdEcx = leaf1.ecx;
        stdEdx = leaf1.edx;
    }
    maxExtLeaf = CpuidLeaf(0x80000000u).eax;
    const bool extended = maxExtLeaf >= 0x80000001u;
    if (extended) {
        CpuidRegs ext = CpuidLeaf(0x80000001u);
        extEbx = ext.ebx;
        extEdx = ext.edx;
        hasNx = Bit(ext.edx, 20);
    }

    // A missing leaf counts as zero here, so its feature flags are cleared and keep nothing from
    // an earlier call.
    const uint32_t edx1 = standard ? CpuidLeaf(1).edx : 0;
    const uint32_t ecx1 = standard ? CpuidLeaf(1).ecx : 0;
    const uint32_t edxExt = extended ? CpuidLeaf(0x80000001u).edx : 0;
    hasMmx = Bit(edx1, 23);
    hasMmxExt = Bit(edxExt, 22);
    has3dNow = Bit(edxExt, 31);
    has3dNowExt = Bit(edxExt, 30);
    hasSse = Bit(edx1, 25);
    hasSse2 = Bit(edx1, 26);
    hasSse3 = Bit(ecx1, 0);
    hasLongMode = Bit(edxExt, 29);

    // Runs after the fields above are filled, because vendor routines read them. The table name
    // goes in first so that a routine can replace it, and a negative class in the table leaves
    // cpuClass alone.
    if (const CpuVendor* vendor = FindVendor(vendorId)) {
        SetText(name, vendor->name);
        if (vendor->cpuClass >= 0) cpuClass = vendor->cpuClass;
        if (vendor->identify) vendor->identify(*this);
    } else {
        SetText(name, vendorId);
        AppendText(name, " Processor");
    }
    if (powerState) powerState->Refresh();
    return 1;
}

// Works in one of two directions: from the bus clock up to the core clock, or from the core clock
// down to the bus clock. A missing multiplier leaves the derived side unset.
void CpuRecord::MeasureClock() {
    UpdatePerformanceFrequency();
    if (busByApicTimer == 1) {
        busClockMhz = MeasureBusByApicTimer();
        // Without a ratio the bus clock says nothing about the core: time the core instead.
        if (busClockMhz > 0 && multiplier > 0) clockMhz = busClockMhz * multiplier;
        else if (TimeStampProbe()) clockMhz = MeasureClockByPerfCounter();
    } else {
        if (TimeStampProbe()) {
            clockMhz = MeasureClockByPit();
            // The negated test also catches a result that is not a number, and tries the second
            // timer.
            if (!(clockMhz > 0)) clockMhz = MeasureClockByPerfCounter();
        }
        // A core at 1000 MHz with a multiplier of 7.5 gives a bus clock of about 133.3.
        if (clockMhz > 0 && multiplier > 0) busClockMhz = clockMhz / multiplier;
    }
    UpdateRatedClock();
}

void CpuRecord::UpdateRatedClock() {
    if (busCode == -1) return;
    // Slightly above 0.01 so that 13334 gives 133.34.
    const float bus = static_cast<float>(busCode) * std::bit_cast<float>(0x3C23D776u);
    // The highest multiplier wins over the current one, which may be lower. The cast drops the
    // fraction: bus code 13334 with 7.5 gives about 1000.06, stored as 1000. With neither
    // multiplier known, ratedMhz stays as it was.
    if (maxMultiplier > 0) ratedMhz = static_cast<int>(bus * maxMultiplier);
    else if (multiplier > 0) ratedMhz = static_cast<int>(bus * multiplier);
}
