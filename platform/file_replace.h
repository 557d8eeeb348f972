// Writing a whole file so that nothing at its path is lost: a reader sees the old contents or
// the new, never half; what the path is (a symlink, a device, a FIFO, its mode) is kept.
#pragma once

#include <string>

// Whether path can take new contents: not a directory, not read-only. false with a message.
bool CanReplaceFile(const std::string& path, std::string* error);

// A regular file (or the one a symlink names) is replaced atomically: written beside it in its
// own directory with its mode, synced, renamed over it. A device or FIFO is written directly;
// a new file gets the usual mode (0666 less the umask). Temporary files that killed writers
// left beside the target are removed. false with a message; the old contents then stay.
bool ReplaceFile(const std::string& path, const std::string& contents, std::string* error);
