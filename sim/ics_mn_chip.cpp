#include "sim/ics_mn_chip.h"

#include <cmath>
#include <initializer_list>
#include <iterator>

#include "sim/reference_crystal.h"

namespace {

using Regs = CIcsBlockChip::RegisterImage;
using Out = IcsChipOutputs;

// The output dividers of the parts, by 4-bit code (written out as the data sheets list them).
constexpr int kDivD[16] = {2, 3, 5, 7, 4, 6, 10, 14, 8, 12, 20, 28, 16, 24, 40, 56};
constexpr int kDivD11[16] = {2, 3, 5, 11, 4, 6, 10, 22, 8, 12, 20, 44, 16, 24, 40, 88};
constexpr int kDivD15[16] = {2, 3, 5, 15, 4, 6, 10, 30, 8, 12, 20, 60, 16, 24, 40, 120};
constexpr int kDivD4[16] = {4, 3, 5, 7, 8, 6, 10, 14, 16, 12, 20, 28, 32, 24, 40, 56};
constexpr int kDivD4x15[16] = {4, 3, 5, 15, 8, 6, 10, 30, 16, 12, 20, 60, 32, 24, 40, 120};
constexpr int kDivD9[16] = {4, 3, 5, 9, 8, 6, 10, 18, 16, 12, 20, 36, 32, 24, 40, 72};

int Lo(const Regs& r, int byte) { return r[byte] & 0x0F; }
int Hi(const Regs& r, int byte) { return r[byte] >> 4; }
bool Bit(const Regs& r, int byte, int bit) { return (r[byte] >> bit) & 1; }

// The VCO of M in byte mByte and N in nByte (+ high bits in mByte) for the three layouts.
double VcoA(const Regs& r, int mByte = 11, int nByte = 12) {
    const int m = r[mByte] & 0x7F, n = r[nByte] | (r[mByte] & 0x80) << 1;
    return kCrystalMhz * (n + 8) / (m + 2);
}
double VcoB(const Regs& r, int mByte = 11, int nByte = 12) {
    const int m = r[mByte] & 0x3F, n = r[nByte] | (r[mByte] & 0x80) << 1 | (r[mByte] & 0x40) << 3;
    return kCrystalMhz * (n + 8) / (m + 2);
}
double VcoDoubled(const Regs& r) {
    const int m = r[11] & 0x7F, n = r[12] << 1 | r[11] >> 7;
    return kCrystalMhz * (n + 8) / (m + 2);
}

// The clocks of the parts that drive FSB, AGP and PCI.
Out Clocks(double fsb, double agp, double pci) {
    Out o;
    o.fsbMhz = fsb;
    o.agpMhz = agp;
    o.pciMhz = pci;
    return o;
}
// PCI at half the AGP clock, as most parts run it.
Out PciHalfAgp(double fsb, double agp) { return Clocks(fsb, agp, agp / 2); }
// The FSB from the VCO by the D divider code in byte 15 bits 3:0.
double FsbByte15(const Regs& r, double vco) { return vco / kDivD[Lo(r, 15)]; }

Out Ics952618(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    const int mode = (r[5] >> 5) & 3;
    double agp = vco / kDivD11[Hi(r, 16)];
    if (mode == 1 || mode == 2) {
        constexpr double kReference[4] = {16.0, 19.2, 17.46, 16.0};
        const double reference = kReference[Bit(r, 3, 7) * 2 + Bit(r, 1, 4)];
        agp = reference * ((r[6] & 0x7F) + 8) / ((r[5] & 0x0F) + 2);
    }
    return PciHalfAgp(vco / kDivD11[Lo(r, 15)], agp);
}

Out Ics952001(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    return PciHalfAgp(FsbByte15(r, vco), vco / kDivD[Hi(r, 16)]);
}

// In table mode (byte 0 bit 7) the PCI Express and PCI dividers follow the FSB divider by the
// mode code in byte 0 bits 4:0; otherwise each has its own code in bytes 19 and 20.
Out Ics954119(const Regs& r, const Out&) {
    Out o;
    const double vco = VcoB(r);
    const int e = kDivD[Hi(r, 19)];
    int q = kDivD[Lo(r, 19)], pciDivider = kDivD[Hi(r, 20)];
    if (Bit(r, 0, 7)) {
        switch (r[0] & 0x1F) {
        case 5: q = e, pciDivider = 3 * e; break;
        case 6: q = 4 * e, pciDivider = 12 * e; break;
        case 8: q = 2 * e, pciDivider = 8 * e; break;
        case 9: q = e, pciDivider = 4 * e; break;
        case 11: q = static_cast<int>(std::lround(e * 1.33336)), pciDivider = 5 * e; break;
        case 12: q = static_cast<int>(std::lround(e * 2.66672)), pciDivider = 10 * e; break;
        case 10: case 15: q = static_cast<int>(std::lround(e * 1.499925)), pciDivider = 4 * q; break;
        case 13: q = static_cast<int>(std::lround(e * 0.7499625)), pciDivider = 4 * q; break;
        case 14: q = static_cast<int>(std::lround(e * 2.99985)), pciDivider = 4 * q; break;
        case 4: q = static_cast<int>(std::lround(e * 3.3334)), pciDivider = 3 * q; break;
        case 2: case 7: case 18: case 22: case 26: case 30: q = 2 * e, pciDivider = 3 * q; break;
        default: {
            // The rest by the low two bits: 0 x2.6667, 1 x1.3334, 3 x1.6667.
            constexpr double kFactor[4] = {2.6667, 1.3334, 2.0, 1.6667};
            q = static_cast<int>(std::lround(e * kFactor[r[0] & 3]));
            pciDivider = 3 * q;
        }
        }
    }
    o.fsbMhz = vco / e;
    o.pcieMhz = q > 0 ? vco / q : 0;
    constexpr double kFixedPci[4] = {0, 33.34, 37.7, 44.0};
    const int pciSelect = (r[5] >> 2) & 3;
    o.pciMhz = pciSelect ? kFixedPci[pciSelect] : (pciDivider > 0 ? vco / pciDivider : 0);
    return o;
}

Out Ics951416(const Regs& r, const Out&) {
    Out o;
    const double vco1 = VcoB(r), vco2 = VcoB(r, 15, 16);
    o.fsbMhz = vco1 / kDivD15[Hi(r, 19)];
    o.pciMhz = vco1 / kDivD4x15[Lo(r, 19)] / 2;
    o.vco2Mhz = vco2;
    o.pcieMhz = vco2 / kDivD[Lo(r, 20)];
    return o;
}

Out Ics951001(const Regs& r, const Out&) {
    // The FSB : AGP ratio by byte 10 bits 4:0.
    constexpr int kFsb[32] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 3, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 3, 3, 2, 3, 2};
    constexpr int kAgp[32] = {5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 4, 3, 3, 3, 4, 3, 3, 3, 4, 3, 3, 3, 3, 3, 3, 3, 4};
    const double vco = VcoDoubled(r);
    const int code = r[10] & 0x1F;
    return PciHalfAgp(vco / kFsb[code], vco / kAgp[code]);
}

