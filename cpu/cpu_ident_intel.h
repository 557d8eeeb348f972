// Intel identification: names, code names, packages, caches and the multiplier readers, by
// family (P5, P6, NetBurst).
#pragma once

class CpuRecord;

void IdentifyIntel(CpuRecord& r);
void IdentifyP5(CpuRecord& r);
void IdentifyP6(CpuRecord& r);
void IdentifyP4(CpuRecord& r);

void ReadP4ProcessorNumber(CpuRecord& r);
// The microcode update revision (high half of MSR 0x8B after CPUID leaf 1), -1 on failure.
int ReadMicrocodeRevision(CpuRecord& r);
void ReadP4Platform(CpuRecord& r);
void ReadP6Platform(CpuRecord& r);
void ReadP6L2Control(CpuRecord& r);
void DecodeP4Descriptors(CpuRecord& r);
void DecodeP6L1Descriptors(CpuRecord& r);
void DecodeP6L2Descriptor(CpuRecord& r);
void SetP5L1(CpuRecord& r);
