// The core-to-bus multiplier and the bus code from each family's model-specific registers.
// Each reader runs on the processor being identified and logs what it reads.
#pragma once

class CpuRecord;

// Intel.
void ReadP6Ratio(CpuRecord& r);
void ReadP4Ratio(CpuRecord& r);
void ReadPentiumMRating(CpuRecord& r);
// AMD.
void ReadK6Ratio(CpuRecord& r);
void ReadK7Ratio(CpuRecord& r);
void ReadK8Ratio(CpuRecord& r);
// VIA and IDT.
void ReadWinChipC2Ratio(CpuRecord& r);
void ReadWinChip3Ratio(CpuRecord& r);
void ReadC3Ratio(CpuRecord& r);
void ReadEzraRatio(CpuRecord& r);
void ReadNehemiahRatio(CpuRecord& r);
