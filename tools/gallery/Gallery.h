#pragma once
// The gallery's screen: every widget of the interface library on one screen with a message box
// over it, drawn and written as an 8-bit bitmap.
#include <string>

// 0 when the dump was written; otherwise the error is on the standard error stream.
int RunGallery(const std::string& dumpFile);
