// Where the program's own files lie: the driver files and the built-in boards. In the build
// tree they sit beside the program; once installed, in its library and data directories,
// found relative to the program so that a relocated install works as well.
#pragma once

#include <string>
#include <vector>

// The directory the program file lies in.
std::string ProgramDirectory();
// Where the driver files lie.
std::string DriverDirectory();
// Where the built-in boards lie.
std::string BuiltInBoardsDirectory();
// The file of a built-in board by name (in the boards directory or one of its folders), or empty.
std::string BuiltInBoardPath(const std::string& name);
// The names of every built-in board, sorted, "default" first.
std::vector<std::string> BuiltInBoardNames();
