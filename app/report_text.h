// The identification report as text: one section per subsystem, fields aligned in columns,
// lists numbered. Made from the same JSON document that -report=<path> writes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

std::string RenderReportText(const nlohmann::ordered_json& report);
