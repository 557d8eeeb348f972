// CCpuidDump::Parse on arbitrary text (a dump named by a board file): no crash, and what it
// accepts applies to a processor for every logical processor it reports.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/cpuid_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CCpuidDump dump;
    std::string error;
    if (!dump.Parse(text, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (dump.logical.empty() || dump.multiplier < 0) std::abort();
    for (size_t n = 0; n < dump.logical.size(); ++n) {
        if (dump.logical[n].empty()) std::abort();
        CSimProcessor cpu;
        dump.ApplyTo(static_cast<int>(n), cpu);
    }
    return 0;
}
