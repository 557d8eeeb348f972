#include "driver/native/native_access.h"

std::string CNativeAccess::Text(const std::string& path) {
    int handle = Open(path, false);
    if (handle < 0) return "";
    std::string text;
    char buffer[4096];
    // Bounded: sysfs files are small, and a device file read this way must not run on.
    for (int n; text.size() < kTextLimit && (n = Read(handle, text.size(), buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    Close(handle);
    return text;
}

std::string CNativeAccess::LinkName(const std::string& path) {
    std::string target = Link(path);
    return target.substr(target.rfind('/') + 1);
}
