// AMD identification: names, code names, packages, caches and the multiplier readers of the
// K6, the K7 (Athlon, Duron, Athlon XP/MP, Sempron) and family 0Fh (Athlon 64, Opteron,
// Sempron, Turion).
#pragma once

class CpuRecord;

void IdentifyAmd(CpuRecord& r);
void IdentifyK6(CpuRecord& r);
void IdentifyK7(CpuRecord& r);
void IdentifyK8(CpuRecord& r);

// The brand id of leaf 0x80000001 EBX (or, without one, of leaf 1 EBX) into brandId; returns
// the brand's w, the number its name is made of.
int DecodeAmdBrand(CpuRecord& r);
