/*
 * Works out the core-to-bus multiplier, and for several families the bus code, from model-specific
 * registers and stores them in the CpuRecord. A typical reader fetches its register with
 * ReadMsrLogged, cuts out the ratio field, maps it through a table or a formula and hands the
 * result to SetRatio. If the ratio register cannot be read, the multiplier already in the record
 * stays. The readers depend on fields filled in earlier, such as model, stepping, brandId,
 * signature and maxExtLeaf. ReadPentiumMRating also needs the brand string and, for the bus code,
 * a power state that has been initialised.
 */
#include "cpu/ratio_readers.h"

#include <cstring>

#include "cpu/cpu_record.h"
#include "cpu/cpu_tables.h"
#include "platform/os.h"

namespace {

constexpr float kLeave = -1.0f;  // a code without a ratio: the multiplier stays as it is

using RatioTable = float[16];

// Intel P6, MSR 0x2A bits 25:22.
constexpr RatioTable kP6T1 = {5.0f, 3.0f, 4.0f, 2.0f, 5.5f, 3.5f, 4.5f, 2.5f, 3.5f, 7.0f, 8.0f, 6.0f, 2.0f, 7.5f, 1.5f, 6.5f};
// Differs from kP6T1 at codes 3, 7, 8 and 12, where the low ratios give way to 5.0, 5.5, 6.0 and
// 6.5.
constexpr RatioTable kP6T2 = {5.0f, 3.0f, 4.0f, 5.0f, 5.5f, 3.5f, 4.5f, 5.5f, 6.0f, 7.0f, 8.0f, 6.0f, 6.5f, 7.5f, 1.5f, 6.5f};
constexpr RatioTable kP6T3 = {9.0f, 11.0f, 12.0f, 2.0f, 9.5f, 11.5f, 8.5f, 2.5f, 3.5f, 7.0f, 8.0f, 10.0f, 2.0f, 7.5f, 1.5f, 10.5f};
constexpr RatioTable kP6T4 = {12.0f, 3.5f, 3.5f, 4.0f, 5.5f, 3.5f, 11.5f, 3.5f, 16.0f, 7.0f, 8.0f, 6.0f, 4.0f, 7.5f, 3.5f, 6.5f};
constexpr RatioTable kP6T5 = {9.0f, 11.0f, 12.0f, 3.5f, 9.5f, 3.5f, 8.5f, 3.5f, 3.5f, 3.5f, 13.0f, 10.0f, 14.0f, 3.5f, 15.0f, 10.5f};

// VIA C3, MSR 0x2A bits 25:22.
constexpr RatioTable kViaV1 = {5.0f, kLeave, 4.0f, 10.0f, 5.5f, 3.5f, 4.5f, 11.0f, 9.0f, 7.0f, 8.0f, 6.0f, 12.0f, 7.5f, 13.0f, 6.5f};
constexpr RatioTable kViaV2 = {5.0f, 3.0f, 4.0f, 10.0f, 5.5f, 3.5f, 4.5f, 9.5f, 9.0f, 7.0f, 8.0f, 6.0f, 12.0f, 7.5f, 8.5f, 6.5f};
constexpr RatioTable kViaV3 = {9.0f, 11.0f, 12.0f, kLeave, 13.5f, 11.5f, 12.5f, 10.5f, 13.0f, 15.0f, 16.0f, 14.0f, kLeave, 15.5f, kLeave, 14.5f};

// AMD K7, MSR 0xC0010015 bits 27:24 with bit 19 (h); mobile parts by FIDVID_STATUS bits 4:0.
constexpr RatioTable kK7DesktopLow = {11.0f, 11.5f, 12.0f, 12.5f, 5.0f, 5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f};
constexpr RatioTable kK7DesktopHigh = {25.0f, 19.0f, 26.0f, 20.0f, 13.0f, 13.5f, 14.0f, 21.0f, 15.0f, 22.0f, 16.0f, 16.5f, 17.0f, 18.0f, 23.0f, 24.5f};
// Indexed by five bits, hence 32 entries. The first half equals kK7DesktopLow, but the second
// differs from kK7DesktopHigh at positions 0, 2 and 15, so the two tables cannot be shared.
constexpr float kK7Mobile[32] = {
    11.0f, 11.5f, 12.0f, 12.5f, 5.0f, 5.5f, 6.0f, 6.5f, 7.0f, 7.5f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f, 10.5f,
    3.0f, 19.0f, 4.0f, 20.0f, 13.0f, 13.5f, 14.0f, 21.0f, 15.0f, 22.0f, 16.0f, 16.5f, 17.0f, 18.0f, 23.0f, 24.0f};

// AMD K6-2+/K6-III+, MSR 0xC0000087 bits 2:0.
constexpr float kK6Ratios[8] = {4.5f, 5.0f, 4.0f, 5.5f, 2.5f, 3.0f, 6.0f, 3.5f};

// Bus codes (hundredths of MHz) of the P6 ratio register's bits 19:18.
constexpr int kP6BusCodes[4] = {6667, 13334, 10000, -1};
// Pentium 4 MSR 0x2C bits 17:16, before and after the models that run a 266 MHz bus.
constexpr int kP4BusCodes[4] = {10000, 13334, 20000, 16667};
constexpr int kP4LateBusCodes[4] = {26667, 13334, 20000, 16667};

// Zero and negative values are dropped here, which is what makes kLeave, an empty ratio field and
// the -1 of FidToMultiplier harmless to the stored multiplier.
void SetRatio(CpuRecord& r, float ratio) {
    if (ratio > 0) r.multiplier = ratio;
}

// The bits-19:18 rule of the VIA readers.
void ViaBusCode(CpuRecord& r, uint32_t low) {
    uint32_t code = Bits(low, 19, 18);
    if (code == 1) r.busCode = 13334;
    if (code == 2) r.busCode = 10000;
}

// Bit 27 chooses between the two tables; a caller whose part has one table passes it twice. With
// kViaV2 and kViaV3, code 4 means 5.5 when the bit is clear and 13.5 when it is set.
void ReadViaRatio(CpuRecord& r, const RatioTable& clear, const RatioTable& set) {
    CMsr msr;
    if (!r.ReadMsrLogged(0x2A, &msr)) return;
    ViaBusCode(r, msr.low);
    const RatioTable& table = (msr.low & (1u << 27)) ? set : clear;
    SetRatio(r, table[Bits(msr.low, 25, 22)]);
}

}  // namespace

