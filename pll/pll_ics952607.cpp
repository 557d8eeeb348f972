#include "pll/pll_ics952607.h"

#include <algorithm>
#include <cmath>

namespace {

// Register layout (byte of the image; the bits the class uses).
constexpr int kAgpRefLowByte = 3;    // bit 7: AGP PLL reference select, low bit
constexpr int kAgpModeByte = 5;      // bits 6:5 AGP source mode, bits 3:0 AGP PLL M
constexpr int kAgpNByte = 6;         // bit 7 reference select high bit, bits 6:0 AGP PLL N
constexpr int kByteCountByte = 8;    // bytes the chip returns on a block read
constexpr int kControlByte = 10;     // bit 7: the M / N registers are in force
constexpr int kVcoMByte = 11;        // bits 6:0 M, bit 7 N bit 8
constexpr int kVcoNByte = 12;        // N bits 7:0
constexpr int kCpuDividerByte = 15;  // bits 3:0
constexpr int kAgpDividerByte = 16;  // bits 3:0

// The byte-count fix-up writes bytes 0 to 8 only.
constexpr int kCountFixBytes = kByteCountByte + 1;
constexpr unsigned kRereadWaitMs = 200;

constexpr double kReference = 14.31818;
constexpr int kDividerBase[4] = {2, 3, 5, 7};
// AGP PLL reference by the two select bits; the fourth selects nothing usable.
constexpr float kAgpReference[4] = {16.0f, 19.2f, 17.46f, 0.0f};

constexpr int kVcoMaxM = 32;
constexpr int kVcoMaxN = 509;
constexpr int kAgpMaxM = 10;
constexpr int kAgpMaxN = 126;

}  // namespace

CPllIcs952607::CPllIcs952607()
    : agpMode(0), controlBit(0), vcoM(0), vcoN(0), cpuDivider(-1), agpDivider(-1), agpOwnPll(0), agpRefMhz(-1.0f),
      agpM(0), agpN(0), vcoMhz(0.0f), fsbMin(100.0f), fsbMax(500.0f), agpMin(33.34f), agpMax(133.34f) {}

int CPllIcs952607::DividerFromCode(int code) {
    if (code < 0 || code > 15) return -1;
    return kDividerBase[code & 3] << (code >> 2);
}

int CPllIcs952607::CodeFromDivider(int divider) {
    for (int code = 0; code < 16; ++code)
        if (DividerFromCode(code) == divider) return code;
    return -1;
}

int CPllIcs952607::ReadRegisters() {
    if (!ReadBlockIntoImage()) return 0;
    if (regCount < kFullCount) {
        // Without byte 8 in the image the fix-up would send bytes the chip never gave.
        if (regCount < kCountFixBytes) {
            regCount = 0;
            return 0;
        }
        regs[kByteCountByte] = kFullCount;
        WriteImage(kCountFixBytes);
        ReadBlockIntoImage(kRereadWaitMs);
        // A chip that still does not return the decoded bytes gives nothing usable.
        if (regCount < kDecodedBytes) {
            regCount = 0;
            return 0;
        }
    }
    DecodeRegisters();
    return 1;
}

void CPllIcs952607::DecodeRegisters() {
    controlBit = regs[kControlByte] >> 7;
    vcoM = regs[kVcoMByte] & 0x7F;
    vcoN = regs[kVcoNByte] + 256 * (regs[kVcoMByte] >> 7);
    agpMode = (regs[kAgpModeByte] >> 5) & 3;
    vcoMhz = static_cast<float>((vcoN + 8) * kReference / (vcoM + 2));
    cpuDivider = DividerFromCode(regs[kCpuDividerByte] & 0x0F);
    agpDivider = DividerFromCode(regs[kAgpDividerByte] & 0x0F);
    agpM = regs[kAgpModeByte] & 0x0F;
    agpN = regs[kAgpNByte] & 0x7F;
    UpdateClocks();
}

void CPllIcs952607::UpdateAgpFromPll() {
    int select = 2 * (regs[kAgpNByte] >> 7) + (regs[kAgpRefLowByte] >> 7);
    if (kAgpReference[select] > 0) agpRefMhz = kAgpReference[select];
    agpMhz = agpRefMhz > 0 ? static_cast<float>((agpN + 8) * static_cast<double>(agpRefMhz) / (agpM + 2)) : -1.0f;
}

