#include "pll/pll_ics_mn_chips.h"

#include <algorithm>
#include <cmath>

namespace {

using T = DividerTable;
constexpr DividerField Lo(T table, int byte) { return {table, byte, 0}; }
constexpr DividerField Hi(T table, int byte) { return {table, byte, 4}; }

// AGP and PCI fixed at 64 and 32 MHz, and the 66 / 75.4 MHz pair chosen by a second bit.
constexpr FixedClocks Fixed64(int byte, int bit, int when) { return {byte, bit, when, -1, {64.0f, 64.0f}, {32.0f, 32.0f}}; }
constexpr FixedClocks Fixed66Or75(int byte, int bit, int select) {
    return {byte, bit, 0, select, {66.0f, 75.4f}, {33.0f, 37.7f}};
}

}  // namespace

// K, count byte, bytes decoded, layout, first M, max N, FSB range, AGP range (reported only),
// control bit, dividers of FSB, aux, AGP, PCI, fixed clocks.
const MnBlockSpec kIcs952618Spec{25, 8, 17, MnLayout::A, 32, 509, 100.0f, 500.0f, 33.34f, 133.34f, true,
                                 Lo(T::D11, 15), kNoDivider, Hi(T::D11, 16), kNoDivider, kNeverFixed};
const MnBlockSpec kIcs952001Spec{24, 8, 17, MnLayout::A, 32, 509, 66.67f, 233.34f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), Hi(T::D, 15), Hi(T::D, 16), kNoDivider, kNeverFixed};
const MnBlockSpec kIcs954119Spec{21, 8, 21, MnLayout::B, 26, 1000, 100.0f, 500.0f, 0.0f, 0.0f, true,
                                 Hi(T::D, 19), kNoDivider, kNoDivider, Hi(T::D, 20), kNeverFixed};
const MnBlockSpec kIcs951416Spec{21, 8, 21, MnLayout::B, 32, 1000, 90.0f, 400.0f, 0.0f, 0.0f, true,
                                 Hi(T::D15, 19), kNoDivider, kNoDivider, kNoDivider, kNeverFixed};
const MnBlockSpec kIcs951001Spec{20, 8, 13, MnLayout::Doubled, 5, 509, 66.67f, 200.0f, 0.0f, 0.0f, false,
                                 kNoDivider, kNoDivider, kNoDivider, kNoDivider, kNeverFixed};
const MnBlockSpec kIcs951402Spec{18, 8, 18, MnLayout::A, 32, 509, 90.0f, 400.0f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), Hi(T::D, 15), Hi(T::D, 16), Lo(T::D4, 17), kNeverFixed};
const MnBlockSpec kIcs950813Spec{14, 8, 13, MnLayout::A, 16, 509, 90.0f, 300.0f, 33.34f, 133.34f, true,
                                 kNoDivider, kNoDivider, kNoDivider, kNoDivider, kNeverFixed};
const MnBlockSpec kIcs950224Spec{24, 8, 17, MnLayout::A, 32, 509, 90.0f, 400.0f, 30.0f, 120.0f, true,
                                 Lo(T::D, 15), kNoDivider, Lo(T::D, 16), kNoDivider, kNeverFixed};
const MnBlockSpec kIcs950403Spec{25, 6, 22, MnLayout::A, 32, 509, 100.0f, 400.0f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), kNoDivider, Hi(T::D, 15), kNoDivider, Fixed66Or75(21, 0, 1)};
const MnBlockSpec kIcs950405Spec{25, 6, 16, MnLayout::B, 32, 509, 100.0f, 400.0f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), kNoDivider, kNoDivider, kNoDivider, Fixed66Or75(9, 6, 7)};
const MnBlockSpec kIcs950220Spec{24, 8, 17, MnLayout::A, 32, 509, 90.0f, 400.0f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), kNoDivider, Lo(T::D, 16), kNoDivider, Fixed64(4, 7, 1)};
const MnBlockSpec kIcs924802Spec{25, 8, 18, MnLayout::A, 16, 500, 66.67f, 233.34f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), Hi(T::D, 15), Lo(T::D, 17), Hi(T::D4, 16), kNeverFixed};
const MnBlockSpec kIcs950211Spec{24, 8, 17, MnLayout::A, 32, 509, 66.67f, 300.0f, 0.0f, 0.0f, true,
                                 Lo(T::D, 15), kNoDivider, Lo(T::D, 16), Hi(T::D9, 16), Fixed64(4, 7, 0)};

// ICS952618 ---------------------------------------------------------------------------------

