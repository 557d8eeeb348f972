// Small builders for SMBIOS tests: structures from their parts, a CDmiInfo walking given
// table bytes, and board documents carrying a given table.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dmi/dmi_info.h"
#include "sim/smbios_table_builder.h"
#include "support/sim_rig.h"

// One structure: header, formatted area behind it, string set.
inline std::vector<uint8_t> Structure(int type, const std::vector<uint8_t>& formatted,
                                      const std::vector<std::string>& strings = {}, int handle = 0) {
    CSmbiosTableBuilder builder;
    builder.AddStructure(type, handle, formatted, strings);
    return builder.Bytes();
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A reader whose table copy holds bytes (the rest zero), walked up to tableLength.
inline void WalkBytes(CDmiInfo& dmi, const std::vector<uint8_t>& bytes, size_t tableLength) {
    std::memset(dmi.table, 0, CDmiInfo::kTableSize);
    std::memcpy(dmi.table, bytes.data(), std::min(bytes.size(), CDmiInfo::kTableSize));
    dmi.entry->tableLength = static_cast<uint16_t>(tableLength);
    dmi.Walk();
}
inline void WalkBytes(CDmiInfo& dmi, const std::vector<uint8_t>& bytes) { WalkBytes(dmi, bytes, bytes.size()); }

// The default board with its firmware section replaced.
inline nlohmann::json BoardWithFirmware(const nlohmann::json& firmware) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["firmware"] = firmware;
    return board;
}

// Little-endian helpers for formatted areas.
inline void PutWord(std::vector<uint8_t>& f, size_t at, unsigned v) {
    if (f.size() < at + 2) f.resize(at + 2);
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The length of a list.
template <class T>
int Count(const T* head) {
    int n = 0;
    for (; head; head = head->next) ++n;
    return n;
}