void CPllIcs952607::UpdateClocks() {
    fsbMhz = vcoMhz / cpuDivider;
    if (agpMode == 0) {
        agpOwnPll = 0;
        agpMhz = vcoMhz / agpDivider;
    } else if (agpMode != 3) {
        agpOwnPll = 1;
        UpdateAgpFromPll();
    }
    // PCI runs at half the AGP clock; an AGP clock without a reference stays unknown for PCI too.
    pciMhz = agpMhz >= 0 ? agpMhz * 0.5f : -1.0f;
}

int CPllIcs952607::FindVcoSetting(float targetMhz) {
    if (!(targetMhz > 0)) return 0;
    int m = kVcoMaxM;
    double n = targetMhz * (m + 2) / kReference - 8;
    while (n > kVcoMaxN) {
        if (--m < 0) return 0;
        n = targetMhz * (m + 2) / kReference - 8;
    }
    if (n + 0.5 < 0) return 0;  // below what N 0 gives even at the largest M
    vcoM = m;
    vcoN = static_cast<int>(n + 0.5);
    vcoMhz = static_cast<float>((vcoN + 8) * kReference / (vcoM + 2));
    return 1;
}

int CPllIcs952607::SetFsb(float mhz) {
    if (cpuDivider <= 0 || std::isnan(mhz)) return 0;  // nothing read yet, or no number
    float clamped = std::clamp(mhz, fsbMin, fsbMax);
    if (!FindVcoSetting(clamped * cpuDivider)) return 0;
    UpdateClocks();
    return 1;
}

int CPllIcs952607::FindAgpSetting(float mhz) {
    if (!(agpRefMhz > 0) || !(mhz > 0) || std::isinf(mhz)) return 0;
    int m = kAgpMaxM;
    double n = static_cast<double>(mhz) * (m + 2) / agpRefMhz - 8;
    while (n > kAgpMaxN) {
        if (--m < 0) return 0;
        n = static_cast<double>(mhz) * (m + 2) / agpRefMhz - 8;
    }
    if (n + 0.5 < 0) return 0;  // slower than the PLL goes: N would wrap in its 7 bits
    agpM = m;
    agpN = static_cast<int>(n + 0.5);
    return 1;
}

int CPllIcs952607::SetAgp(float mhz) {
    if (cpuDivider <= 0) return 0;  // nothing read yet
    // Without a setting the AGP PLL keeps its M and N (in mode 0 nothing of it is written).
    FindAgpSetting(mhz);
    UpdateClocks();
    return 1;
}

void CPllIcs952607::EncodeRegisters() {
    // Until a read sees the control bit set, every write sets it again.
    if (controlBit == 0) regs[kControlByte] |= 0x80;
    regs[kVcoNByte] = static_cast<uint8_t>(vcoN & 0xFF);
    regs[kVcoMByte] = static_cast<uint8_t>((vcoM & 0x7F) | ((vcoN >> 8) & 1) << 7);
    regs[kAgpModeByte] = static_cast<uint8_t>((regs[kAgpModeByte] & ~0x60) | (agpMode & 3) << 5);
    if (agpOwnPll == 0) {
        int code = CodeFromDivider(agpDivider);
        if (code >= 0) regs[kAgpDividerByte] = static_cast<uint8_t>((regs[kAgpDividerByte] & 0xF0) | code);
    } else {
        regs[kAgpModeByte] = static_cast<uint8_t>((regs[kAgpModeByte] & 0xF0) | (agpM & 0x0F));
        regs[kAgpNByte] = static_cast<uint8_t>((regs[kAgpNByte] & 0x80) | (agpN & 0x7F));
    }
}

int CPllIcs952607::WriteRegisters() {
    if (regCount <= 0) return 0;
    EncodeRegisters();
    return WriteImage(regCount);  // the whole image, the new FSB in one step
}

int CPllIcs952607::GetAgpDivider() { return agpOwnPll ? 255 : agpDivider; }
float CPllIcs952607::GetFsbMin() { return fsbMin; }
float CPllIcs952607::GetFsbMax() { return fsbMax; }
float CPllIcs952607::GetAgpMin() { return agpMin; }
float CPllIcs952607::GetAgpMax() { return agpMax; }
