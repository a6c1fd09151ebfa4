/*
 * Builds the path of a numbered bitmap from one process-wide folder setting, falling back to the
 * program's own res folder while that is empty.
 */
#include "platform/display/Resources.h"

#include "platform/sys/FileNames.h"

#include <filesystem>

namespace {

std::string& Folder()
{
    static std::string folder;
    return folder;
}

}  // namespace

void SetResourceFolder(const std::string& folder)
{
    Folder() = folder;
    if (!Folder().empty() && Folder().back() != '/')
        Folder().push_back('/');
}

std::string GetResourceFolder()
{
    if (Folder().empty())
        return GetProgramFolder() + "res/";
    return Folder();
}

std::string FindBitmapResource(int id)
{
    if (id < 0 || id > 0xFFFF)
        return "";
    const std::filesystem::path path = ResolvePath(GetResourceFolder() + std::to_string(id) + ".bmp");
    // With an error code the file query reports failure as false instead of throwing, giving an
    // empty path.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path.string() : "";
}
