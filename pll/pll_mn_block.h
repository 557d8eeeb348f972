// CPllMnBlock: what the ICS M / N block chips have in common. The VCO runs at
// 14.31818 MHz x (N + 8) / (M + 2); the clocks are the VCO over output dividers. One block read
// (raising a short byte count once), one block write of the whole image. Each chip class is a
// row of MnBlockSpec (where M and N sit, the search limits, the dividers of its outputs) and
// overrides only what its decoding or writing does differently.
#pragma once

#include "pll/pll.h"

// The 4-bit divider codes: divider = base[code & 3] << (code >> 2); the tables differ in base.
enum class DividerTable { None, D, D11, D15, D4, D4x15, D9 };
int DividerFromCode(DividerTable table, int code);  // -1 outside 0 to 15 (or for None)
int CodeFromDivider(DividerTable table, int divider);  // -1 for a divider the table lacks

// Where M and N sit in bytes 11 and 12 (or another pair of bytes for a second VCO).
enum class MnLayout {
    A,        // M byte 11 bits 6:0; N = byte 12 + 256 x byte 11 bit 7
    B,        // M byte 11 bits 5:0; N = byte 12 + 256 x byte 11 bit 7 + 512 x byte 11 bit 6
    Doubled,  // M byte 11 bits 6:0; N = 2 x byte 12 + byte 11 bit 7
};

// An output divider read from a nibble of the image.
struct DividerField {
    DividerTable table;
    int byte;
    int shift;  // 0: bits 3:0, 4: bits 7:4
};
constexpr DividerField kNoDivider{DividerTable::None, 0, 0};

// Bits that switch AGP and PCI to fixed clocks: when bit `bit` of `byte` equals fixedWhen, the
// clocks are agp[s] and pci[s], s being bit selectBit of the same byte (0 without one).
struct FixedClocks {
    int byte;  // -1: the chip has no fixed mode
    int bit;
    int fixedWhen;
    int selectBit;  // -1: one pair of clocks
    float agp[2];
    float pci[2];
};
constexpr FixedClocks kNeverFixed{-1, 0, 0, -1, {0, 0}, {0, 0}};

struct MnBlockSpec {
    int fullCount;     // the block length the chip must return (K)
    int countByte;     // the byte-count register, raised to fullCount on a short read
    int decodedBytes;  // bytes the decoding reads (a shorter image is refused)
    MnLayout layout;
    int firstM;        // the search starts at this M ...
    int maxN;          // ... and lowers M until N fits under this
    float fsbMin, fsbMax;
    float agpMin, agpMax;  // 0 where the chip reports no AGP range
    bool setsControlBit;   // a write sets byte 10 bit 7 when it was read as 0
    DividerField fsb, aux, agp, pci;  // kNoDivider: no such output (PCI: AGP / 2)
    FixedClocks fixed;
};

constexpr double kMnReferenceMhz = 14.31818;

// The VCO of an M and an N.
double MnVcoMhz(int m, int n);

// The M / N search of a PLL over referenceMhz: M from firstM down while N for targetMhz
// exceeds maxN; N rounded. False when M runs out below 0 or N would be negative (m and n
// untouched).
bool FindPllSetting(double targetMhz, double referenceMhz, int firstM, int maxN, int* m, int* n);
// The same for the main VCO (14.31818 MHz).
bool FindMnSetting(double targetMhz, int firstM, int maxN, int* m, int* n);

// M and N of a layout from a pair of bytes, and back.
void DecodeMn(MnLayout layout, uint8_t mByte, uint8_t nByte, int* m, int* n);
void EncodeMn(MnLayout layout, int m, int n, uint8_t* mByte, uint8_t* nByte);

class CPllMnBlock : public CPll {
public:
    explicit CPllMnBlock(const MnBlockSpec& spec);

    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetAgpDivider() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetAgpMin() override;
    float GetAgpMax() override;
    int SetFsb(float mhz) override;

    // Fields and clocks from the image in regs, as a read leaves it.
    void Decode();

    const MnBlockSpec& spec;

    int controlBit;
    int vcoM;
    int vcoN;
    float vcoMhz;
    int cpuDivider;
    int auxDivider;
    int agpDivider;
    int pciDivider;
    int agpFixed;  // 1 while the fixed-clock bits hold AGP and PCI
    float fsbMin;
    float fsbMax;
    float agpMin;
    float agpMax;

protected:
    // The block read with the byte-count repair; 0 when nothing usable came.
    int ReadWithRepair();
    // Control bit, M, N and the VCO, then the dividers, from the image just read.
    virtual void DecodeRegisters();
    // The dividers (and modes) from the image just read.
    virtual void DecodeDividers();
    // The clocks from the VCO and the stored dividers (after a read and after a setter).
    virtual void UpdateClocks();
    // The pending settings into the image.
    virtual void EncodeRegisters();
    // Output of a divider; -1 for a divider that is none.
    float Divided(float vco, int divider) const;
};
