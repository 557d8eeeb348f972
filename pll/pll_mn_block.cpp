#include "pll/pll_mn_block.h"

#include <algorithm>
#include <cmath>

namespace {

// Divider bases by code & 3, one row a table (None has no dividers).
constexpr int kMnDividerBase[][4] = {
    {0, 0, 0, 0},   // None
    {2, 3, 5, 7},   // D
    {2, 3, 5, 11},  // D11
    {2, 3, 5, 15},  // D15
    {4, 3, 5, 7},   // D4
    {4, 3, 5, 15},  // D4x15
    {4, 3, 5, 9},   // D9
};

// Where M and N sit, by layout (MnLayout order): the M bits of the M byte, how far the N byte
// is shifted into N, and the bits of the M byte that carry a bit of N.
struct MnBits {
    int mMask;
    int nByteShift;
    struct {
        int mBit, nBit;
    } carried[2];
    int carriedCount;
};
constexpr MnBits kMnBits[] = {
    {0x7F, 0, {{7, 8}}, 1},          // A
    {0x3F, 0, {{7, 8}, {6, 9}}, 2},  // B
    {0x7F, 1, {{7, 0}}, 1},          // Doubled
};

constexpr int kMnControlByte = 10;  // bit 7: the M / N registers are in force
constexpr int kMnVcoMByte = 11;
constexpr int kMnVcoNByte = 12;
constexpr unsigned kMnRereadWaitMs = 200;

}  // namespace

int DividerFromCode(DividerTable table, int code) {
    if (table == DividerTable::None || code < 0 || code > 15) return -1;
    return kMnDividerBase[static_cast<int>(table)][code & 3] << (code >> 2);
}

int CodeFromDivider(DividerTable table, int divider) {
    for (int code = 0; code < 16; ++code)
        if (DividerFromCode(table, code) == divider) return code;
    return -1;
}

double MnVcoMhz(int m, int n) { return (n + 8) * kMnReferenceMhz / (m + 2); }

bool FindPllSetting(double targetMhz, double referenceMhz, int firstM, int maxN, int* m, int* n) {
    if (!(targetMhz > 0) || std::isinf(targetMhz) || !(referenceMhz > 0)) return false;
    int tryM = firstM;
    double tryN = targetMhz * (tryM + 2) / referenceMhz - 8;
    while (tryN > maxN) {
        if (--tryM < 0) return false;
        tryN = targetMhz * (tryM + 2) / referenceMhz - 8;
    }
    if (tryN + 0.5 < 0) return false;  // slower than N 0 gives even at the largest M
    *m = tryM;
    *n = static_cast<int>(tryN + 0.5);
    return true;
}

bool FindMnSetting(double targetMhz, int firstM, int maxN, int* m, int* n) {
    return FindPllSetting(targetMhz, kMnReferenceMhz, firstM, maxN, m, n);
}

void DecodeMn(MnLayout layout, uint8_t mByte, uint8_t nByte, int* m, int* n) {
    const MnBits& bits = kMnBits[static_cast<int>(layout)];
    *m = mByte & bits.mMask;
    *n = nByte << bits.nByteShift;
    for (int i = 0; i < bits.carriedCount; ++i) *n |= ((mByte >> bits.carried[i].mBit) & 1) << bits.carried[i].nBit;
}

void EncodeMn(MnLayout layout, int m, int n, uint8_t* mByte, uint8_t* nByte) {
    const MnBits& bits = kMnBits[static_cast<int>(layout)];
    *nByte = static_cast<uint8_t>((n >> bits.nByteShift) & 0xFF);
    int high = m & bits.mMask;
    for (int i = 0; i < bits.carriedCount; ++i) high |= ((n >> bits.carried[i].nBit) & 1) << bits.carried[i].mBit;
    *mByte = static_cast<uint8_t>(high);
}

CPllMnBlock::CPllMnBlock(const MnBlockSpec& s)
    : spec(s), controlBit(0), vcoM(0), vcoN(0), vcoMhz(0.0f), cpuDivider(-1), auxDivider(-1), agpDivider(-1),
      pciDivider(-1), agpFixed(0), fsbMin(s.fsbMin), fsbMax(s.fsbMax), agpMin(s.agpMin), agpMax(s.agpMax) {}

