// The firmware's SMBIOS entry point and structure table in the board's physical memory.
#include "sim/board_file.h"
#include "sim/json_util.h"

void BuildFirmwareSection(const nlohmann::json& section, const BoardContext& context) {}
