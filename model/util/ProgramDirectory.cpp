/*
 * Cuts a module's file name down to its folder, and asks the platform layer for the running
 * program's folder.
 */
#include "model/util/ProgramDirectory.h"

#include "platform/sys/FileNames.h"

std::string GetModuleDirectory(const std::string& moduleFileName)
{
    // Whichever separator stands last decides the cut.
    const std::string::size_type end = moduleFileName.find_last_of("\\/");
    if (end != std::string::npos)
        return moduleFileName.substr(0, end + 1);
    // "C:start.exe": only the drive.
    if (moduleFileName.size() >= 2 && moduleFileName[1] == ':')
        return moduleFileName.substr(0, 2);
    return std::string();
}

std::string GetProgramDirectory()
{
    return GetProgramFolder();
}
