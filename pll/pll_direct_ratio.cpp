/*
 * Reads a clock chip's register block into an image, decodes N, M, reference and AGP ratio into
 * clocks, and writes changed dividers back. CPllDirectRatio does the shared work from a layout,
 * while the derived classes supply the reference and ratio decoding. SetFsb changes only the
 * fields; WriteRegisters puts them into the image and sends it, so a successful ReadRegisters must
 * come first.
 */
#include "pll/pll_direct_ratio.h"

#include <algorithm>
#include <cmath>

#include "platform/os.h"

namespace {

constexpr unsigned kLoadWaitMs = 200;
// Keeps N within seven bits even after rounding, which suits the narrow layouts as well as the
// wide one.
constexpr double kNLimit = 126.0;

constexpr DirectRatioLayout k3283300 = {8, false, 0x7E, true, 50, 100.0f, 400.0f};
constexpr DirectRatioLayout k3283470 = {7, false, 0x7E, true, 50, 66.67f, 300.0f};
constexpr DirectRatioLayout k3283460 = {8, true, 0xFE, false, 30, 66.67f, 300.0f};

constexpr float k3283300ReferenceMhz = 95.995f;
constexpr float k3283470ReferenceMhz = 96.016f;
// 0x3283460: the reference by byte 0 bits 1:0.
constexpr float k3283460References[4] = {32.005333f, 48.008f, 96.016f, 64.010666f};

// AGP ratio by a code; 0 keeps the ratio decoded before.
struct RatioRow {
    int code;
    float ratio;
};
// 0x3283300 by byte 0 bits 4:1 (others 1.5).
constexpr RatioRow k3283300Ratios[] = {
    {0, 0.0f}, {1, 0.0f},
    {5, 2.0f}, {11, 2.0f}, {12, 2.0f},
    {6, 2.5f}, {13, 2.5f}, {14, 2.5f},
    {7, 3.0f}, {15, 3.0f},
};
// 0x3283470 with byte 4 bits 5:4 = 0, by 8 x (byte 0 bit 1) + byte 0 bits 6:4 (others 1.5).
constexpr RatioRow k3283470Ratios[] = {
    {0, 1.0f}, {4, 1.0f}, {8, 1.0f},
    {2, 2.0f}, {3, 2.0f}, {7, 2.0f}, {15, 2.0f},
    {6, 2.5f}, {11, 2.5f},
    {10, 3.0f}, {14, 3.0f},
};
// 0x3283460 by byte 0 bits 2:0.
constexpr float k3283460Ratios[8] = {1.0f, 1.5f, 3.0f, 2.0f, 1.0f, 1.5f, 3.0f, 2.0f};

// A listed ratio of 0 differs from a missing code: the former tells the caller to keep its ratio,
// the latter gives otherwise.
template <size_t N> float RatioOf(const RatioRow (&rows)[N], int code, float otherwise) {
    for (const RatioRow& row : rows)
        if (row.code == code) return row.ratio;
    return otherwise;
}

}  // namespace

CPllDirectRatio::CPllDirectRatio(const DirectRatioLayout& layout)
    : referenceMhz(0), n(0), m(0), ratio(0), layout(layout) {}

bool CPllDirectRatio::FieldsValid() const { return m != 0 && n != 0; }

// A short block sets regCount to 0, which also makes WriteRegisters refuse. When N or M is not
// valid the read still succeeds, but the clocks keep their earlier values.
int CPllDirectRatio::ReadRegisters() {
    ReadBlockIntoImage();
    if (regCount < kMinimumBytes) {
        regCount = 0;
        return 0;
    }
    n = regs[layout.nByte] & (layout.nWide ? 0xFF : 0x7F);
    m = (regs[kMByte] & layout.mMask) >> 1;
    DecodeReferenceAndRatio();
    if (FieldsValid()) UpdateClocks();
    return 1;
}

void CPllDirectRatio::UpdateClocks() {
    if (m <= 0 || !(referenceMhz > 0)) return;
    fsbMhz = static_cast<float>(n * static_cast<double>(referenceMhz) / m);
    // Until a ratio is known AGP and PCI are not available (rather than a division by 0).
    agpMhz = ratio > 0 ? fsbMhz / ratio : -1.0f;
    pciMhz = ratio > 0 ? agpMhz / 2 : -1.0f;
}

