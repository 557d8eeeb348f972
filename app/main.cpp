// pulsmark: changes the clocks of a running board (the built-in simulated one by default).
#include <string>
#include <vector>

#include "app/launcher.h"
#ifdef PULSMARK_WITH_UI
#include "ui/ui_launch.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    LaunchHooks hooks;
#ifdef PULSMARK_WITH_UI
    InstallUiHooks(argc, argv, &hooks);
#endif
    int status = RunPulsmark(args, hooks);
#ifdef PULSMARK_WITH_UI
    ReleaseUi();
#endif
    return status;
}
