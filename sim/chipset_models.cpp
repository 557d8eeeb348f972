// Chipset function models: host bridges, the overflow device, the LPC bridge.
#include "sim/board_file.h"

void RegisterChipsetModels(CModelRegistry& registry) {}
