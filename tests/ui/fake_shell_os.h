// An OS layer whose web-page opening and message boxes are stand-ins: what the link asks of
// the desktop is recorded, and each step answers as a case sets it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux_os.h"

class CFakeShellOs : public CLinuxOs {
public:
    BOOL ShellOpen(const char* address) override {
        opened.push_back(address);
        SetLastError(shellError);
        return shellError == 0;
    }
    BOOL GetWebPageCommand(std::vector<std::string>* command) override {
        asked = true;
        if (!registered) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE_;
        }
        *command = *registered;
        return TRUE_;
    }
    BOOL RunCommand(const std::vector<std::string>& argv) override {
        ran.push_back(argv);
        SetLastError(runError);
        return runError == 0;
    }
    int MessageBox(const char* text, const char* caption, unsigned type) override {
        messages.push_back({caption, text, type});
        return 1;
    }

    struct Message {
        std::string caption, text;
        unsigned type;
    };
    DWORD shellError = 0;  // 0: the desktop opener takes the address
    std::optional<std::vector<std::string>> registered;
    DWORD runError = 0;
    std::vector<std::string> opened;
    bool asked = false;
    std::vector<std::vector<std::string>> ran;
    std::vector<Message> messages;
};