Out Ics951402(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    return Clocks(FsbByte15(r, vco), vco / kDivD[Hi(r, 16)], vco / kDivD4[Lo(r, 17)]);
}

Out Ics950813(const Regs& r, const Out& previous) {
    constexpr int kFsbDivider[4] = {4, 3, 2, 4};
    const double vco = VcoA(r);
    double agp = vco / 6;
    if (!Bit(r, 7, 6)) {
        constexpr double kFixed[4] = {66.67, 75.43, 88.0, 0};
        const double fixed = kFixed[(r[7] >> 4) & 3];
        agp = fixed > 0 ? fixed : (previous.agpMhz > 0 ? previous.agpMhz : 66.67);
    }
    return PciHalfAgp(vco / kFsbDivider[r[0] & 3], agp);
}

Out Ics950224(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    return PciHalfAgp(FsbByte15(r, vco), Bit(r, 4, 7) ? r[5] * 0.611 : vco / kDivD[Lo(r, 16)]);
}

// AGP and PCI at 66 / 33 MHz, or 75.4 / 37.7 with the select bit.
Out Fixed66Or75(double fsb, bool faster) { return Clocks(fsb, faster ? 75.4 : 66.0, faster ? 37.7 : 33.0); }

Out Ics950403(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    if (!Bit(r, 21, 0)) return Fixed66Or75(FsbByte15(r, vco), Bit(r, 21, 1));
    return PciHalfAgp(FsbByte15(r, vco), vco / kDivD[Hi(r, 15)]);
}

