/*
 * Resolves a numeric chip id to a row of one constant table, and from that row to a bus or a new
 * driver object. PllBusOf and CreatePll both search through FindPllChip, so they agree on which
 * ids are known, and each supplies its own fallback when no row matches. The table never changes
 * at run time, so row pointers stay valid and lookups need no locking.
 */
#include "pll/pll_factory.h"

#include <iterator>
#include <new>

#include "pll/pll_2660850.h"
#include "pll/pll_2862410.h"
#include "pll/pll_4000115.h"
#include "pll/pll_chipset_config.h"
#include "pll/pll_chipset_io.h"
#include "pll/pll_direct_ratio.h"
#include "pll/pll_freq_table.h"
#include "pll/pll_ics952607.h"
#include "pll/pll_ics_mn_chips.h"
#include "pll/pll_word_access.h"

namespace {

// Each instantiation is a plain function whose address fits the row's create pointer. With
// nothrow, a failed allocation gives null instead of an exception, so callers must test the
// result.
template <class T> CPll* Make() { return new (std::nothrow) T; }

// Chips whose class is not written yet are driven as a plain CPll (read and logged raw).
constexpr PllChipRow kPllChips[] = {
    {0x1924801, "ICS924801", PllBus::Smbus, "CPllIcs924801", Make<CPllIcs924801>},
    {0x1924802, "ICS924802", PllBus::Smbus, "CPllIcs924802", Make<CPllIcs924802>},
    {0x1950211, "ICS950211", PllBus::Smbus, "CPllIcs950211", Make<CPllIcs950211>},
    {0x1950220, "ICS950220", PllBus::Smbus, "CPllIcs950220", Make<CPllIcs950220>},
    {0x1950224, "ICS950224", PllBus::Smbus, "CPllIcs950224", Make<CPllIcs950224>},
    {0x1950403, "ICS950403", PllBus::Smbus, "CPllIcs950403", Make<CPllIcs950403>},
    {0x1950405, "ICS950405", PllBus::Smbus, "CPllIcs950405", Make<CPllIcs950405>},
    {0x1950813, "ICS950813", PllBus::Smbus, "CPllIcs950813", Make<CPllIcs950813>},
    {0x1951001, "ICS951001", PllBus::Smbus, "CPllIcs951001", Make<CPllIcs951001>},
    {0x1951402, "ICS951402", PllBus::Smbus, "CPllIcs951402", Make<CPllIcs951402>},
    {0x1951412, "ICS951412", PllBus::Smbus, "CPllIcs951412", Make<CPllIcs951412>},
    {0x1951416, "ICS951416", PllBus::Smbus, "CPllIcs951416", Make<CPllIcs951416>},
    {0x1952001, "ICS952001", PllBus::Smbus, "CPllIcs952001", Make<CPllIcs952001>},
    {0x1952607, "ICS952607", PllBus::Smbus, "CPllIcs952607", Make<CPllIcs952607>},
    {0x1952618, "ICS952618", PllBus::Smbus, "CPllIcs952618", Make<CPllIcs952618>},
    {0x1954119, "ICS954119", PllBus::Smbus, "CPllIcs954119", Make<CPllIcs954119>},
    {0x2360408, "2360408", PllBus::Smbus, "CPll2360408", Make<CPll2360408>},
    {0x2360802, "2360802", PllBus::Smbus, "CPll2360802", Make<CPll2360802>},
    {0x2560266, "2560266", PllBus::Smbus, "CPll2560266", Make<CPll2560266>},
    {0x2660850, "2660850", PllBus::Smbus, "CPll2660850", Make<CPll2660850>},
    {0x2862410, "2862410", PllBus::Smbus, "CPll2862410", Make<CPll2862410>},
    {0x3283300, "3283300", PllBus::Smbus, "CPll3283300", Make<CPll3283300>},
    {0x3283460, "3283460", PllBus::Smbus, "CPll3283460", Make<CPll3283460>},
    {0x3283470, "3283470", PllBus::Smbus, "CPll3283470", Make<CPll3283470>},
    {0x4000115, "4000115", PllBus::Smbus, "CPll4000115", Make<CPll4000115>},
    {0x5000020, "5000020", PllBus::Pci, "CPll5000020", Make<CPll5000020>},
    {0x5000030, "5000030", PllBus::Pci, "CPll5000030", Make<CPll5000030>},
    {0x5000035, "5000035", PllBus::Pci, "CPll5000035", Make<CPll5000035>},
    {0x5000040, "5000040", PllBus::Pci, "CPll5000040", Make<CPll5000040>},
    {0x5000041, "5000041", PllBus::Pci, "CPll5000041", Make<CPll5000041>},
};

}  // namespace

const PllChipRow* PllChipsBegin() { return std::begin(kPllChips); }
// One past the last row: a loop stops here and must not read it.
const PllChipRow* PllChipsEnd() { return std::end(kPllChips); }

// Linear search where the first match wins, so a second row with the same id would never be
// reached.
const PllChipRow* FindPllChip(PllChipId id) {
    // Bound by reference: the address returned must be that of the table row, not of a loop copy.
    for (const PllChipRow& row : kPllChips)
        if (row.id == id) return &row;
    return nullptr;
}

// 0x5000040 gives Pci, while 0x5000042 has no row and gives Smbus; only FindPllChip tells an
// unknown id from a listed SMBus chip.
PllBus PllBusOf(PllChipId id) {
    const PllChipRow* row = FindPllChip(id);
    return row ? row->bus : PllBus::Smbus;
}

// Every call builds a separate object and no pointer to it is kept here, so releasing it falls to
// the caller.
CPll* CreatePll(PllChipId id) {
    const PllChipRow* row = FindPllChip(id);
    return row ? row->create() : Make<CPll>();
}
