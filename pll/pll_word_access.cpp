#include "pll/pll_word_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os.h"
#include "smbus/smbus.h"

namespace {

// Register layout of the parts (byte of the image).
constexpr int kPllFirst = 17;  // the divider registers start here
constexpr int kLoadRegister23 = 23;
constexpr uint8_t kWordModeValue = 3;  // byte 16 bits 1:0 in word access
constexpr uint8_t kModeBits = 0x03;

// What a 3-bit AGP selection gives: a ratio of PCI to the FSB, or fixed AGP and PCI clocks.
struct AgpChoice {
    int ratio;  // 0: fixed clocks
    float agpMhz;
    float pciMhz;
};

constexpr AgpChoice kAgp2360408[8] = {
    {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0},
    {0, 88.0f, 44.0f},
    {0, 75.0f, 37.5f},
    {0, 66.67f, 33.335f},
};
constexpr AgpChoice kAgp2360802[8] = {
    {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0},
    {0, 66.67f, 33.335f},
    {0, 75.0f, 37.5f},
    {0, 88.0f, 44.0f},
};

constexpr WordAccessLayout k2360408 = {0x08, 40, 90.0f, 266.0f};
constexpr WordAccessLayout k2360802 = {0x80, 40, 100.0f, 400.0f};
constexpr WordAccessLayout k2560266 = {0x08, 37, 50.0f, 233.0f};

void SetField(uint8_t* byte, uint8_t mask, int value) {
    *byte = static_cast<uint8_t>((*byte & ~mask) | (value & mask));
}

// The largest M from start down whose V = (M + offset) x mhz / ref stays at or below limit;
// false when none does (M and V are then left alone).
bool SearchM(float mhz, double ref, int offset, double limit, int* m, double* v) {
    int trial = *m;
    double value = (trial + offset) * static_cast<double>(mhz) / ref;
    while (value > limit) {
        if (--trial < 0) return false;
        value = (trial + offset) * static_cast<double>(mhz) / ref;
    }
    *m = trial;
    *v = value;
    return true;
}

}  // namespace

CPllWordAccess::CPllWordAccess(const WordAccessLayout& layout)
    : accessMode(0), m(0), n1(0), n2(0), agpRatio(0), agpFixed(0), layout(layout) {}

int CPllWordAccess::ReadRegister(int reg, uint8_t* high, uint8_t* low) {
    uint16_t word = 0;
    if (!smbus || !smbus->ReadWord(kPllAddress, reg, &word)) return 0;
    *high = static_cast<uint8_t>(word >> 8);
    if (low) *low = static_cast<uint8_t>(word & 0xFF);
    return 1;
}

int CPllWordAccess::WriteRegister(int reg, uint8_t high, uint8_t low) {
    return smbus && smbus->WriteWord(kPllAddress, reg, static_cast<uint16_t>(low | high << 8));
}

int CPllWordAccess::SetRegisterBits(int reg, uint8_t bits, uint8_t* lowRead) {
    uint8_t high = 0, low = 0;
    if (!ReadRegister(reg, &high, &low)) return 0;
    if (lowRead) *lowRead = low;
    return WriteRegister(reg, static_cast<uint8_t>(high | bits), low);
}

int CPllWordAccess::SetAccessMode(int mode) {
    if (mode == accessMode) return 1;
    if (mode == kWordMode) {
        regs[0] &= static_cast<uint8_t>(~layout.modeBit);
        regs[kModeRegister] = kWordModeValue;
        if (!WriteImage(kModeRegister + 1)) return 0;
    } else if (mode == kNormalMode) {
        uint8_t high = 0, low = 0;
        if (!ReadRegister(kModeRegister, &high, &low)) return 0;
        if (!WriteRegister(kModeRegister, static_cast<uint8_t>(high & ~kModeBits), low)) return 0;
    } else {
        return 0;
    }
    accessMode = mode;
    return 1;
}

int CPllWordAccess::Init() {
    std::memset(regs, 0xFF, sizeof(regs));
    // The switch into word access sends bytes 0 to 16 back: a shorter block would have it
    // send filler the chip never gave.
    if (ReadBlockIntoImage() < kModeRegister + 1) return 0;
    accessMode = kNormalMode;  // it answered a block read
    return 1;
}

void CPllWordAccess::Shutdown() {
    // A chip that Init never saw in its normal mode was not switched: it is left alone.
    if (accessMode != 0) SetAccessMode(kNormalMode);
}

int CPllWordAccess::ReadRegisters() {
    registersRead = 0;
    if (!SetAccessMode(kWordMode)) return 0;
    int read = 1;
    for (int r = 0; r < layout.registerCount && read; ++r) read = ReadRegister(r, &regs[r]);
    // Back to block mode whatever happened: the chip is left as the board expects it.
    int back = SetAccessMode(kNormalMode);
    // A register that did not come gives nothing to decode, and nothing to write back.
    if (!read || !back) return 0;
    regCount = layout.registerCount;
    registersRead = 1;
    Decode();
    UpdateClocks();
    return 1;
}

int CPllWordAccess::WriteRegisters() {
    if (!registersRead) return 0;  // the fields hold nothing the chip said
    Encode();
    if (!SetAccessMode(kWordMode)) return 0;
    int programmed = Program();
    int back = SetAccessMode(kNormalMode);
    return programmed && back;
}

void CPllWordAccess::UpdateClocks() {
    fsbMhz = FsbFromFields();
    if (!agpFixed && agpRatio > 0) {
        pciMhz = fsbMhz / agpRatio;
        agpMhz = 2 * pciMhz;
    }
}

int CPllWordAccess::SetFsb(float mhz) {
    if (std::isnan(mhz)) return 0;
    if (!Search(std::clamp(mhz, layout.fsbMin, layout.fsbMax))) return 0;
    UpdateClocks();
    return 1;
}