Out Ics950405(const Regs& r, const Out&) {
    const double vco = VcoB(r);
    if (!Bit(r, 9, 6)) return Fixed66Or75(FsbByte15(r, vco), Bit(r, 9, 7));
    return PciHalfAgp(FsbByte15(r, vco), vco / 6);
}

Out Ics950220(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    return PciHalfAgp(FsbByte15(r, vco), Bit(r, 4, 7) ? 64.0 : vco / kDivD[Lo(r, 16)]);
}

Out Ics924802(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    return Clocks(FsbByte15(r, vco), vco / kDivD[Lo(r, 17)], vco / kDivD4[Hi(r, 16)]);
}

Out Ics950211(const Regs& r, const Out&) {
    const double vco = VcoA(r);
    if (!Bit(r, 4, 7)) return Clocks(FsbByte15(r, vco), 64.0, 32.0);
    return Clocks(FsbByte15(r, vco), vco / kDivD[Lo(r, 16)], vco / kDivD9[Hi(r, 16)]);
}

// The table parts: FSB, AGP, PCI by select code (codes the part does not decode run row 0).
struct TableRow {
    int code;
    double fsb, agp, pci;
};
constexpr TableRow kIcs951412Table[] = {
    {4, 100.0, 66.67, 33.34},  {12, 102.0, 68.0, 34.0},  {5, 133.34, 66.67, 33.34}, {13, 136.0, 68.0, 34.0},
    {6, 166.67, 66.67, 33.34}, {14, 170.0, 68.0, 34.0},  {2, 180.0, 60.0, 30.0},     {8, 186.0, 62.0, 31.0},
    {10, 190.0, 63.34, 31.67}, {7, 200.0, 66.67, 33.34}, {15, 204.0, 68.0, 34.0},    {11, 210.0, 70.0, 35.0},
    {9, 214.0, 71.34, 35.67},
};
constexpr TableRow kIcs924801Table[] = {
    {0, 66.67, 66.67, 33.34},   {16, 90.0, 60.0, 30.0},     {1, 100.0, 66.67, 33.34},   {17, 100.9, 67.27, 33.63},
    {18, 103.0, 68.67, 34.33},  {24, 107.0, 71.33, 35.67},  {27, 110.0, 73.33, 36.67},  {8, 112.0, 67.2, 33.6},
    {9, 124.0, 62.0, 31.0},     {3, 133.34, 66.67, 33.34},  {19, 133.9, 68.67, 33.48},  {21, 137.33, 68.67, 34.33},
    {10, 138.0, 69.0, 34.5},    {26, 142.67, 71.33, 35.67}, {29, 146.67, 73.33, 36.67}, {11, 150.0, 60.0, 30.0},
    {2, 166.67, 66.67, 33.34},
};

template <size_t N> Out FromTable(const TableRow (&table)[N], int code) {
    const TableRow* row = &table[0];
    for (const TableRow& candidate : table)
        if (candidate.code == code) row = &candidate;
    return Clocks(row->fsb, row->agp, row->pci);
}

