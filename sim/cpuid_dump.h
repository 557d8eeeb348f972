// CCpuidDump: a recorded processor in the EVEREST text layout: "CPUID LLLLLLLL: EAX-EBX-ECX-EDX"
// lines per logical processor (a leaf listed again is its next sub-leaf), then
// "MSR nnnnnnnn: hhhh-hhhh-hhhh-hhhh" lines shared by all, and a header line
// "CPU Type : ... (14 x 200)" naming the multiplier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_processor.h"

class CCpuidDump {
public:
    struct Leaf {
        uint32_t leaf;
        uint32_t subleaf;
        bool hasSubleaves;
        CSimProcessor::Regs regs;
    };

    // False with a message when the text holds no processor.
    bool Parse(const std::string& text, std::string* error);
    // Puts logical processor n's leaves and the registers on cpu.
    void ApplyTo(int logical, CSimProcessor& cpu) const;

    std::vector<std::vector<Leaf>> logical;
    std::vector<std::pair<uint32_t, uint64_t>> msrs;
    double multiplier = 0.0;  // 0 when the header does not say
};
