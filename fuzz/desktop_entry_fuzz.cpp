// The desktop entry of the default web browser on arbitrary bytes: the Exec value and its
// arguments. No crash, no read past the text; a value that parses gives at least one
// argument, one that does not gives none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell_linux.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string exec;
    if (!DesktopEntryExec(text, &exec)) exec = text;  // the parser also sees raw values
    std::vector<std::string> argv;
    if (ParseDesktopExec(exec, &argv)) {
        if (argv.empty()) std::abort();
    } else if (!argv.empty()) {
        std::abort();
    }
    return 0;
}
