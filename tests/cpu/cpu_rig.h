// A simulated board with given processors, its driver open, and the processor code bound to it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cpu/cpu_info.h"
#include "support/test_support.h"

// The default board with its processors replaced by entries (JSON texts) and its bus clock.
inline nlohmann::json BoardWithProcessors(const std::vector<std::string>& entries, double fsbMhz = 200.0) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["processors"] = nlohmann::json::array();
    for (const std::string& entry : entries) board["processors"].push_back(nlohmann::json::parse(entry));
    board["fsbMhz"] = fsbMhz;
    return board;
}

class CCpuRig {
public:
    explicit CCpuRig(const nlohmann::json& board) : rig(board), info(&rig.Driver()) {}
    CSimBoard& Board() { return rig.Board(); }
    CDriver& Driver() { return rig.Driver(); }
    CSimOs& Os() { return rig.Os(); }

    CSimRig rig;
    CCpuInfo info;
};

// Relative error of a measurement against the true value.
inline double RelativeError(double measured, double truth) { return (measured - truth) / truth; }
