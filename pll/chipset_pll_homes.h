// The chipsets the PLLs of family 5 live in. The start-up check accepts the 82865 / 82875
// host bridge for every SMBus clock chip; for a chip inside the chipset it asks for that
// chipset's host bridge instead, since the chip's registers exist nowhere else.
#pragma once

#include <cstdint>

#include "pll/pll_factory.h"

// True for the chips whose registers are in the chipset (family 5).
bool PllInChipset(PllChipId id);
// True when the host bridge vendor:device is one a chip of family 5 lives in.
bool ChipsetHoldsPll(PllChipId id, int vendorId, int deviceId);
