// The chip ids the program knows, the bus each chip is reached through, and the class that
// drives it. A chip id spells the part in hex digits: the first digit the maker family, the
// other six the part number (0x1952607 is the ICS952607).
#pragma once

#include <cstdint>

#include "pll/pll.h"

using PllChipId = uint32_t;

enum class PllBus { Smbus, Pci };

struct PllChipRow {
    PllChipId id;
    const char* part;
    PllBus bus;
    const char* className;  // the class create() builds
    CPll* (*create)();

    // The maker family: the id's first hex digit (1 = ICS, 5 = chipset PLLs).
    constexpr int Family() const { return static_cast<int>(id >> 24); }
};

// Every row, in id order.
const PllChipRow* PllChipsBegin();
const PllChipRow* PllChipsEnd();

// The row of id, or null for an id the program does not know.
const PllChipRow* FindPllChip(PllChipId id);
// The bus an id's chip sits on (an unknown id is taken for an SMBus chip).
PllBus PllBusOf(PllChipId id);
// A new chip object for id (a plain CPll for an unknown id); null when it cannot be made.
CPll* CreatePll(PllChipId id);