void ReadP6Ratio(CpuRecord& r) {
    CMsr msr;
    if (!r.ReadMsrLogged(0x2A, &msr)) return;
    uint32_t k = Bits(msr.low, 19, 18);
    // For these two brands a bus field of 0 is taken as 2, giving 10000 where the table would give
    // 6667. This must come before the lookup below.
    if ((r.brandId == 2 || r.brandId == 3) && k == 0) k = 2;
    if (kP6BusCodes[k] > 0) r.busCode = kP6BusCodes[k];

    const uint32_t code = Bits(msr.low, 25, 22);
    const bool extended = msr.low & (1u << 27);
    const RatioTable* table = nullptr;
    switch (r.model) {
        case 9:
        case 13:
            // These models hold the multiplier itself in a field one bit wider, so no table is
            // used.
            SetRatio(r, static_cast<float>(Bits(msr.low, 26, 22)));
            return;
        case 0: case 1: case 2: case 3:
            table = &kP6T1;
            break;
        case 4: case 5: case 6: case 7:
            table = &kP6T2;
            break;
        case 8:
            // Steppings 0 and 1 ignore bit 27. From stepping 2 on, code 0 means 5.0 with the bit
            // clear and 9.0 with it set.
            table = r.stepping <= 1 ? &kP6T2 : (extended ? &kP6T3 : &kP6T1);
            break;
        case 10:
            table = extended ? &kP6T3 : &kP6T1;
            break;
        case 11:
        case 12:
            table = extended ? &kP6T5 : &kP6T4;
            break;
        default:
            // An unknown model keeps its multiplier, though the bus code above may already have
            // been stored.
            return;
    }
    SetRatio(r, (*table)[code]);
}

void ReadPentiumMRating(CpuRecord& r) {
    if (!r.brandString[0]) return;
    int mhz = -1;
    for (const RatingText& text : PentiumMRatingTexts()) {
        if (std::strstr(r.brandString, text.text)) {
            mhz = text.mhz;
            break;
        }
    }
    if (mhz < 0) return;
    r.ratedMhz = mhz;
    // The rated clock is kept even without a power state; the test for a positive maxFid also
    // guards the division below.
    if (!r.powerState || r.powerState->maxFid <= 0) return;
    r.maxMultiplier = static_cast<float>(r.powerState->maxFid);
    // Whole-number division absorbs the cut-off clocks: 1733 / 13 and 1600 / 12 both give 133 and
    // so 13334, while 1600 / 16 gives 100 and so 10000.
    switch (mhz / r.powerState->maxFid) {
        case 100: r.busCode = 10000; break;
        case 133: r.busCode = 13334; break;
        case 166: r.busCode = 16667; break;
        case 200: r.busCode = 20000; break;
        default: break;
    }
}

void ReadP4Ratio(CpuRecord& r) {
    CMsr msr;
    if (r.signature <= 0xF1F) {
        if (r.ReadMsrLogged(0x2A, &msr)) {
            uint32_t m = Bits(msr.low, 11, 8);
            // Field values 0 to 7 stand for 16 to 23 and higher values for themselves: 2 gives 18,
            // 14 gives 14.
            r.multiplier = static_cast<float>(m <= 7 ? 16 + m : m);
        }
        r.busCode = 10000;
        return;
    }
    if (r.ReadMsrLogged(0x2C, &msr)) {
        // A ratio field of zero is no ratio: the firmware's value is better than none.
        SetRatio(r, static_cast<float>(Bits(msr.low, 31, 24)));
        if (Bits(msr.low, 7, 0)) r.maxMultiplier = static_cast<float>(Bits(msr.low, 7, 0));
        // The tables differ in entry 0 alone: bus field 0 is 10000 for signature 0xF29 and 26667
        // for 0xF41.
        const int* codes = r.signature <= 0xF3F ? kP4BusCodes : kP4LateBusCodes;
        r.busCode = codes[Bits(msr.low, 17, 16)];
    }
    // Read for the log; the result is not used.
    r.ReadMsrLogged(0x2A);
}