// Starts at the layout's largest M and lowers it until N fits. On 0x3283300 a target of 400 MHz
// needs N = 208 at M = 50, so M falls to 30, where N = 125 gives 399.98 MHz.
int CPllDirectRatio::SetFsb(float mhz) {
    // Without a reference (nothing read yet) there is nothing to compute from.
    if (std::isnan(mhz) || !(referenceMhz > 0)) return 0;
    const double target = std::clamp(mhz, layout.fsbMin, layout.fsbMax);
    int trial = layout.searchStartM;
    double value = target * trial / referenceMhz;
    while (value > kNLimit && trial > 1) {
        --trial;
        value = target * trial / referenceMhz;
    }
    m = trial;
    n = static_cast<int>(value + 0.5);
    UpdateClocks();
    return 1;
}

int CPllDirectRatio::WriteRegisters() {
    if (regCount < kMinimumBytes) return 0;
    uint8_t& nByte = regs[layout.nByte];
    nByte = layout.nWide ? static_cast<uint8_t>(n) : static_cast<uint8_t>((nByte & 0x80) | (n & 0x7F));
    uint8_t& mByte = regs[kMByte];
    const uint8_t kept = layout.keepBit7 ? (mByte & 0x80) : 0;
    // M sits one bit up, which leaves the load bit clear for the first write. M = 30 gives 0x3C,
    // or 0xBC with bit 7 kept; the second write then sends 0xBD.
    mByte = static_cast<uint8_t>(((2 * m) & layout.mMask) | kept);
    WriteImage(regCount);
    // The second write with the load bit set puts the new dividers in force.
    mByte |= 0x01;
    int loaded = WriteImage(regCount);
    Os().Sleep(kLoadWaitMs);
    return loaded;
}

float CPllDirectRatio::GetFsbMin() { return layout.fsbMin; }
float CPllDirectRatio::GetFsbMax() { return layout.fsbMax; }

CPll3283300::CPll3283300() : CPllDirectRatio(k3283300) {}

// The reference is a constant for this part, so Init must run before a read can yield clocks or
// SetFsb can work.
int CPll3283300::Init() {
    referenceMhz = k3283300ReferenceMhz;
    return 1;
}

void CPll3283300::DecodeReferenceAndRatio() {
    const float r = RatioOf(k3283300Ratios, (regs[0] >> 1) & 0x0F, 1.5f);
    if (r > 0) ratio = r;  // codes 0 and 1 keep the ratio
}

CPll3283470::CPll3283470() : CPllDirectRatio(k3283470) {}

int CPll3283470::Init() {
    referenceMhz = k3283470ReferenceMhz;
    return 1;
}

void CPll3283470::DecodeReferenceAndRatio() {
    switch ((regs[4] >> 4) & 3) {
    case 1: ratio = 2.0f; break;
    case 2: ratio = 2.5f; break;
    case 3: ratio = 3.0f; break;
    // Byte 0 = 0x22 has bit 1 set and 2 in bits 6:4, so the code is 8 + 2 = 10 and the ratio 3.0.
    default: ratio = RatioOf(k3283470Ratios, 8 * ((regs[0] >> 1) & 1) + ((regs[0] >> 4) & 7), 1.5f); break;
    }
}

CPll3283460::CPll3283460() : CPllDirectRatio(k3283460) {}

// The reference comes from the chip, so SetFsb returns 0 until a read has succeeded. Byte 0 = 2
// selects 96.016 MHz and ratio 3.0; bit 2 does not alter the ratio, as the table's halves are
// equal.
void CPll3283460::DecodeReferenceAndRatio() {
    referenceMhz = k3283460References[regs[0] & 3];
    ratio = k3283460Ratios[regs[0] & 7];
}

// Bit 0 is the load bit, so a byte of 1 still means M = 0; above 1, M is at least 1.
bool CPll3283460::FieldsValid() const { return regs[kMByte] > 1 && n != 0; }
