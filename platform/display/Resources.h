#pragma once
// The program's bitmap resources: BMP files named by their number ("147.bmp") in a resource
// folder, by default "res" beside the program.
#include <string>

void SetResourceFolder(const std::string& folder);
// With a trailing slash.
std::string GetResourceFolder();
// The file of a bitmap resource, or "" when there is none.
std::string FindBitmapResource(int id);