Out Ics951412(const Regs& r, const Out&) { return FromTable(kIcs951412Table, r[0] & 0x1F); }
Out Ics924801(const Regs& r, const Out&) { return FromTable(kIcs924801Table, (r[4] >> 4) | (r[4] & 0x04) << 2); }

// Power-on images (32 bytes; the byte count short of the full block until the host raises it):
// what most parts share, bytes 1-4 0xFF, byte count 9 and M 7, N 495 (800.2 MHz), with the
// bytes a part has otherwise.
struct ByteValue {
    int byte;
    uint8_t value;
};
constexpr Regs PowerOn(std::initializer_list<ByteValue> differences) {
    Regs image{};
    for (int i = 1; i <= 4; ++i) image[i] = 0xFF;
    image[8] = 0x09;
    image[11] = 0x87;
    image[12] = 0xEF;
    for (const ByteValue& d : differences) image[d.byte] = d.value;
    return image;
}

constexpr IcsStrapField kNoStrap{-1, 0};
constexpr IcsStrapFields kNoStraps{kNoStrap, kNoStrap, kNoStrap, kNoStrap};
constexpr IcsStrapFields kMnStraps{{{11, 0xFF}, {12, 0xFF}, kNoStrap, kNoStrap}};
constexpr IcsStrapFields kTwoVcoStraps{{{11, 0xFF}, {12, 0xFF}, {15, 0xFF}, {16, 0xFF}}};
// The select-code bits of the table parts.
constexpr IcsStrapFields SelectCodeStraps(int byte, uint8_t mask) {
    return {{{byte, mask}, kNoStrap, kNoStrap, kNoStrap}};
}

constexpr IcsChipModel kIcsChipModels[] = {
    // FSB D11 /4 = 200, AGP D11 /12 from the VCO, 9 bytes until raised to 25.
    {"ics952618", 8, 10, 7, kMnStraps, false, PowerOn({{3, 0x7F}, {5, 0x0A}, {6, 0x2A}, {15, 0x04}, {16, 0x90}}),
     Ics952618},
    // FSB /6 = 133.4, AGP /12.
    {"ics952001", 8, 10, 7, kMnStraps, false, PowerOn({{15, 0x55}, {16, 0x90}}), Ics952001},
    // M 12, N 970 (1000.2 MHz, layout B); table mode 2: FSB /5 = 200, PCI Express /10, PCI /30.
    {"ics954119", 8, 10, 7, kMnStraps, false, PowerOn({{0, 0x82}, {11, 0xCC}, {12, 0xCA}, {19, 0x26}}), Ics954119},
    // Both VCOs 1000.2 MHz: FSB D15 /5 = 200, PCI D4x15 /15 / 2 = 33.3, PCI Express /10 = 100.
    {"ics951416", 8, 10, 7, kTwoVcoStraps, false,
     PowerOn({{11, 0xCC}, {12, 0xCA}, {15, 0xCC}, {16, 0xCA}, {19, 0x23}, {20, 0x06}}), Ics951416},
    // M 5, N 122 (265.9 MHz, doubled N); ratio code 6: FSB /2 = 133, AGP /4. No enable bit.
    {"ics951001", 8, -1, 0, kNoStraps, false, PowerOn({{10, 0x06}, {11, 0x05}, {12, 0x3D}}), Ics951001},
    // FSB /4 = 200, AGP /12, PCI D4 /24.
    {"ics951402", 8, 10, 7, kMnStraps, false, PowerOn({{15, 0x44}, {16, 0x90}, {17, 0x0D}}), Ics951402},
    // FSB /4 = 200 (byte 0 bits 1:0 = 0), AGP fixed 66.67.
    {"ics950813", 8, 10, 7, kMnStraps, false, PowerOn({{0, 0xFC}}), Ics950813},
    // FSB /4 = 200, AGP from its register: 109 x 0.611 = 66.6.
    {"ics950224", 8, 10, 7, kMnStraps, false, PowerOn({{4, 0x80}, {5, 0x6D}, {15, 0x04}, {16, 0x09}}), Ics950224},
    // Byte count in byte 6 (7 bytes until raised to 25). FSB /4 = 200, AGP /12 from the VCO.
    {"ics950403", 6, 10, 7, kMnStraps, false, PowerOn({{6, 0x07}, {8, 0x00}, {15, 0x94}, {21, 0x01}}), Ics950403},
    // Byte count in byte 6, layout B. FSB /4 = 200, AGP and PCI fixed at 66 / 33.
    {"ics950405", 6, 10, 7, kMnStraps, false, PowerOn({{6, 0x07}, {8, 0x00}, {15, 0x04}}), Ics950405},
    // FSB /4 = 200, AGP /12 from the VCO (byte 4 bit 7 clear).
    {"ics950220", 8, 10, 7, kMnStraps, false, PowerOn({{4, 0x00}, {15, 0x04}, {16, 0x09}}), Ics950220},
    // FSB /6 = 133.4, AGP /12 (byte 17), PCI D4 /24 (byte 16 bits 7:4).
    {"ics924802", 8, 10, 7, kMnStraps, false, PowerOn({{15, 0x55}, {16, 0xD0}, {17, 0x09}}), Ics924802},
    // M 9, N 504 (666.4 MHz): FSB /4 = 166.6, AGP /10, PCI D9 /20.
    {"ics950211", 8, 10, 7, kMnStraps, false, PowerOn({{4, 0x80}, {11, 0x89}, {12, 0xF8}, {15, 0x04}, {16, 0xA6}}),
     Ics950211},
    // Select code in byte 0 bits 4:0 (strap 7: 200 MHz) until bit 7 selects by software.
    {"ics951412", 8, 0, 7, SelectCodeStraps(0, 0x1F), true, PowerOn({{0, 0x07}, {8, 0x10}, {11, 0x00}, {12, 0x00}}),
     Ics951412},
    // Select code in byte 4 bits 7:4 and bit 2 (strap 3: 133.34 MHz) until bit 3 selects by software.
    {"ics924801", 8, 4, 3, SelectCodeStraps(4, 0xF4), true,
     PowerOn({{0, 0xFF}, {4, 0x30}, {8, 0x10}, {11, 0x00}, {12, 0x00}}), Ics924801},
};

}  // namespace

