/*
 * Compares the reported logon name with the password database entry of the effective user, then
 * asks twice for stability.
 */
#include "platform/sys/User.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

TEST(UserTest, LogonNameIsTheEffectiveUsers)
{
    const std::string name = GetLogonName();
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        EXPECT_EQ(name, pw->pw_name);
    }
    EXPECT_EQ(name, GetLogonName());
}