void ReadK6Ratio(CpuRecord& r) {
    CMsr msr;
    if (!r.ReadMsrLogged(0xC0000087u, &msr)) return;
    // With bit 3 set the low bits are not taken as a ratio, and the multiplier stays.
    if (msr.low & 0x8) return;
    SetRatio(r, kK6Ratios[msr.low & 7]);
}

void ReadK7Ratio(CpuRecord& r) {
    CMsr msr;
    bool frequencyControl = false;
    // The leaf is queried just when the processor reports it, since CPUID answers for leaves
    // beyond its maximum cannot be relied on.
    if (r.maxExtLeaf > 0x80000006u) {
        uint32_t regs[4];
        Os().Cpuid(0x80000007u, 0, regs);
        frequencyControl = regs[3] & 0x2;
    }
    if (frequencyControl) {
        r.mobile = 1;
        r.powerTechnology = 3;
        if (r.ReadMsrLogged(0xC0010042u, &msr)) SetRatio(r, kK7Mobile[Bits(msr.low, 4, 0)]);
        r.ReadMsrLogged(0xC0010015u);
    } else if (r.ReadMsrLogged(0xC0010015u, &msr)) {
        uint32_t f = Bits(msr.low, 27, 24);
        bool h = msr.low & (1u << 19);
        float ratio = h ? kK7DesktopHigh[f] : kK7DesktopLow[f];
        // Model 4 departs from kK7DesktopLow at two codes: 3 means 13.0 and not 12.5, 4 means 14.0
        // and not 5.0.
        if (!h && r.extModel == 4 && f == 3) ratio = 13.0f;
        if (!h && r.extModel == 4 && f == 4) ratio = 14.0f;
        SetRatio(r, ratio);
    }
    if (r.extModel >= 6) {
        r.ReadMsrLogged(0xC001001Bu);
        r.ReadMsrLogged(0xC001001Eu);
    }
}

void ReadK8Ratio(CpuRecord& r) {
    if (!r.powerState) r.powerState = std::make_unique<CPowerStateK8>();
    CPowerState& state = *r.powerState;
    if (r.maxExtLeaf >= 0x80000007u) {
        uint32_t regs[4];
        Os().Cpuid(0x80000007u, 0, regs);
        if (regs[3] & 0x2) state.fidControl = 1;
        if (regs[3] & 0x4) state.vidControl = 1;
    }
    if (state.fidControl || state.vidControl) {
        state.Init();
        r.ReadMsrLogged(CPowerStateK8::kControl);
        r.ReadMsrLogged(CPowerStateK8::kStatus);
    } else {
        CMsr msr;
        // Without frequency or voltage control Init is not run, so the start code has to come from
        // this register.
        if (r.ReadMsrLogged(0xC0010015u, &msr)) state.startFid = static_cast<int>(Bits(msr.low, 29, 24));
    }
    // The hardware configuration register goes into the log whatever it answers.
    if (r.msrLogCount < kMsrLogSize) {
        CMsr hwcr(0xC0010015u);
        hwcr.Read();
        r.LogMsr(hwcr);
    }
    // If Init failed, currentFid is still -1 on a new power state, FidToMultiplier returns -1 and
    // the multiplier stays.
    SetRatio(r, state.FidToMultiplier(state.fidControl ? state.currentFid : state.startFid));
}

void ReadWinChipC2Ratio(CpuRecord& r) {
    static constexpr float kRatios[4] = {2.0f, 3.0f, 4.0f, 5.0f};
    CMsr msr;
    if (r.ReadMsrLogged(0x10A, &msr)) SetRatio(r, kRatios[msr.low & 3]);
}

void ReadWinChip3Ratio(CpuRecord& r) {
    CMsr features, clock;
    // Both registers are needed: the first decides how the code in the second is read.
    if (!r.ReadMsrLogged(0x10A, &features) || !r.ReadMsrLogged(0x147, &clock)) return;
    const uint32_t code = Bits(clock.low, 26, 23);
    if (features.low & 3) {
        if (code == 5) SetRatio(r, 2.33f);
        if (code == 6) SetRatio(r, 2.66f);
        if (code == 8) SetRatio(r, 3.33f);
    } else if (code >= 2 && code <= 7) {
        // Codes run in half steps from 2 for 2.0 to 7 for 4.5; others change nothing.
        SetRatio(r, 2.0f + 0.5f * static_cast<float>(code - 2));
    }
}

void ReadC3Ratio(CpuRecord& r) { ReadViaRatio(r, kViaV1, kViaV1); }
void ReadEzraRatio(CpuRecord& r) { ReadViaRatio(r, kViaV2, kViaV2); }
void ReadNehemiahRatio(CpuRecord& r) { ReadViaRatio(r, kViaV2, kViaV3); }
