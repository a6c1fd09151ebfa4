#pragma once
// File names as the game's data writes them: folders joined with backslashes, any letter case
// ("SCEN1\s1-1-1", "C1.mdb"). On this system a name is found by its exact spelling first and,
// when that is absent, without regard to case, one path component at a time.
#include <filesystem>
#include <string>

// Backslashes become slashes.
std::string NativePath(const std::string& gamePath);
// The existing file or folder the game name refers to; when nothing matches, the native path
// as it stands (so a new file is created under the name given). Folders that exist in another
// letter case are still found: "SAVE\New.sav" with a folder "save" gives "save/New.sav". When
// several entries differ only in case and none is spelt exactly, the first in byte order wins.
std::filesystem::path ResolvePath(const std::string& gamePath);
// The folder of the running program, with a trailing slash.
std::string GetProgramFolder();
