// The chipset readers: each fills the memory facts (and, where the chipset says so, the
// graphics-bus and cache facts) of one north-bridge family from its registers. They run
// from the name tables, with the chipset object and the north-bridge record being read.
#pragma once

#include <cstddef>

class CChipset;
class CNorthBridge;

using NorthBridgeReader = void (*)(CChipset& chipset, CNorthBridge& bridge);

// 82865 / 82875: the overflow device, the ratio table, the memory-mapped timings, AGP.
void ReadI865Memory(CChipset& chipset, CNorthBridge& bridge);
// Puts bit 1 of 0xF4 (the overflow device's visibility) back to what the first reading found.
void RestoreI865Overflow(CNorthBridge& bridge);
// What the first reading found: 1 visible, 0 hidden, -1 not read yet.
extern int g_overflowWasVisible;
// A new chipset object starts with nothing recorded.
void ForgetOverflowState();

// Other Intel host bridges.
void ReadIntelOneToOne(CChipset& chipset, CNorthBridge& bridge);  // 440FX/LX/BX/MX/GX, E7500/E7501/E7205
void ReadI440Agp(CChipset& chipset, CNorthBridge& bridge);        // the same rule, with the AGP facts
void ReadI815Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadI845Memory(CChipset& chipset, CNorthBridge& bridge);     // 845 / 845D / 845E by revision
void ReadI845GMemory(CChipset& chipset, CNorthBridge& bridge);
void ReadI850Memory(CChipset& chipset, CNorthBridge& bridge);     // 850 / 850E / 860
void ReadI852GMemory(CChipset& chipset, CNorthBridge& bridge);
void ReadI855PmMemory(CChipset& chipset, CNorthBridge& bridge);
void ReadI915Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadI945Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadI430TxCache(CChipset& chipset, CNorthBridge& bridge);

// nVidia, VIA, SiS, ALi, AMD.
void ReadNforce2Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadNforce4IntelMemory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaOneToOne(CChipset& chipset, CNorthBridge& bridge);   // VP3, MVP3
void ReadViaKt133Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaKt133Named(CChipset& chipset, CNorthBridge& bridge);  // 0305: KT133 / KT133A by revision
void ReadViaPro266Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaKt400Family(CChipset& chipset, CNorthBridge& bridge);  // 3189: KT400 / KT400A / KT600
void ReadViaKt400Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaKt400aMemory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaPt800Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadViaPt880Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadSis648Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadSis649Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadSis656Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadAliMagik1Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadAmd751Memory(CChipset& chipset, CNorthBridge& bridge);
void ReadK8Memory(CChipset& chipset, CNorthBridge& bridge);
// Names set from the revision by a rule rather than a table.
void NameAmdRevision(CChipset& chipset, CNorthBridge& bridge);  // AMD-751/761/762: "A%d" or "A"
void NameSis648(CChipset& chipset, CNorthBridge& bridge);       // 648FX above revision 0x50
void NameSis760(CChipset& chipset, CNorthBridge& bridge);       // 760GX at revision 3

// Small helpers the readers share.
struct CodeValue {
    int code;
    int value;
};
struct CodeFloat {
    int code;
    float value;
};
// Sets *field to the value of code's row; leaves it when code has no row.
template <class Row, class Field, std::size_t N> void DecodeField(const Row (&rows)[N], int code, Field* field) {
    for (const Row& row : rows) {
        if (row.code == code) {
            *field = row.value;
            return;
        }
    }
}
