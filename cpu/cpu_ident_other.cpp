#include "cpu/cpu_ident_other.h"

#include "cpu/cpu_record.h"

// The vendor table has already named the processor after its vendor; the model-level
// naming of these parts is not built yet, so their multiplier stays unknown and the
// firmware's value is used instead.
void IdentifyAmd(CpuRecord&) {}
void IdentifyCyrix(CpuRecord&) {}
void IdentifyViaIdt(CpuRecord&) {}
void IdentifyTransmeta(CpuRecord&) {}
