// Clock generator chips and the SMBus multiplexer in front of them.
#include "sim/board_file.h"

void RegisterClockChipModels(CModelRegistry& registry) {}
