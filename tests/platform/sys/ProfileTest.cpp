/*
 * Checks reading and writing of INI settings through functions that take section, key and file
 * name. Lookups ignore case, and a missing file, section or key gives the default. A write changes
 * or adds one line and must keep the remaining bytes, including line ends, blank lines and
 * comments. For this reason many tests compare the whole file text after a write and then read the
 * value back.
 */
#include "platform/sys/Profile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Binary mode in both helpers keeps "\r\n" and "\n" as they are, which the line end checks depend
// on.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The write tests search this text for exact pieces, such as the indented Level line and the blank
// line before [Sound], so a change here must be carried into them. The blank lines at the end
// matter too: new keys go before them and new sections after them.
const char* const kSample =
    "; Marzol settings\r\n"
    "[Game]\r\n"
    "Name = Marzol \r\n"
    "  Level=3\r\n"
    "; a comment inside\r\n"
    "Path=C:\\GAME\\DATA\r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Semi=a ; b\r\n"
    "\r\n"
    "[Sound]\r\n"
    "Volume=100\r\n"
    "\r\n"
    "\r\n";

}  // namespace

TEST(ProfileTest, ReadsWithoutRegardToCase)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    // The blanks around '=' and at the end of the line are not part of the name or value.
    EXPECT_EQ(GetPrivateProfileString("Game", "Name", "x", ini), "Marzol");
    EXPECT_EQ(GetPrivateProfileString("GAME", "name", "x", ini), "Marzol");
    EXPECT_EQ(GetPrivateProfileString("game", "LEVEL", "x", ini), "3");
    EXPECT_EQ(GetPrivateProfileString("Game", "Path", "x", ini), "C:\\GAME\\DATA");
    EXPECT_EQ(GetPrivateProfileString("sound", "volume", "x", ini), "100");
    EXPECT_EQ(GetPrivateProfileInt("SOUND", "Volume", -1, ini), 100);
}

TEST(ProfileTest, ValueDetails)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    EXPECT_EQ(GetPrivateProfileString("Game", "Empty", "default", ini), "");  // present but empty
    // The quotes are dropped but the blanks inside them stay, unlike those around a plain value.
    EXPECT_EQ(GetPrivateProfileString("Game", "Quoted", "", ini), "  spaced  ");
    EXPECT_EQ(GetPrivateProfileString("Game", "Semi", "", ini), "a ; b");  // no inline comments
    EXPECT_EQ(GetPrivateProfileString("Game", "; a comment inside", "none", ini), "none");
}

TEST(ProfileTest, DefaultsForWhatIsMissing)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    EXPECT_EQ(GetPrivateProfileString("Game", "Missing", "dflt", ini), "dflt");
    EXPECT_EQ(GetPrivateProfileString("NoSection", "Name", "dflt", ini), "dflt");
    // A missing file acts like a missing key, not like an error.
    EXPECT_EQ(GetPrivateProfileString("Game", "Name", "dflt", dir.file("absent.ini")), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("Game", "Missing", 77, ini), 77);
    EXPECT_EQ(GetPrivateProfileInt("Game", "Name", 77, ini), 77);   // not a number
    EXPECT_EQ(GetPrivateProfileInt("Game", "Empty", 77, ini), 77);  // empty
    EXPECT_EQ(GetPrivateProfileInt("Game", "Level", 77, dir.file("absent.ini")), 77);
    // A key of one section is not seen in the next.
    EXPECT_EQ(GetPrivateProfileString("Sound", "Name", "dflt", ini), "dflt");
}