int CPllWordAccess::GetAgpDivider() {
    if (agpFixed) return 255;
    return agpRatio > 0 ? agpRatio : -1;
}

float CPllWordAccess::GetFsbMin() { return layout.fsbMin; }
float CPllWordAccess::GetFsbMax() { return layout.fsbMax; }

namespace {
void TakeAgpChoice(const AgpChoice& choice, CPllWordAccess* pll) {
    pll->agpFixed = choice.ratio == 0;
    if (choice.ratio) {
        pll->agpRatio = choice.ratio;
    } else {
        pll->agpMhz = choice.agpMhz;
        pll->pciMhz = choice.pciMhz;
    }
}
}  // namespace

// 0x2360408: two N registers of 10 bits, FSB = (N1 + N2 + 4) / 2 x 24 / (M + 2).
CPll2360408::CPll2360408() : CPllWordAccess(k2360408) {}

void CPll2360408::Decode() {
    n1 = (regs[17] & 3) * 256 + regs[18];
    n2 = (regs[19] & 3) * 256 + regs[20];
    m = regs[21] & 0x3F;
    TakeAgpChoice(kAgp2360408[(regs[31] >> 3) & 7], this);
}

float CPll2360408::FsbFromFields() const { return static_cast<float>((n1 + n2 + 4) / 2.0 * 24.0 / (m + 2)); }

int CPll2360408::Search(float mhz) {
    double v = 0;
    if (!SearchM(mhz, 24.0, 2, 1022.0, &m, &v)) return 0;
    n1 = static_cast<int>(v) - 2;
    n2 = static_cast<int>(v) - 1;
    return 1;
}

void CPll2360408::Encode() {
    SetField(&regs[17], 0x03, n1 >> 8);
    regs[18] = static_cast<uint8_t>(n1 & 0xFF);
    SetField(&regs[19], 0x03, n2 >> 8);
    regs[20] = static_cast<uint8_t>(n2 & 0xFF);
    SetField(&regs[21], 0x3F, m);
}

int CPll2360408::Program() {
    // Bit 0 of register 31 opens the divider registers, bit 1 loads them.
    uint8_t low = 0;
    if (!SetRegisterBits(kControlRegister, 0x01, &low)) return 0;
    for (int r = kPllFirst; r <= 21; ++r)
        if (!WriteRegister(r, regs[r], low)) return 0;
    if (!SetRegisterBits(kControlRegister, 0x02)) return 0;
    Os().Sleep(kProgramWaitMs);
    return 1;
}

// 0x2360802: one 9-bit N, FSB = (N + 3) x 24 / (M + 2).
CPll2360802::CPll2360802() : CPllWordAccess(k2360802) {}

void CPll2360802::Decode() {
    n1 = (regs[17] & 1) * 256 + regs[18];
    m = regs[21] & 0x3F;
    TakeAgpChoice(kAgp2360802[(regs[31] >> 2) & 7], this);
}

float CPll2360802::FsbFromFields() const { return static_cast<float>((n1 + 3) * 24.0 / (m + 2)); }

int CPll2360802::Search(float mhz) {
    double v = 0;
    if (!SearchM(mhz, 24.0, 2, 510.0, &m, &v)) return 0;
    n1 = static_cast<int>(v) - 3;
    return 1;
}

void CPll2360802::Encode() {
    SetField(&regs[17], 0x01, n1 >> 8);
    regs[18] = static_cast<uint8_t>(n1 & 0xFF);
    SetField(&regs[21], 0x3F, m);
}

int CPll2360802::Program() {
    for (int r : {17, 18, 21})
        if (!WriteRegister(r, regs[r], regs[r])) return 0;
    Os().Sleep(kProgramWaitMs);
    // Bit 0 of register 31 loads the new dividers.
    if (!SetRegisterBits(kControlRegister, 0x01)) return 0;
    Os().Sleep(kProgramWaitMs);
    return 1;
}

// 0x2560266: two 8-bit N and an 8-bit M over a 24 or 48 MHz reference.
CPll2560266::CPll2560266() : CPllWordAccess(k2560266), referenceMhz(24.0f) {}

void CPll2560266::Decode() {
    n2 = regs[17];
    n1 = regs[18];
    m = regs[19];
    referenceMhz = ((regs[31] >> 3) & 3) == 1 ? 48.0f : 24.0f;
    int code = regs[31] >> 5;
    if (code < 7) agpRatio = code + 2;  // 7 keeps the ratio
    agpFixed = 0;
}

float CPll2560266::FsbFromFields() const {
    return static_cast<float>((n1 + n2 + 2) / 2.0 * referenceMhz / (m + 1));
}

int CPll2560266::Search(float mhz) {
    double v = 0;
    if (!SearchM(mhz, referenceMhz, 1, 254.0, &m, &v)) return 0;
    n2 = static_cast<int>(v) - 1;
    n1 = static_cast<int>(v) - 2;
    return 1;
}

void CPll2560266::Encode() {
    regs[17] = static_cast<uint8_t>(n2 & 0xFF);
    regs[18] = static_cast<uint8_t>(n1 & 0xFF);
    regs[19] = static_cast<uint8_t>(m & 0xFF);
}

int CPll2560266::Program() {
    // Register 31 bit 0 opens the dividers, register 23 bit 0 loads them.
    if (!SetRegisterBits(kControlRegister, 0x01)) return 0;
    for (int r = kPllFirst; r <= 19; ++r)
        if (!WriteRegister(r, regs[r], regs[r])) return 0;
    if (!SetRegisterBits(kLoadRegister23, 0x01)) return 0;
    Os().Sleep(kProgramWaitMs);
    return 1;
}
