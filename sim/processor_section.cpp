// The "processors" section: each entry is one logical processor, given as raw CPUID leaves
// and MSR values, or by a profile or a recorded dump (cpu_profiles.cpp).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "sim/board_file.h"
#include "sim/cpu_profiles.h"
#include "sim/json_util.h"
#include "sim/local_apic.h"

using nlohmann::json;

namespace {

// "0000002C" or "0x2C" as a register number; "0000-0000-0E12-000E" or "0x0E12000E" as a value.
uint64_t HexWords(const json& value, const std::string& where) {
    // A JSON number is taken as it is; only strings are read as hex.
    if (!value.is_string()) return JsonUnsigned(value, where);
    std::string digits;
    for (char c : value.get<std::string>())
        if (c != '-') digits += c;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
    // The 16-digit limit keeps stoull within 64 bits, and the digit check keeps it from stopping
    // early at a stray character. A bare "0x" is empty by now and is refused.
    if (digits.empty() || digits.size() > 16 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw CBoardError(where + ": expected hex digits");
    return std::stoull(digits, nullptr, 16);
}

// Keys name a leaf in hex with an optional sub-leaf after a dot; values hold the four registers in
// the order EAX, EBX, ECX, EDX.
void ApplyRawLeaves(const json& leaves, CSimProcessor& cpu, const std::string& where) {
    for (const auto& [key, value] : leaves.items()) {
        // "00000004.1" is sub-leaf 1 of leaf 4.
        std::string leafText = key, subText;
        if (auto dot = key.find('.'); dot != std::string::npos) {
            leafText = key.substr(0, dot);
            subText = key.substr(dot + 1);
        }
        const uint64_t leaf = HexWords(json(leafText), where + "." + key);
        const uint64_t subleaf = subText.empty() ? 0 : JsonUnsigned(json(subText), where + "." + key + " sub-leaf");
        if (leaf > 0xFFFFFFFFu || subleaf > 0xFFFFFFFFu) throw CBoardError(where + "." + key + ": leaves and sub-leaves are 32-bit");
        if (!value.is_string()) throw CBoardError(where + "." + key + ": expected \"EAX-EBX-ECX-EDX\"");
        unsigned r[4];
        char tail = 0;
        // The extra %c catches trailing text: a clean value converts exactly four fields, while
        // anything after EDX makes it five and is refused.
        if (std::sscanf(value.get<std::string>().c_str(), "%8x-%8x-%8x-%8x%c", &r[0], &r[1], &r[2], &r[3], &tail) != 4)
            throw CBoardError(where + "." + key + ": expected \"EAX-EBX-ECX-EDX\" in hex");
        // The last argument tells "00000004" from "00000004.0", which both carry sub-leaf 0.
        cpu.SetLeaf(static_cast<uint32_t>(leaf), static_cast<uint32_t>(subleaf), {r[0], r[1], r[2], r[3]}, !subText.empty());
    }
}

// Both the key and a string value are read as hex, with or without 0x; the number must fit 32
// bits, the value 64.
void ApplyRawMsrs(const json& msrs, CSimProcessor& cpu, const std::string& where) {
    for (const auto& [key, value] : msrs.items()) {
        const uint64_t index = HexWords(json(key), where + "." + key);
        if (index > 0xFFFFFFFFu) throw CBoardError(where + "." + key + ": an MSR number is 32-bit");
        cpu.SetMsr(static_cast<uint32_t>(index), HexWords(value, where + "." + key));
    }
}

}  // namespace

// Works in two passes: first every processor is created and configured, then the local APICs are
// built from the finished MSR and CPUID values. Errors throw CBoardError with the path of the
// entry, such as processors[1].msr.
void BuildProcessorSection(const json& section, const BoardContext& context) {
    if (!section.is_array() || section.empty()) throw CBoardError("processors: expected a list of at least one processor");
    for (size_t i = 0; i < section.size(); ++i) {
        const json& entry = section[i];
        const std::string where = "processors[" + std::to_string(i) + "]";
        if (!entry.is_object()) throw CBoardError(where + ": expected an object");
        CSimProcessor& cpu = context.board.AddProcessor();
        cpu.AttachClock(&context.board.Clock());
        // The profile goes first, so that the raw leaves and MSRs below are applied on top of it.
        ApplyProcessorProfile(entry, cpu, context, where);
        if (auto it = entry.find("cpuid"); it != entry.end()) ApplyRawLeaves(*it, cpu, where + ".cpuid");
        if (auto it = entry.find("msr"); it != entry.end()) ApplyRawMsrs(*it, cpu, where + ".msr");
        double multiplier = JsonNumberOr(entry, "multiplier", 0.0, where);
        // The default of 0.0 stands for "not given", so the range is checked only when the key is
        // present; an explicit 0 is an error and not a request for the fallback.
        if (entry.contains("multiplier") && !(multiplier > 0 && multiplier < 100))
            throw CBoardError(where + ".multiplier: expected a core-to-bus ratio above 0 and below 100");
        if (multiplier <= 0) multiplier = cpu.Multiplier();  // what the profile or dump names
        if (multiplier <= 0) {
            // The part runs at the ratio its clock register reports.
            uint64_t ratio = 0;
            // The ratio sits in bits 31:24 of the register: 0x0E000000 gives 14. A register that
            // is absent or holds 0 there leads to the error below.
            if (cpu.ReadMsr(0x2C, &ratio)) multiplier = static_cast<double>((ratio >> 24) & 0xFF);
        }
        if (multiplier <= 0) throw CBoardError(where + ": give \"multiplier\" (the core-to-bus ratio the part runs at)");
        cpu.SetMultiplier(multiplier);
        cpu.cpuidFaults = JsonBoolOr(entry, "cpuidFaults", false, where);
        cpu.rdtscFaults = JsonBoolOr(entry, "rdtscFaults", false, where);
        cpu.fidVidStuck = JsonBoolOr(entry, "fidVidStuck", false, where);
    }
    // One local APIC window per base address the processors name.
    std::vector<uint64_t> mapped;
    for (auto& processor : context.board.Processors()) {
        uint64_t base = 0;
        // A processor without the APIC base register gets no local APIC.
        if (!processor->ReadMsr(CSimProcessor::kApicBase, &base)) continue;
        // Keeps bits 35:12 and drops the flag bits below: 0xFEE00900 becomes 0xFEE00000. Without
        // this, processors with the same base but different flags would not match.
        base &= 0xFFFFFF000ull;
        // Processors that share a base share one APIC model, built for the first of them and
        // carrying its ID.
        if (std::find(mapped.begin(), mapped.end(), base) != mapped.end()) continue;
        mapped.push_back(base);
        // Element 1 is EBX, whose top byte in leaf 1 is the initial APIC ID: 0x01020800 gives 1.
        const uint32_t apicId = processor->Leaf(1, 0)[1] >> 24;
        context.board.Own(std::make_unique<CSimLocalApic>(context.board, *processor, apicId));
    }
}
