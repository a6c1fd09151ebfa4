#pragma once
// The folder of the running program, where the screen dump is written.
#include <string>

// The drive and folder of a module's file name, keeping the closing separator (a backslash or
// a slash): "C:\Games\Run\start.exe" gives "C:\Games\Run\". A bare file name gives "".
std::string GetModuleDirectory(const std::string& moduleFileName);
// The folder of the program file, ending in a separator.
std::string GetProgramDirectory();
