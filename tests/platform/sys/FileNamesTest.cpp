/*
 * Checks how game file names, with backslashes and in any letter case, become paths on a
 * case-sensitive file system. NativePath changes the separators without looking at the disk.
 * ResolvePath also matches the names against existing folders and files, and keeps the given
 * spelling where nothing matches. The tests create real files in a temporary folder for this.
 */
#include "platform/sys/FileNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p)
{
    std::ofstream out(p);
    out << "x";
}

}  // namespace

TEST(FileNamesTest, NativePathTurnsBackslashes)
{
    EXPECT_EQ(NativePath("SCEN1\\S1-1-1.MDB"), "SCEN1/S1-1-1.MDB");
    EXPECT_EQ(NativePath("a/b\\c"), "a/b/c");
    EXPECT_EQ(NativePath("C1.mdb"), "C1.mdb");
    EXPECT_EQ(NativePath(""), "");
}

TEST(FileNamesTest, ResolveFindsMixedCaseNames)
{
    TempDir dir;
    fs::create_directory(dir.path() / "scen1");
    Touch(dir.path() / "scen1" / "s1-1-1.mdb");
    Touch(dir.path() / "C1.mdb");
    const std::string base = dir.path().string();

    EXPECT_EQ(ResolvePath(base + "\\SCEN1\\S1-1-1.MDB"), dir.path() / "scen1" / "s1-1-1.mdb");
    EXPECT_EQ(ResolvePath(base + "/Scen1/s1-1-1.mdb"), dir.path() / "scen1" / "s1-1-1.mdb");
    EXPECT_EQ(ResolvePath(base + "\\c1.MDB"), dir.path() / "C1.mdb");
    EXPECT_EQ(ResolvePath(base + "\\SCEN1"), dir.path() / "scen1");
    // The exact spelling is taken as it is.
    EXPECT_EQ(ResolvePath(base + "/C1.mdb"), fs::path(base + "/C1.mdb"));
}

TEST(FileNamesTest, ExactSpellingWinsOverOtherCases)
{
    TempDir dir;
    // The two names differ in case alone, so both can exist only on a case-sensitive file system.
    // 'D' (0x44) sorts before 'd' (0x64), which makes DATA.mdb the first in byte order.
    Touch(dir.path() / "data.MDB");
    Touch(dir.path() / "DATA.mdb");
    const std::string base = dir.path().string();
    EXPECT_EQ(ResolvePath(base + "/DATA.mdb"), dir.path() / "DATA.mdb");
    EXPECT_EQ(ResolvePath(base + "/data.MDB"), dir.path() / "data.MDB");
    // Neither spelling: the first in byte order, every time.
    EXPECT_EQ(ResolvePath(base + "/Data.Mdb"), dir.path() / "DATA.mdb");
}

TEST(FileNamesTest, NothingMatchesGivesTheNativePath)
{
    TempDir dir;
    const std::string base = dir.path().string();
    EXPECT_EQ(ResolvePath(base + "\\NoSuch\\File.mdb"), fs::path(base + "/NoSuch/File.mdb"));
    EXPECT_EQ(ResolvePath("no-such-folder-xyz\\A.txt"), fs::path("no-such-folder-xyz/A.txt"));
    EXPECT_EQ(ResolvePath(""), fs::path(""));
}

TEST(FileNamesTest, NewFileInAnExistingFolderOfAnotherCase)
{
    TempDir dir;
    fs::create_directory(dir.path() / "save");
    const std::string base = dir.path().string();
    // The folder is matched to its real spelling and the missing last part is kept as given, so a
    // new file lands in the existing folder.
    EXPECT_EQ(ResolvePath(base + "\\SAVE\\Game1.sav"), dir.path() / "save" / "Game1.sav");
}

TEST(FileNamesTest, RelativeNamesResolveFromTheCurrentFolder)
{
    TempDir dir;
    fs::create_directory(dir.path() / "scen1");
    Touch(dir.path() / "scen1" / "s1-1-1.mdb");
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const fs::path resolved = ResolvePath("SCEN1\\S1-1-1.MDB");
    const fs::path dotted = ResolvePath(".\\Scen1\\S1-1-1.mdb");
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes away.
    fs::current_path(before);
    EXPECT_EQ(resolved, fs::path("scen1/s1-1-1.mdb"));
    // The result stays relative, and a leading "./" is kept.
    EXPECT_EQ(dotted, fs::path("./scen1/s1-1-1.mdb"));
}

TEST(FileNamesTest, ProgramFolderEndsWithASlash)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(fs::is_directory(folder));
    // Both sides go through canonical, so symbolic links in the path make no difference.
    EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::read_symlink("/proc/self/exe").parent_path()));
}
