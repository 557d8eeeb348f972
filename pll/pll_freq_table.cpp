#include "pll/pll_freq_table.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

constexpr unsigned kTableWaitMs = 200;

// code, FSB, aux (the FSB), AGP, PCI.
constexpr FreqTableRow kIcs951412Rows[] = {
    {4, 100.0f, 100.0f, 66.67f, 33.34f},   {12, 102.0f, 102.0f, 68.0f, 34.0f},
    {5, 133.34f, 133.34f, 66.67f, 33.34f}, {13, 136.0f, 136.0f, 68.0f, 34.0f},
    {6, 166.67f, 166.67f, 66.67f, 33.34f}, {14, 170.0f, 170.0f, 68.0f, 34.0f},
    {2, 180.0f, 180.0f, 60.0f, 30.0f},     {8, 186.0f, 186.0f, 62.0f, 31.0f},
    {10, 190.0f, 190.0f, 63.34f, 31.67f},  {7, 200.0f, 200.0f, 66.67f, 33.34f},
    {15, 204.0f, 204.0f, 68.0f, 34.0f},    {11, 210.0f, 210.0f, 70.0f, 35.0f},
    {9, 214.0f, 214.0f, 71.34f, 35.67f},
};

constexpr FreqTableRow kIcs924801Rows[] = {
    {0, 66.67f, 66.67f, 66.67f, 33.34f},    {16, 90.0f, 90.0f, 60.0f, 30.0f},
    {1, 100.0f, 100.0f, 66.67f, 33.34f},    {17, 100.9f, 100.9f, 67.27f, 33.63f},
    {18, 103.0f, 103.0f, 68.67f, 34.33f},   {24, 107.0f, 107.0f, 71.33f, 35.67f},
    {27, 110.0f, 110.0f, 73.33f, 36.67f},   {8, 112.0f, 112.0f, 67.2f, 33.6f},
    {9, 124.0f, 124.0f, 62.0f, 31.0f},      {3, 133.34f, 133.34f, 66.67f, 33.34f},
    {19, 133.9f, 133.9f, 68.67f, 33.48f},   {21, 137.33f, 137.33f, 68.67f, 34.33f},
    {10, 138.0f, 138.0f, 69.0f, 34.5f},     {26, 142.67f, 142.67f, 71.33f, 35.67f},
    {29, 146.67f, 146.67f, 73.33f, 36.67f}, {11, 150.0f, 150.0f, 60.0f, 30.0f},
    {2, 166.67f, 166.67f, 66.67f, 33.34f},
};

}  // namespace

CPllFreqTable::CPllFreqTable(const FreqTableRow* r, int count) : rows(r), rowCount(count), tableIndex(-1) {
    // Nothing is known of the clocks before the first read.
    fsbMhz = auxMhz = agpMhz = pciMhz = pcieMhz = -1.0f;
}

int CPllFreqTable::LookupTableCode(int code) const {
    for (int i = 0; i < rowCount; ++i)
        if (rows[i].code == code) return i;
    return -1;
}

void CPllFreqTable::ApplyTableRow(int index) {
    if (index < 0 || index >= rowCount) return;
    fsbMhz = rows[index].fsbMhz;
    auxMhz = rows[index].auxMhz;
    agpMhz = rows[index].agpMhz;
    pciMhz = rows[index].pciMhz;
}

int CPllFreqTable::SetFrequencyIndex(int index) {
    if (index < 0 || index >= rowCount) return 0;  // only rows that exist
    tableIndex = index;
    ApplyTableRow(index);
    return 1;
}

int CPllFreqTable::GetFrequencyIndex() { return tableIndex; }

int CPllFreqTable::NearestRow(float mhz) const {
    int best = 0;
    for (int i = 1; i < rowCount; ++i)
        if (std::fabs(rows[i].fsbMhz - mhz) < std::fabs(rows[best].fsbMhz - mhz)) best = i;
    return best;
}

int CPllFreqTable::RowOfFsb(float mhz) const {
    // The closest rows lie 0.56 MHz apart: a value within a quarter of a MHz names one row.
    constexpr float kTolerance = 0.25f;
    if (!(mhz > 0)) return -1;
    const int row = NearestRow(mhz);
    return std::fabs(rows[row].fsbMhz - mhz) <= kTolerance ? row : -1;
}

std::string CPllFreqTable::FsbList() const {
    std::string text;
    for (int i = 0; i < rowCount; ++i) {
        char value[32];
        std::snprintf(value, sizeof(value), "%s%.2f", i ? ", " : "", rows[i].fsbMhz);
        text += value;
    }
    return text;
}

const CPllFreqTable* FrequencyTableOf(const CPll* pll) { return dynamic_cast<const CPllFreqTable*>(pll); }

// ICS951412 ---------------------------------------------------------------------------------

CPllIcs951412::CPllIcs951412() : CPllFreqTable(kIcs951412Rows, static_cast<int>(std::size(kIcs951412Rows))) {}

void CPllFreqTable::ApplyCode(int code) {
    tableIndex = LookupTableCode(code);
    if (tableIndex < 0) fsbMhz = auxMhz = agpMhz = pciMhz = -1.0f;  // a code of no row: unknown
    ApplyTableRow(tableIndex);
}

int CPllIcs951412::ReadRegisters() {
    // A chip that gives nothing is not there: nothing is written to it.
    if (!ReadBlockIntoImage(kTableWaitMs)) return 0;
    // Select by software (bit 7 set, bits 6 and 4 cleared) so that the code reads back as the
    // one in force, then read again.
    regs[0] = static_cast<uint8_t>((regs[0] & 0x2F) | 0x80);
    WriteImage(regCount);
    ReadBlockIntoImage(kTableWaitMs);
    if (regCount < 1) return 0;
    ApplyCode(regs[0] & 0x1F);
    return 1;
}

int CPllIcs951412::WriteRegisters() {
    // Nothing read, or a code in no row: nothing defined to send.
    if (regCount <= 0 || tableIndex < 0) return 0;
    regs[0] = static_cast<uint8_t>(rows[tableIndex].code | (regs[0] & 0x20) | 0x80);
    return WriteImage(regCount);
}

// ICS924801 ---------------------------------------------------------------------------------

CPllIcs924801::CPllIcs924801() : CPllFreqTable(kIcs924801Rows, static_cast<int>(std::size(kIcs924801Rows))) {}

int CPllIcs924801::ReadRegisters() {
    // The select code lies in byte 4: a shorter answer (or none) holds no clocks.
    if (ReadBlockIntoImage() < 5) {
        regCount = 0;
        return 0;
    }
    ApplyCode((regs[4] >> 4) + 16 * ((regs[4] >> 2) & 1));
    return 1;
}

int CPllIcs924801::WriteRegisters() {
    if (regCount <= 0 || tableIndex < 0) return 0;
    const int code = rows[tableIndex].code;
    regs[4] = static_cast<uint8_t>((code & 0x0F) << 4 | 0x08 | ((code >> 4) & 1) << 2);
    return WriteImage(regCount);
}
