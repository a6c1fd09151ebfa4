// The program: for now it finds its folder and settings and ends; the client grows here.
#include "platform/sys/FileNames.h"
#include "platform/sys/Profile.h"

#include <cstdio>
#include <filesystem>

int main()
{
    const std::string folder = GetProgramFolder();
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    const std::string ini = folder + "Marzol.ini";
    std::printf("Marzol: program folder %s\n", folder.c_str());
    if (!std::filesystem::exists(ini)) {
        std::printf("Marzol: no Marzol.ini beside the program; nothing to play yet.\n");
        return 0;
    }
    std::printf("Marzol: settings from %s\n", ini.c_str());
    return 0;
}