namespace {
constexpr int kIcs952618AgpModeByte = 5;  // bits 6:5 AGP source, bits 3:0 AGP PLL M
constexpr int kIcs952618AgpNByte = 6;     // bits 6:0 AGP PLL N
constexpr int kIcs952618AgpMaxM = 10;
constexpr int kIcs952618AgpMaxN = 126;
// AGP PLL reference by s = 2 x (byte 3 bit 7) + (byte 1 bit 4).
constexpr float kIcs952618AgpReference[4] = {16.0f, 19.2f, 17.46f, 16.0f};
}  // namespace

CPllIcs952618::CPllIcs952618()
    : CPllMnBlock(kIcs952618Spec), agpMode(0), agpOwnPll(0), agpRefMhz(16.0f), agpM(0), agpN(0) {}

void CPllIcs952618::DecodeDividers() {
    CPllMnBlock::DecodeDividers();
    agpMode = (regs[kIcs952618AgpModeByte] >> 5) & 3;
    agpOwnPll = agpMode == 1 || agpMode == 2;
    agpM = regs[kIcs952618AgpModeByte] & 0x0F;
    agpN = regs[kIcs952618AgpNByte] & 0x7F;
    agpRefMhz = kIcs952618AgpReference[2 * (regs[3] >> 7) + ((regs[1] >> 4) & 1)];
}

void CPllIcs952618::UpdateClocks() {
    fsbMhz = Divided(vcoMhz, cpuDivider);
    agpMhz = agpOwnPll ? static_cast<float>((agpN + 8) * static_cast<double>(agpRefMhz) / (agpM + 2))
                       : Divided(vcoMhz, agpDivider);
    pciMhz = agpMhz > 0 ? agpMhz * 0.5f : -1.0f;
}

int CPllIcs952618::SetAgp(float mhz) {
    if (cpuDivider <= 0) return 0;  // nothing read yet
    // Without a setting the AGP PLL keeps its M and N; while AGP follows the VCO nothing of it
    // is written.
    FindPllSetting(mhz, agpRefMhz, kIcs952618AgpMaxM, kIcs952618AgpMaxN, &agpM, &agpN);
    UpdateClocks();
    return 1;
}

void CPllIcs952618::EncodeRegisters() {
    CPllMnBlock::EncodeRegisters();
    if (!agpOwnPll) return;
    regs[kIcs952618AgpModeByte] = static_cast<uint8_t>((regs[kIcs952618AgpModeByte] & 0xF0) | (agpM & 0x0F));
    regs[kIcs952618AgpNByte] = static_cast<uint8_t>((regs[kIcs952618AgpNByte] & 0x80) | (agpN & 0x7F));
}

int CPllIcs952618::GetAgpDivider() { return agpOwnPll ? 255 : agpDivider; }

// ICS952001, ICS951402, ICS950403, ICS950220, ICS924802, ICS950211: their rows say it all ----

CPllIcs952001::CPllIcs952001() : CPllMnBlock(kIcs952001Spec) {}
CPllIcs951402::CPllIcs951402() : CPllMnBlock(kIcs951402Spec) {}
CPllIcs950403::CPllIcs950403() : CPllMnBlock(kIcs950403Spec) {}
CPllIcs950220::CPllIcs950220() : CPllMnBlock(kIcs950220Spec) {}
CPllIcs924802::CPllIcs924802() : CPllMnBlock(kIcs924802Spec) {}
CPllIcs950211::CPllIcs950211() : CPllMnBlock(kIcs950211Spec) {}

// ICS954119 ---------------------------------------------------------------------------------

namespace {

// PCI Express divider q = e x qOfE (rounded) and PCI divider r = rOfQ x q or rOfE x e, by the
// code in byte 0 bits 4:0 (e the FSB divider).
struct Ics954119Ratio {
    double qOfE;
    int rOfQ;
    int rOfE;
};
constexpr Ics954119Ratio kIcs954119Ratios[32] = {
    {2.6667, 3, 0},    {1.3334, 3, 0},  {2.0, 3, 0},     {1.6667, 3, 0},     // 0-3
    {3.3334, 3, 0},    {1.0, 0, 3},     {4.0, 0, 12},    {2.0, 3, 0},        // 4-7
    {2.0, 0, 8},       {1.0, 0, 4},     {1.499925, 4, 0}, {1.33336, 0, 5},   // 8-11
    {2.66672, 0, 10},  {0.7499625, 4, 0}, {2.99985, 4, 0}, {1.499925, 4, 0}, // 12-15
    {2.6667, 3, 0},    {1.3334, 3, 0},  {2.0, 3, 0},     {1.6667, 3, 0},     // 16-19
    {2.6667, 3, 0},    {1.3334, 3, 0},  {2.0, 3, 0},     {1.6667, 3, 0},     // 20-23
    {2.6667, 3, 0},    {1.3334, 3, 0},  {2.0, 3, 0},     {1.6667, 3, 0},     // 24-27
    {2.6667, 3, 0},    {1.3334, 3, 0},  {2.0, 3, 0},     {1.6667, 3, 0},     // 28-31
};
// PCI by byte 5 bits 3:2 (0: VCO / r).
constexpr float kIcs954119FixedPci[4] = {0.0f, 33.34f, 37.7f, 44.0f};

}  // namespace

