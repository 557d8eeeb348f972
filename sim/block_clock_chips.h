// Clock chips reached by block transfers only (command 0): the direct-ratio parts 0x3283300,
// 0x3283460 and 0x3283470 (FSB = N x reference / M, loaded by a write with byte 9 bit 0 set),
// the two-bank synthesizer 0x4000115 (FSB = N x step, in force after every write) and the
// part 0x2660850, whose outputs run at their strapped clocks.
#pragma once

#include <string>

#include "sim/smbus_clock_chip.h"

// A block-only chip: every command but 0 is refused.
class CSimBlockClockChip : public CSimSmbusClockChip {
public:
    using CSimSmbusClockChip::CSimSmbusClockChip;

protected:
    Access Select(uint8_t command, int* reg) const override;
};

struct DirectRatioPart {
    const char* model;
    int nByte;
    bool nWide;          // N is the whole byte (else bits 6:0)
    uint8_t mMask;       // M = (byte 9 & mMask) >> 1
    double referenceMhz; // 0: by byte 0 bits 1:0
    int ratioKind;       // which byte and table give the AGP ratio
};

class CSimDirectRatioChip : public CSimBlockClockChip {
public:
    CSimDirectRatioChip(CSimBoard* board, const DirectRatioPart& part);
    static const DirectRatioPart* FindPart(const std::string& model);
    static constexpr int kRegisterCount = 16;

protected:
    void Written(int first, int count) override;
    void PowerOn() override;

private:
    double Reference() const;
    double Ratio() const;
    const DirectRatioPart& part;
    double fsbMhz = 0;  // from the N and M last loaded
};

class CSimTwoBankChip : public CSimBlockClockChip {
public:
    explicit CSimTwoBankChip(CSimBoard* board);
    static constexpr int kRegisterCount = 32;

protected:
    void Written(int first, int count) override;
    void PowerOn() override;

private:
    double step = 0;  // kept for the base without a step of its own
};

class CSimInitOnlyChip : public CSimBlockClockChip {
public:
    explicit CSimInitOnlyChip(CSimBoard* board);
    static constexpr int kRegisterCount = 32;
    // The set-up the program writes once: byte 8 = 15, bytes 9 to 15 all ones, byte 16 bit 0.
    bool Prepared() const;

protected:
    void Written(int, int) override {}
    void PowerOn() override;

private:
    double strappedFsbMhz;
};
