// The pieces of opening a web page on a Linux desktop: starting a program without a shell,
// and reading the desktop's registered command for web pages (the desktop entry of the
// default application for text/html).
#pragma once

#include <string>
#include <vector>

struct SpawnResult {
    bool started = false;  // the program could be started
    bool exited = false;   // it ended within the wait
    int exitCode = -1;     // its exit status when it ended normally (-1 after a signal)
    int error = 0;         // errno when it could not be started
    std::string output;    // what it wrote to its standard output (when asked, bounded)
};

// Starts argv[0] (looked up in PATH) with the arguments as they are, no shell between, and
// waits at most waitMs for it to end. A program that outlives the wait keeps running (a
// browser may); with captureOutput it is stopped instead, since only its answer matters.
SpawnResult SpawnProgram(const std::vector<std::string>& argv, int waitMs, bool captureOutput);

// The Exec value of the [Desktop Entry] group of a desktop file, unescaped; false if none.
bool DesktopEntryExec(const std::string& text, std::string* exec);
// The arguments of an Exec value: quoting resolved, the address field codes (%u %U %f %F)
// as "%1", the other field codes dropped, "%%" as "%". False for an empty or broken value.
bool ParseDesktopExec(const std::string& exec, std::vector<std::string>* argv);
// The desktop file of a desktop id in the data directories ($XDG_DATA_HOME, then
// $XDG_DATA_DIRS, with their usual defaults); empty when there is none or the id is not a
// plain file name.
std::string FindDesktopFile(const std::string& desktopId);

// How long the desktop's tools get to answer.
constexpr int kOpenWaitMs = 5000;
constexpr int kQueryWaitMs = 3000;
