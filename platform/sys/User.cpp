/*
 * Looks up the name of the effective user id in the password database, and falls back to the USER
 * environment variable and then to an empty string.
 */
#include "platform/sys/User.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::string GetLogonName()
{
    // sysconf may answer -1 when the system sets no limit, so a size of zero or less gets a fixed
    // buffer instead.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}
