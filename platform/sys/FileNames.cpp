#include "platform/sys/FileNames.h"
#include "platform/sys/Text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of the folder whose name matches without regard to (ASCII) case; when several do,
// the first in byte order, so that the answer does not depend on the order of the folder.
bool FindNoCase(const fs::path& folder, const std::string& name, std::string& found)
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return false;
    bool any = false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string entry = it->path().filename().string();
        if (EqualNoCase(entry, name) && (!any || entry < found)) {
            found = entry;
            any = true;
        }
    }
    return any;
}

}  // namespace

std::string NativePath(const std::string& gamePath)
{
    std::string native = gamePath;
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

fs::path ResolvePath(const std::string& gamePath)
{
    const fs::path native(NativePath(gamePath));
    if (native.empty() || Exists(native))
        return native;
    // Component by component: each that exists as spelt is kept, each that does not is looked
    // for without regard to case; the first one found by neither way and all after it stay as
    // given (so a new file in an existing folder lands in that folder).
    fs::path resolved;
    bool searching = true;
    for (const fs::path& part : native) {
        const std::string name = part.string();
        if (!searching || part == native.root_path() || part == native.root_name() ||
            part == native.root_directory() || name.empty() || name == "." || name == "..") {
            resolved /= part;
            continue;
        }
        fs::path candidate = resolved / part;
        if (Exists(candidate)) {
            resolved = std::move(candidate);
            continue;
        }
        std::string found;
        if (FindNoCase(resolved, name, found)) {
            resolved /= found;
        } else {
            resolved /= part;
            searching = false;
        }
    }
    return resolved;
}

std::string GetProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder;
    if (!ec && !exe.empty())
        folder = exe.parent_path();
    else
        folder = fs::current_path(ec);
    std::string text = folder.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}
