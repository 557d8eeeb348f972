// The ICS chips that pick their clocks from a fixed table by a select code in the register
// block: the class keeps the index of the row the chip runs, reports the row's clocks, and
// writes the code of a row chosen with SetFrequencyIndex. No FSB setter, no limits.
#pragma once

#include <string>

#include "pll/pll.h"

struct FreqTableRow {
    int code;
    float fsbMhz;
    float auxMhz;
    float agpMhz;
    float pciMhz;
};

class CPllFreqTable : public CPll {
public:
    CPllFreqTable(const FreqTableRow* rows, int rowCount);

    int SetFrequencyIndex(int index) override;
    int GetFrequencyIndex() override;

    // The first row whose code is code, or -1.
    int LookupTableCode(int code) const;
    // The row's clocks into the clock fields; nothing for an index outside the table.
    void ApplyTableRow(int index);

    // The row whose FSB is mhz (within half the closest rows' gap), or -1.
    int RowOfFsb(float mhz) const;
    // The row whose FSB lies nearest to mhz.
    int NearestRow(float mhz) const;
    // The rows' FSB clocks, "100.00, 102.00, ...".
    std::string FsbList() const;

    // The row of a code just read (clocks unknown for a code of no row).
    void ApplyCode(int code);

    const FreqTableRow* rows;
    const int rowCount;
    int tableIndex;  // the row in force or chosen; -1 for a code in no row
};

// 13 rows; software select in byte 0 (bit 7), code in byte 0 bits 4:0.
class CPllIcs951412 : public CPllFreqTable {
public:
    CPllIcs951412();
    int ReadRegisters() override;
    int WriteRegisters() override;
};

// 17 rows; code in byte 4 bits 7:4 and bit 2.
class CPllIcs924801 : public CPllFreqTable {
public:
    CPllIcs924801();
    int ReadRegisters() override;
    int WriteRegisters() override;
};

// The table of a frequency-table chip object, or null for every other chip.
const CPllFreqTable* FrequencyTableOf(const CPll* pll);
