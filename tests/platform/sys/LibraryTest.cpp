/*
 * Checks a wrapper that loads shared libraries at run time and the rule that turns a plug-in's DLL
 * name into a shared object's name. A failed Open leaves a message in Error and a later success
 * clears it. Symbol returns null when nothing is open or the name is unknown.
 */
#include "platform/sys/Library.h"

#include <gtest/gtest.h>

TEST(SharedLibraryTest, MissingFileFailsWithAnError)
{
    CSharedLibrary lib;
    EXPECT_FALSE(lib.Open("/nonexistent/folder/libNoSuchThing.so"));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.Error().empty());
    // With glibc a null handle makes dlsym search the whole program, where cos may well be found,
    // so a closed library needs its own answer.
    EXPECT_EQ(lib.Symbol("cos"), nullptr);
}

TEST(SharedLibraryTest, RealLibraryGivesItsSymbols)
{
    CSharedLibrary lib;
    ASSERT_TRUE(lib.Open("libm.so.6")) << lib.Error();
    EXPECT_TRUE(lib.IsOpen());
    EXPECT_TRUE(lib.Error().empty());
    using CosFn = double (*)(double);
    auto cosFn = reinterpret_cast<CosFn>(lib.Symbol("cos"));
    ASSERT_NE(cosFn, nullptr);
    EXPECT_DOUBLE_EQ(cosFn(0.0), 1.0);
    EXPECT_EQ(lib.Symbol("no_such_symbol_in_libm"), nullptr);
    lib.Close();
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_EQ(lib.Symbol("cos"), nullptr);
}

TEST(SharedLibraryTest, ErrorClearedByALaterSuccess)
{
    CSharedLibrary lib;
    EXPECT_FALSE(lib.Open("libNoSuchThing.so"));
    EXPECT_FALSE(lib.Error().empty());
    ASSERT_TRUE(lib.Open("libc.so.6")) << lib.Error();
    EXPECT_TRUE(lib.Error().empty());
    EXPECT_NE(lib.Symbol("strlen"), nullptr);
    EXPECT_FALSE(lib.Open("libNoSuchThing.so"));  // an open library is closed first
    EXPECT_FALSE(lib.IsOpen());
}

TEST(SharedLibraryTest, FileNameOfAPlugIn)
{
    struct Case {
        const char* dll;
        const char* so;
    };
    // One ".dll" in any case is dropped, then "lib" goes before the part after the last separator
    // and ".so" behind it. A name with an empty last part comes back unchanged.
    const Case cases[] = {
        {"QySgl5.dll", "libQySgl5.so"},
        {"QyDP15.DLL", "libQyDP15.so"},
        {"QySgl5.Dll", "libQySgl5.so"},
        {"QySgl5", "libQySgl5.so"},
        {"plugins/QySgl5.dll", "plugins/libQySgl5.so"},
        {"/opt/marzol/bin/QyDP15.dll", "/opt/marzol/bin/libQyDP15.so"},
        {"Game\\QySgl5.dll", "Game\\libQySgl5.so"},
        {"Odd.dll.dll", "libOdd.dll.so"},
        {"dll", "libdll.so"},
        {"libQySgl5.so", "libQySgl5.so"},  // already a shared object's name
        {"", ""},
        {"folder/", "folder/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SharedLibraryFileName(c.dll), c.so) << "for " << c.dll;
}