CPllIcs954119::CPllIcs954119() : CPllMnBlock(kIcs954119Spec), pcieDivider(-1) {}

int CPllIcs954119::Init() {
    // The dividers are fixed here once, from the bus clock the manager left in fsbMhz.
    cpuDivider = -1;
    return CPllMnBlock::ReadRegisters();
}

int CPllIcs954119::ReadRegisters() {
    if (cpuDivider <= 0) return CPllMnBlock::ReadRegisters();  // no Init before: set them now
    if (!ReadWithRepair()) return 0;
    // M, N and the VCO from the image; the dividers Init set stay.
    const int e = cpuDivider, q = pcieDivider, r = pciDivider;
    DecodeRegisters();
    cpuDivider = e;
    pcieDivider = q;
    pciDivider = r;
    UpdateClocks();
    return 1;
}

void CPllIcs954119::DecodeDividers() {
    CPllMnBlock::DecodeDividers();  // byte 19 hi for the FSB, byte 20 hi for PCI
    pcieDivider = DividerFromCode(DividerTable::D, regs[19] & 0x0F);
    if (!(regs[0] & 0x80)) return;  // the registers hold the dividers
    // Without the processor's bus clock the FSB divider of the registers stands in for e.
    if (fsbMhz > 0) cpuDivider = static_cast<int>(std::lround(vcoMhz / fsbMhz));
    const int e = cpuDivider;
    if (e <= 0) return;
    const Ics954119Ratio& ratio = kIcs954119Ratios[regs[0] & 0x1F];
    pcieDivider = static_cast<int>(std::lround(e * ratio.qOfE));
    pciDivider = ratio.rOfQ ? ratio.rOfQ * pcieDivider : ratio.rOfE * e;
}

void CPllIcs954119::UpdateClocks() {
    fsbMhz = Divided(vcoMhz, cpuDivider);
    pcieMhz = Divided(vcoMhz, pcieDivider);
    const int pciSelect = (regs[5] >> 2) & 3;
    pciMhz = pciSelect ? kIcs954119FixedPci[pciSelect] : Divided(vcoMhz, pciDivider);
    agpMhz = -1.0f;  // no AGP output
}

void CPllIcs954119::EncodeRegisters() {
    CPllMnBlock::EncodeRegisters();
    regs[0] &= static_cast<uint8_t>(~0x40);
}

// ICS951416 ---------------------------------------------------------------------------------

namespace {
constexpr int kVco2MByte = 15;
constexpr int kVco2NByte = 16;
}  // namespace

CPllIcs951416::CPllIcs951416()
    : CPllMnBlock(kIcs951416Spec), vco2M(0), vco2N(0), vco2Mhz(0.0f), pcieDivider(-1), srcMhz(-1.0f), pcieMin(50.0f),
      pcieMax(200.0f) {}

int CPllIcs951416::ReadRegisters() {
    if (!ReadWithRepair()) return 0;
    DecodeRegisters();
    DecodeMn(spec.layout, regs[kVco2MByte], regs[kVco2NByte], &vco2M, &vco2N);
    vco2Mhz = static_cast<float>(MnVcoMhz(vco2M, vco2N));
    pcieDivider = DividerFromCode(DividerTable::D, regs[20] & 0x0F);
    pciDivider = DividerFromCode(DividerTable::D4x15, regs[19] & 0x0F);
    UpdateClocks();
    return 1;
}

void CPllIcs951416::UpdateClocks() {
    fsbMhz = Divided(vcoMhz, cpuDivider);
    srcMhz = Divided(vcoMhz, pciDivider);
    pciMhz = srcMhz > 0 ? srcMhz * 0.5f : -1.0f;
    pcieMhz = Divided(vco2Mhz, pcieDivider);
    agpMhz = -1.0f;  // no AGP output
}

int CPllIcs951416::SetPcie(float mhz) {
    if (pcieDivider <= 0 || std::isnan(mhz)) return 0;
    const float clamped = std::clamp(mhz, pcieMin, pcieMax);
    if (!FindMnSetting(static_cast<double>(clamped) * pcieDivider, spec.firstM, spec.maxN, &vco2M, &vco2N)) return 0;
    vco2Mhz = static_cast<float>(MnVcoMhz(vco2M, vco2N));
    UpdateClocks();
    return 1;
}

void CPllIcs951416::EncodeRegisters() {
    CPllMnBlock::EncodeRegisters();
    // Bit 7 of byte 0 too: the two VCOs run from the registers.
    regs[0] |= 0x80;
    EncodeMn(spec.layout, vco2M, vco2N, &regs[kVco2MByte], &regs[kVco2NByte]);
}

