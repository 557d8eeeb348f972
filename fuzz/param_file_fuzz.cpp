// CParamFile::Read on arbitrary bytes: no crash, no read past the line buffer, at most ten
// entries, and every entry of a kind the reader knows.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/param_file.h"

namespace {
const std::string& ScratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/pulsmark-param-fuzz-XXXXXX";
        int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ScratchPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);

    CParamFile file;
    std::memcpy(file.sectionHeader, "[PM-ICS952607]", 14);
    int result = file.Read(path.c_str());
    if (result != 0 && result != 1) std::abort();
    if (file.entryCount < 0 || file.entryCount > CParamFile::kMaxEntries) std::abort();
    if (result == 0 && file.entryCount != 0) std::abort();
    for (int i = 0; i < file.entryCount; ++i)
        if (file.entryKinds[i] < 1 || file.entryKinds[i] > 5) std::abort();
    if (file.fidCode < -1 || file.fidCode > 42 || file.vidCode < -1 || file.vidCode > 30) std::abort();
    return 0;
}