const IcsChipModel* FindIcsChipModel(const std::string& name) {
    for (const IcsChipModel& model : kIcsChipModels)
        if (name == model.name) return &model;
    return nullptr;
}

const IcsChipModel* IcsChipModelsBegin() { return std::begin(kIcsChipModels); }
const IcsChipModel* IcsChipModelsEnd() { return std::end(kIcsChipModels); }

CIcsMnChip::CIcsMnChip(CSimBoard* b, const IcsChipModel& m) : CIcsBlockChip(b, m.powerOn, m.countByte, -1), model(m), strap(m.powerOn) {
    Apply();
}

bool CIcsMnChip::Programmed() const {
    return model.enableByte < 0 || ((regs[model.enableByte] >> model.enableBit) & 1);
}

CIcsBlockChip::RegisterImage CIcsMnChip::InForce() const {
    RegisterImage image = regs;
    if (Programmed()) return image;
    for (const IcsStrapField& field : model.straps) {
        if (field.byte < 0) continue;
        image[field.byte] = static_cast<uint8_t>((image[field.byte] & ~field.mask) | (strap[field.byte] & field.mask));
    }
    return image;
}

uint8_t CIcsMnChip::ReadRegister(int index) const {
    if (!model.strapsReadBack) return regs[index];
    return InForce()[index];
}

void CIcsMnChip::Apply() {
    out = model.outputs(InForce(), out);
    if (!board) return;
    if (board->FsbMhz() != out.fsbMhz) board->SetFsbMhz(out.fsbMhz);
    board->agpMhz = out.agpMhz;
    board->pciMhz = out.pciMhz;
    board->pcieMhz = out.pcieMhz;
}