int CPllMnBlock::ReadWithRepair() {
    if (!ReadBlockIntoImage()) return 0;
    if (regCount < spec.fullCount) {
        // Without the byte-count register in the image the repair would send bytes the chip
        // never gave.
        if (regCount < spec.countByte + 1) {
            regCount = 0;
            return 0;
        }
        regs[spec.countByte] = static_cast<uint8_t>(spec.fullCount);
        WriteImage(spec.countByte + 1);
        ReadBlockIntoImage(kMnRereadWaitMs);
    }
    // A chip that still does not return the decoded bytes gives nothing usable.
    if (regCount < spec.decodedBytes) {
        regCount = 0;
        return 0;
    }
    return 1;
}

int CPllMnBlock::ReadRegisters() {
    if (!ReadWithRepair()) return 0;
    Decode();
    return 1;
}

void CPllMnBlock::Decode() {
    DecodeRegisters();
    UpdateClocks();
}

void CPllMnBlock::DecodeRegisters() {
    controlBit = regs[kMnControlByte] >> 7;
    DecodeMn(spec.layout, regs[kMnVcoMByte], regs[kMnVcoNByte], &vcoM, &vcoN);
    vcoMhz = static_cast<float>(MnVcoMhz(vcoM, vcoN));
    DecodeDividers();
}

void CPllMnBlock::DecodeDividers() {
    auto read = [this](const DividerField& f) {
        return DividerFromCode(f.table, (regs[f.byte] >> f.shift) & 0x0F);
    };
    cpuDivider = read(spec.fsb);
    auxDivider = read(spec.aux);
    agpDivider = read(spec.agp);
    pciDivider = read(spec.pci);
    const FixedClocks& f = spec.fixed;
    agpFixed = f.byte >= 0 && ((regs[f.byte] >> f.bit) & 1) == f.fixedWhen;
}

float CPllMnBlock::Divided(float vco, int divider) const { return divider > 0 ? vco / divider : -1.0f; }

void CPllMnBlock::UpdateClocks() {
    fsbMhz = Divided(vcoMhz, cpuDivider);
    if (spec.aux.table != DividerTable::None) auxMhz = Divided(vcoMhz, auxDivider);
    if (agpFixed) {
        const FixedClocks& f = spec.fixed;
        const int select = f.selectBit >= 0 ? (regs[f.byte] >> f.selectBit) & 1 : 0;
        agpMhz = f.agp[select];
        pciMhz = f.pci[select];
        return;
    }
    agpMhz = Divided(vcoMhz, agpDivider);
    if (spec.pci.table != DividerTable::None) pciMhz = Divided(vcoMhz, pciDivider);
    else pciMhz = agpMhz > 0 ? agpMhz * 0.5f : -1.0f;
}

int CPllMnBlock::SetFsb(float mhz) {
    if (cpuDivider <= 0 || std::isnan(mhz)) return 0;  // nothing read yet, or no number
    const float clamped = std::clamp(mhz, fsbMin, fsbMax);
    if (!FindMnSetting(static_cast<double>(clamped) * cpuDivider, spec.firstM, spec.maxN, &vcoM, &vcoN)) return 0;
    vcoMhz = static_cast<float>(MnVcoMhz(vcoM, vcoN));
    UpdateClocks();
    return 1;
}

void CPllMnBlock::EncodeRegisters() {
    // Until a read sees the control bit set, every write sets it again.
    if (spec.setsControlBit && controlBit == 0) regs[kMnControlByte] |= 0x80;
    EncodeMn(spec.layout, vcoM, vcoN, &regs[kMnVcoMByte], &regs[kMnVcoNByte]);
}

int CPllMnBlock::WriteRegisters() {
    if (regCount <= 0) return 0;
    EncodeRegisters();
    return WriteImage(regCount);
}

int CPllMnBlock::GetAgpDivider() { return agpFixed ? 255 : agpDivider; }
float CPllMnBlock::GetFsbMin() { return fsbMin; }
float CPllMnBlock::GetFsbMax() { return fsbMax; }
float CPllMnBlock::GetAgpMin() { return agpMin; }
float CPllMnBlock::GetAgpMax() { return agpMax; }
