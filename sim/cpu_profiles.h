// Processor profiles and recorded CPUID dumps for simulated processors.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sim/board_file.h"
#include "sim/sim_processor.h"

// Fills cpu from the entry's "profile" (a built-in part) or "dump" (a text dump in the
// EVEREST layout, with "logical" picking the logical processor). Does nothing when the entry
// has neither. Throws CBoardError on a bad entry.
void ApplyProcessorProfile(const nlohmann::json& entry, CSimProcessor& cpu, const BoardContext& context,
                           const std::string& where);
