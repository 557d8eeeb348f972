// The command line is outside input: every switch reader keeps to its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "app/main_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CMainApp app;
    app.commandLineText = text.c_str();  // the framework's text ends at the first NUL
    app.ReadCommandLine();
    app.ReadReportSwitch();
    if (std::strlen(app.path) > 255 || std::strlen(app.reportPath) > 255) __builtin_trap();
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    (void)ParseLaunchOptions(args);
    return 0;
}
