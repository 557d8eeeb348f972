// SMBus host controller models of each family, as PCI functions with their I/O blocks.
#include "sim/board_file.h"

void RegisterSmbusControllerModels(CModelRegistry& registry) {}
