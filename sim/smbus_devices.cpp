// Devices on the SMBus: register files and misbehaving devices for fault cases.
#include "sim/board_file.h"

void RegisterSmbusDeviceModels(CModelRegistry& registry) {}
