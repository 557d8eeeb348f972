/*
 * Models three clock chips that share one flow but differ in register layout, described by a table
 * row and told apart by its load and enable registers. Divider writes only change the image; the
 * load bit turns them into fsbMhz, which is kept. The AGP and PCI selection is read afresh after
 * every write and applied to that kept FSB.
 */
#include "sim/word_access_chip.h"

namespace {

constexpr int kModeRegister = 16;

// Each chip holds a reference to its row, which static storage keeps valid. The load register 23
// and the enable register -1 also serve as layout markers in the code below.
constexpr WordAccessPart kParts[] = {
    {"clock-2360408", 0x08, 40, 31, 31, 0x02, 17, 21},
    {"clock-2360802", 0x80, 40, -1, 31, 0x01, 17, 21},
    {"clock-2560266", 0x08, 37, 31, 23, 0x01, 17, 19},
};

// The power-on blocks: 200 MHz, AGP 66.67 and PCI 33.33 MHz from the FSB.
std::vector<uint8_t> PowerOnImage(const WordAccessPart& part) {
    std::vector<uint8_t> regs(part.registerCount, 0x00);
    regs[0] = 0xFF;  // outputs on, mode bit set
    // Check: (99 + 99 + 2) / 2 * 24 / 12 = 200 MHz, and 4 + 2 gives the ratio.
    if (part.loadRegister == 23) {  // 2560266: N2 99, N1 99, M 11 over 24 MHz; ratio 6
        regs[17] = 99, regs[18] = 99, regs[19] = 11, regs[31] = 4 << 5;
    } else if (part.enableRegister < 0) {  // 2360802: N 197, M 22; ratio 6
        // Check: (197 + 3) * 24 / 24 = 200 MHz, and selection 3 + 3 gives the ratio.
        regs[18] = 197, regs[21] = 22, regs[31] = 3 << 2;
    } else {  // 2360408: N1 198, N2 198, M 22; ratio 6
        // Check: (198 + 198 + 4) / 2 * 24 / 24 = 200 MHz, and selection 4 + 2 gives the ratio.
        regs[18] = 198, regs[20] = 198, regs[21] = 22, regs[31] = 4 << 3;
    }
    return regs;
}

struct FixedClocks {
    double agp, pci;
};

}  // namespace

const WordAccessPart* CSimWordAccessChip::FindPart(const std::string& model) {
    for (const WordAccessPart& p : kParts)
        if (model == p.model) return &p;
    return nullptr;
}

CSimWordAccessChip::CSimWordAccessChip(CSimBoard* board, const WordAccessPart& part)
    : CSimSmbusClockChip(board, PowerOnImage(part)), part(part) {
    PowerOn();
}

bool CSimWordAccessChip::WordAccess() const {
    // The power-on image has the mode bit set and byte 16 zero, so a chip starts with block access
    // only.
    return (regs[kModeRegister] & 3) == 3 && !(regs[0] & part.modeBit);
}

CSimSmbusClockChip::Access CSimWordAccessChip::Select(uint8_t command, int* reg) const {
    if (!WordAccess()) return command == 0 ? Access::Block : Access::Refused;
    if (command >= part.registerCount) return Access::Refused;
    *reg = command;
    return Access::Register;
}

double CSimWordAccessChip::DividerFsb() const {
    if (part.loadRegister == 23) {
        const double ref = ((regs[31] >> 3) & 3) == 1 ? 48.0 : 24.0;
        return (regs[17] + regs[18] + 2) / 2.0 * ref / (regs[19] + 1);
    }
    const int m = regs[21] & 0x3F;
    if (part.enableRegister < 0) return ((regs[17] & 1) * 256 + regs[18] + 3) * 24.0 / (m + 2);
    const int n1 = (regs[17] & 3) * 256 + regs[18], n2 = (regs[19] & 3) * 256 + regs[20];
    return (n1 + n2 + 4) / 2.0 * 24.0 / (m + 2);
}

CSimSmbusClockChip::Clocks CSimWordAccessChip::ClocksAt(double fsb) const {
    Clocks c;
    c.fsbMhz = fsb;
    c.pcieMhz = 100.0;
    // A ratio of 0 marks the fixed clocks; the real ratios start at 2.
    int ratio = 0;
    FixedClocks fixed{0, 0};
    if (part.loadRegister == 23) {
        ratio = (regs[31] >> 5) + 2;
    } else if (part.enableRegister < 0) {
        const int sel = (regs[31] >> 2) & 7;
        constexpr FixedClocks kFixed[3] = {{66.67, 33.335}, {75.0, 37.5}, {88.0, 44.0}};
        // Selections 0 to 4 give ratios 3 to 7; 5 to 7 index the fixed pairs.
        if (sel < 5) ratio = sel + 3;
        else fixed = kFixed[sel - 5];
    } else {
        const int sel = (regs[31] >> 3) & 7;
        constexpr FixedClocks kFixed[3] = {{88.0, 44.0}, {75.0, 37.5}, {66.67, 33.335}};
        if (sel < 5) ratio = sel + 2;
        else fixed = kFixed[sel - 5];
    }
    c.pciMhz = ratio ? fsb / ratio : fixed.pci;
    c.agpMhz = ratio ? 2 * c.pciMhz : fixed.agp;
    return c;
}

void CSimWordAccessChip::PowerOn() {
    fsbMhz = DividerFsb();
    Drive(ClocksAt(fsbMhz));
}

bool CSimWordAccessChip::Takes(int reg) const {
    const bool divider = reg >= part.firstDivider && reg <= part.lastDivider;
    // Registers outside the divider range are taken whether or not the enable bit is set.
    return !divider || part.enableRegister < 0 || (regs[part.enableRegister] & 0x01);
}

void CSimWordAccessChip::Written(int first, int count) {
    if (count == 1 && first == part.loadRegister && (regs[first] & part.loadBit)) {
        // The new FSB is computed before the bits clear. Clearing the enable bit closes the
        // dividers again, so the next change has to open them first.
        fsbMhz = DividerFsb();
        regs[first] &= static_cast<uint8_t>(~part.loadBit);
        if (part.enableRegister >= 0) regs[part.enableRegister] &= 0xFE;
    }
    Drive(ClocksAt(fsbMhz));
}
