// Identification of the VIA/IDT, Cyrix and Transmeta processors, and the AMD-style cache
// leaves (0x80000005 and 0x80000006) that the AMD, VIA and Transmeta routines share.
#pragma once

#include <cstdint>

class CpuRecord;

void IdentifyCyrix(CpuRecord& r);
void IdentifyViaIdt(CpuRecord& r);
void IdentifyTransmeta(CpuRecord& r);

// Leaf 0x80000001 EAX: extFamily (11:8), extModel (7:4) and stepping (3:0, replacing leaf 1's).
void ReadExtendedSignature(CpuRecord& r);

// L1 instruction (EDX) and data (ECX) caches of leaf 0x80000005: size 31:24, associativity
// 23:16, line 7:0.
void ReadAmdStyleL1(CpuRecord& r);
// L2 of leaf 0x80000006 ECX: size 31:16, associativity 15:12, line 7:0.
void ReadAmdStyleL2(CpuRecord& r);