TEST(ProfileTest, FirstSectionAndFirstKeyWin)
{
    TempDir dir;
    const std::string ini = dir.file("dup.ini");
    // [A] and [a] are the same section name, and the search stays in the first one. Key k
    // therefore gives 1, and j, which stands only in the second, gives the default.
    WriteText(ini, "[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(GetPrivateProfileString("a", "K", "", ini), "1");
    EXPECT_EQ(GetPrivateProfileString("A", "j", "none", ini), "none");
}

TEST(ProfileTest, IntParsing)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    // A number is an optional sign and the digits right after it; reading stops at the first other
    // character, so "3.75" gives 3. Without a digit there the default -9 is returned, a value that
    // no numeric case expects.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"  42  ", 42},
        {"+7", 7},
        {"-15", -15},
        {"12abc", 12},
        {"3.75", 3},
        {"007", 7},
        {"0x1F", 0},  // decimal only: the digits before the 'x'
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"99999999999", INT32_MAX},  // held at the 32-bit limits
        {"-99999999999", INT32_MIN},
        {"abc", -9},  // not a number: the default
        {"", -9},
        {"-", -9},
        {"+", -9},
        {"- 5", -9},
        {"\"5\"", 5},  // quotes are dropped first
    };
    TempDir dir;
    const std::string ini = dir.file("ints.ini");
    for (const Case& c : cases) {
        // The file is written anew for each case, so one value is in it at a time.
        WriteText(ini, std::string("[N]\nv=") + c.value + "\n");
        EXPECT_EQ(GetPrivateProfileInt("N", "v", -9, ini), c.expected) << "for \"" << c.value << "\"";
    }
}

TEST(ProfileTest, WriteBackOfOneKeyKeepsEveryOtherLine)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    ASSERT_TRUE(WritePrivateProfileString("GAME", "level", "5", ini));
    std::string expected = kSample;
    // The 9 characters are the two blanks and "Level=3". The rewritten line loses its indent but
    // keeps the file's spelling of the key, not the caller's "level".
    expected.replace(expected.find("  Level=3"), 9, "Level=5");
    EXPECT_EQ(ReadText(ini), expected);
    EXPECT_EQ(GetPrivateProfileInt("Game", "Level", 0, ini), 5);
}

TEST(ProfileTest, NewKeyGoesAtTheEndOfItsSection)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    ASSERT_TRUE(WritePrivateProfileString("game", "Speed", "fast", ini));
    std::string expected = kSample;
    // The match starts at the line end of the blank line before [Sound], so the new key belongs
    // after "Semi=a ; b" and the blank line still parts the sections.
    expected.insert(expected.find("\r\n[Sound]"), "Speed=fast\r\n");
    EXPECT_EQ(ReadText(ini), expected);

    // In the last section, before the trailing blank lines.
    ASSERT_TRUE(WritePrivateProfileString("Sound", "Music", "1", ini));
    // 12 is the length of "Volume=100" with its "\r\n", so the insert goes right after that line.
    expected.insert(expected.find("Volume=100\r\n") + 12, "Music=1\r\n");
    EXPECT_EQ(ReadText(ini), expected);
    EXPECT_EQ(GetPrivateProfileString("GAME", "SPEED", "", ini), "fast");
    EXPECT_EQ(GetPrivateProfileInt("sound", "music", 0, ini), 1);
}

TEST(ProfileTest, NewSectionAtTheEnd)
{
    TempDir dir;
    const std::string ini = dir.file("game.ini");
    WriteText(ini, kSample);
    ASSERT_TRUE(WritePrivateProfileString("Network", "Port", "2300", ini));
    // The section is added behind the existing blank lines without one of its own, and takes over
    // the file's "\r\n".
    EXPECT_EQ(ReadText(ini), std::string(kSample) + "[Network]\r\nPort=2300\r\n");
    EXPECT_EQ(GetPrivateProfileInt("network", "port", 0, ini), 2300);
}

