#pragma once
#include <string>

// The log-on name of the user running the program ("" when it cannot be found).
std::string GetLogonName();
