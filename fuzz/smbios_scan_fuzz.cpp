// The SMBIOS entry-point scan over the F segment is outside input: whatever the firmware's
// 64 KB hold (anchors anywhere, lengths and addresses of any value), reading the table and
// decoding it ends, and every text ends inside its buffer.
#include <cstdint>
#include <cstring>

#include "support/sim_rig.h"
#include "dmi/dmi_info.h"
#include "sim/json_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const nlohmann::json board = [] {
        nlohmann::json document = LoadBuiltInBoard("default");
        document.erase("firmware");
        return document;
    }();
    nlohmann::json document = board;
    document["memory"] = {{{"base", "0xF0000"}, {"bytes", HexBytes(data, size < 0x10000 ? size : 0x10000)}}};
    CSimRig rig(document);
    CDmiInfo dmi(&rig.Driver());
    dmi.Read();
    for (const DmiBoardInfo* b = dmi.boardList; b; b = b->next)
        if (::strnlen(b->manufacturer, sizeof(b->manufacturer)) == sizeof(b->manufacturer)) __builtin_trap();
    for (const DmiProcessorInfo* p = dmi.processorList; p; p = p->next)
        if (::strnlen(p->version, sizeof(p->version)) == sizeof(p->version)) __builtin_trap();
    return 0;
}
