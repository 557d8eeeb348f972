#include "sim/cpu_profiles.h"

#include "sim/json_util.h"

void ApplyProcessorProfile(const nlohmann::json& entry, CSimProcessor& cpu, const BoardContext& context,
                           const std::string& where) {
    if (entry.contains("profile") || entry.contains("dump"))
        throw CBoardError(where + ": processor profiles and dumps are not available in this build");
}
