// Processor profiles and recorded CPUID dumps for simulated processors.
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/board_file.h"
#include "sim/sim_processor.h"

// A built-in part: CPUID leaves and MSRs as the real part reports them.
struct ProfileLeaf {
    uint32_t leaf;
    uint32_t subleaf;
    bool hasSubleaves;
    uint32_t eax, ebx, ecx, edx;
};
struct ProfileMsr {
    uint32_t index;
    uint64_t value;
    uint64_t readOnly = 0;  // fields a write leaves alone; all ones: the register is read only
};
struct ProcessorProfile {
    const char* name;
    const char* description;
    double multiplier;
    std::span<const ProfileLeaf> leaves;
    std::span<const ProfileMsr> msrs;
};
std::span<const ProcessorProfile> ProcessorProfiles();
const ProcessorProfile* FindProcessorProfile(const std::string& name);

// Fills cpu from the entry's "profile" (a built-in part) or "dump" (a text dump in the
// EVEREST layout) and sets the multiplier they name. "logical" picks the logical processor:
// of a dump, its section; of a profile, the initial APIC id. Does nothing when the entry has
// neither. Throws CBoardError on a bad entry.
void ApplyProcessorProfile(const nlohmann::json& entry, CSimProcessor& cpu, const BoardContext& context,
                           const std::string& where);

// A second thread or core is no bootstrap processor: its APIC base has bit 8 clear, and its
// CPUID leaf 1 names its own APIC id.
void MakeLogicalProcessor(CSimProcessor& cpu, uint32_t apicId);
