// The ICS952607 class on arbitrary register images: decoding, the setters and encoding never
// read or write outside the image, the fields stay in their bit widths, and a found FSB
// setting lies within one VCO step of the (clamped) request.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pll/pll_ics952607.h"

namespace {
FILE* Sink() {
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

float FloatAt(const uint8_t* data, size_t size, size_t at) {
    float value = 0;
    if (at + sizeof(value) <= size) std::memcpy(&value, data + at, sizeof(value));
    return value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPllIcs952607 pll;
    const size_t image = size < sizeof(pll.regs) ? size : sizeof(pll.regs);
    if (image) std::memcpy(pll.regs, data, image);
    pll.regCount = static_cast<int>(image);
    pll.DecodeRegisters();
    pll.DumpRegisters(Sink());
    if (pll.vcoM < 0 || pll.vcoM > 127 || pll.vcoN < 0 || pll.vcoN > 511) std::abort();
    if (pll.cpuDivider < 2 || pll.agpDivider < 2) std::abort();

    // The requests: two floats after the image when the input has them, else fixed ones.
    float fsb = size >= 72 ? FloatAt(data, size, 64) : 50.0f + static_cast<float>(size) * 7.0f;
    float agp = size >= 72 ? FloatAt(data, size, 68) : 20.0f + static_cast<float>(size);
    if (pll.SetFsb(fsb)) {
        float clamped = fsb < pll.fsbMin ? pll.fsbMin : fsb > pll.fsbMax ? pll.fsbMax : fsb;
        double step = CPllIcs952607::kReferenceMhz / (pll.vcoM + 2) / pll.cpuDivider;
        if (!(std::fabs(pll.fsbMhz - clamped) <= step / 2 + 1e-3)) std::abort();
        if (pll.vcoM < 0 || pll.vcoM > 32 || pll.vcoN < 0 || pll.vcoN > 509) std::abort();
    }
    if (pll.FindAgpSetting(agp) && (pll.agpM < 0 || pll.agpM > 10 || pll.agpN < 0 || pll.agpN > 126)) std::abort();
    pll.SetAgp(agp);
    pll.EncodeRegisters();
    pll.DumpRegisters(Sink());
    return 0;
}