float CPllIcs951416::GetPcieMin() { return pcieMin; }
float CPllIcs951416::GetPcieMax() { return pcieMax; }

// ICS951001 ---------------------------------------------------------------------------------

namespace {
// FSB and AGP dividers by byte 10 bits 4:0.
struct Ics951001Dividers {
    int fsb;
    int agp;
};
constexpr Ics951001Dividers kIcs951001Dividers[32] = {
    {2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 5}, {2, 4}, {2, 4},  // 0-7
    {2, 4}, {2, 4}, {2, 4}, {2, 4}, {3, 3}, {2, 3}, {2, 3}, {2, 4},  // 8-15
    {3, 3}, {2, 3}, {2, 3}, {2, 4}, {3, 3}, {2, 3}, {2, 3}, {2, 4},  // 16-23
    {2, 3}, {2, 3}, {2, 3}, {3, 3}, {3, 3}, {2, 3}, {3, 3}, {2, 4},  // 24-31
};
}  // namespace

CPllIcs951001::CPllIcs951001() : CPllMnBlock(kIcs951001Spec) {}

void CPllIcs951001::DecodeDividers() {
    const Ics951001Dividers& d = kIcs951001Dividers[regs[10] & 0x1F];
    cpuDivider = d.fsb;
    agpDivider = d.agp;
    pciDivider = -1;
    agpFixed = 0;
}

// ICS950813 ---------------------------------------------------------------------------------

namespace {
constexpr int kIcs950813FsbDivider[4] = {4, 3, 2, 4};  // by byte 0 bits 1:0
constexpr int kIcs950813AgpDivider = 6;
// AGP by byte 7 bits 5:4 while byte 7 bit 6 is 0; the last keeps what AGP was.
constexpr float kIcs950813FixedAgp[4] = {66.67f, 75.43f, 88.0f, 0.0f};
}  // namespace

CPllIcs950813::CPllIcs950813() : CPllMnBlock(kIcs950813Spec) {}

void CPllIcs950813::DecodeDividers() {
    cpuDivider = kIcs950813FsbDivider[regs[0] & 3];
    agpDivider = kIcs950813AgpDivider;
    agpFixed = !(regs[7] & 0x40);
}

void CPllIcs950813::UpdateClocks() {
    fsbMhz = Divided(vcoMhz, cpuDivider);
    if (!agpFixed) {
        agpMhz = Divided(vcoMhz, agpDivider);
    } else if (const float fixed = kIcs950813FixedAgp[(regs[7] >> 4) & 3]; fixed > 0) {
        agpMhz = fixed;
    } else if (!(agpMhz > 0)) {
        agpMhz = -1.0f;  // nothing known before
    }
    pciMhz = agpMhz > 0 ? agpMhz * 0.5f : -1.0f;
}

// ICS950224 ---------------------------------------------------------------------------------

namespace {
constexpr int kAgpRegisterByte = 5;
constexpr float kMhzPerAgpStep = 0.611f;
constexpr double kAgpStepsPerMhz = 1.6366612;
}  // namespace

CPllIcs950224::CPllIcs950224() : CPllMnBlock(kIcs950224Spec), agpRegister(0), agpOwnRegister(0) {}

void CPllIcs950224::DecodeDividers() {
    CPllMnBlock::DecodeDividers();
    agpRegister = regs[kAgpRegisterByte];
    agpOwnRegister = (regs[4] >> 7) & 1;
}

void CPllIcs950224::UpdateClocks() {
    CPllMnBlock::UpdateClocks();
    if (!agpOwnRegister) return;
    agpMhz = agpRegister * kMhzPerAgpStep;
    pciMhz = agpMhz * 0.5f;
}

int CPllIcs950224::SetAgp(float mhz) {
    if (cpuDivider <= 0) return 0;  // nothing read yet
    // A value past what the register holds would wrap to a slow clock: refused instead.
    const double steps = static_cast<double>(mhz) * kAgpStepsPerMhz;
    if (!(steps >= 0 && steps < 256)) return 0;
    agpRegister = static_cast<int>(steps) & 0xFF;
    UpdateClocks();
    return 1;
}

void CPllIcs950224::EncodeRegisters() {
    CPllMnBlock::EncodeRegisters();
    regs[kAgpRegisterByte] = static_cast<uint8_t>(agpRegister);
}

int CPllIcs950224::GetAgpDivider() { return agpOwnRegister ? 255 : agpDivider; }

// ICS950405 ---------------------------------------------------------------------------------

CPllIcs950405::CPllIcs950405() : CPllMnBlock(kIcs950405Spec) {}

void CPllIcs950405::DecodeDividers() {
    CPllMnBlock::DecodeDividers();
    agpDivider = 6;  // AGP runs at VCO / 6 unless byte 9 fixes it
}
