// Identification of the other vendors' processors. They keep the vendor's name and class for
// now; their multiplier readers are in ratio_readers.h.
#pragma once

class CpuRecord;

void IdentifyAmd(CpuRecord& r);
void IdentifyCyrix(CpuRecord& r);
void IdentifyViaIdt(CpuRecord& r);
void IdentifyTransmeta(CpuRecord& r);
