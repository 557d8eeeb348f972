// Opening a web page from the about box: the desktop's default browser, the command
// registered for web pages, and running a command without a shell.
#include "platform/linux_os.h"

BOOL CLinuxOs::ShellOpen(const char* /*address*/) { return FALSE_; }

BOOL CLinuxOs::GetWebPageCommand(std::vector<std::string>* /*command*/) { return FALSE_; }

BOOL CLinuxOs::RunCommand(const std::vector<std::string>& /*argv*/) { return FALSE_; }