TEST(ProfileTest, LfFilesStayLfAndAMissingLastLineEndIsAdded)
{
    TempDir dir;
    const std::string ini = dir.file("lf.ini");
    // The last line has no line end. It must get one first, or the new key would run on as
    // "x=1y=2".
    WriteText(ini, "[A]\nx=1");
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", ini));
    EXPECT_EQ(ReadText(ini), "[A]\nx=1\ny=2\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "X", "10", ini));
    EXPECT_EQ(ReadText(ini), "[A]\nx=10\ny=2\n");  // the key keeps its spelling in the file

    // The same start again, now with a new section header after the open line.
    WriteText(ini, "[A]\nx=1");
    ASSERT_TRUE(WritePrivateProfileString("B", "z", "3", ini));
    EXPECT_EQ(ReadText(ini), "[A]\nx=1\n[B]\nz=3\n");
}

TEST(ProfileTest, WriteCreatesANewFile)
{
    TempDir dir;
    const std::string ini = dir.file("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("Player", "Name", "Ann", ini));
    // With no earlier lines to copy the line end from, a new file gets "\n".
    EXPECT_EQ(ReadText(ini), "[Player]\nName=Ann\n");
    ASSERT_TRUE(WritePrivateProfileString("Player", "Colour", "red", ini));
    EXPECT_EQ(GetPrivateProfileString("player", "colour", "", ini), "red");
    EXPECT_EQ(GetPrivateProfileString("player", "name", "", ini), "Ann");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(ProfileTest, WriteIntoAMissingFolderFails)
{
    TempDir dir;
    // The folders are not created on the way; the write returns false.
    EXPECT_FALSE(WritePrivateProfileString("A", "b", "c", dir.file("no/such/folder/x.ini")));
}

TEST(ProfileTest, WriteRefusesWhatCouldNotBeReadBack)
{
    TempDir dir;
    const std::string ini = dir.file("bad.ini");
    // Written out, these would be read differently: key "k=x" with value "v" would come back as
    // key "k" with value "x=v". A line break would split the value, and ']' would end the section
    // name early.
    EXPECT_FALSE(WritePrivateProfileString("A", "", "v", ini));
    EXPECT_FALSE(WritePrivateProfileString("A", "k=x", "v", ini));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "two\nlines", ini));
    EXPECT_FALSE(WritePrivateProfileString("A]", "k", "v", ini));
    // A refused write must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST(ProfileTest, WriteKeepsThePermissionsOfTheFile)
{
    TempDir dir;
    const std::string ini = dir.file("perm.ini");
    WriteText(ini, "[A]\nx=1\n");
    // Set by chmod so that the process's umask has no say in the starting mode. A write that puts
    // a new file in place of the old one has to carry this mode over.
    ASSERT_EQ(chmod(ini.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", ini));
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileTest, GameNamesFindTheFileWithoutRegardToCase)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "cfg");
    const std::string ini = (dir.path() / "cfg" / "marzol.ini").string();
    WriteText(ini, "[Game]\nLevel=4\n");
    // Backslashes and the wrong case in both folder and file name. The write has to reach the
    // existing file and not create a second one beside it, so the check reads by the real name.
    const std::string gameName = dir.path().string() + "\\CFG\\Marzol.INI";
    EXPECT_EQ(GetPrivateProfileInt("game", "level", 0, gameName), 4);
    ASSERT_TRUE(WritePrivateProfileString("Game", "Level", "6", gameName));
    EXPECT_EQ(ReadText(ini), "[Game]\nLevel=6\n");
}

TEST(ProfileTest, ByteOrderMarkDoesNotHideTheFirstSection)
{
    TempDir dir;
    const std::string ini = dir.file("bom.ini");
    // The hex escape ends at '[' because that is no hex digit. The three bytes are the UTF-8 byte
    // order mark; they must be skipped in reading and kept in writing.
    WriteText(ini, "\xEF\xBB\xBF[A]\nx=1\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, ini), 1);
    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", ini));
    EXPECT_EQ(ReadText(ini), "\xEF\xBB\xBF[A]\nx=2\n");
}

// A write has to read, change and store the file as one step. If two overlapped, the later store
// would drop the other's key, and one of the 4 * 10 keys would read as -1.
TEST(ProfileTest, WritersOnSeveralThreadsLoseNothing)
{
    TempDir dir;
    const std::string ini = dir.file("threads.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied because the loop goes on changing it; the path can be a
        // reference since it outlives the joins.
        threads.emplace_back([t, &ini] {
            for (int i = 0; i < 10; ++i)
                WritePrivateProfileString("T" + std::to_string(t), "k" + std::to_string(i), std::to_string(i), ini);
        });
    }
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        // Read with the other case of both names, so the lookup is checked at the same time.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(GetPrivateProfileInt("t" + std::to_string(t), "K" + std::to_string(i), -1, ini), i);
    }
}
