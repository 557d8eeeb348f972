// The smallest board the SMBus targets need: an 82801DB-style SMBus function with its host
// enabled at I/O 0x400, and the devices a target puts on its bus.
#pragma once

#include <nlohmann/json.hpp>

inline nlohmann::json SmbusFuzzBoard(const nlohmann::json& devices) {
    return {{"name", "SMBus fuzz board"},
            {"pci",
             {{"functions",
               {{{"address", "00:1f.3"},
                 {"model", "ich-smbus"},
                 {"config", "86 80 d3 24 01 00 80 02 02 00 05 0c"},
                 {"set", {{"0x20", "01 04"}, {"0x40", "01"}}}}}}}},
            {"smbus", {{"devices", devices}}}};
}
