// The log writes only into a file that exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/net/LogFile.h"
#include "support/TempDir.h"

namespace {

// The stream is opened in binary mode so that the carriage returns the log writes reach the
// comparison unchanged. A missing file reads as an empty string, just as an empty file does.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(LogFileTest, WithoutAFileNothingIsCreated)
{
    TempDir dir;
    const std::string path = dir.file("NETOBJ.log");
    {
        CLogFile log(path);
        EXPECT_FALSE(log.IsOpen());
        log.WriteLine("ignored");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LogFileTest, AnExistingFileIsEmptiedAndGetsOneLinePerWrite)
{
    TempDir dir;
    const std::string path = dir.file("NETOBJ.log");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the log opens the file.
    std::ofstream(path) << "old contents\n";
    {
        CLogFile log(path);
        EXPECT_TRUE(log.IsOpen());
        EXPECT_EQ("", Contents(path));
        log.WriteLine("first");
        log.WriteLine("");
        // The explicit length of 8 keeps the zero byte and "here" in the string; the expected text
        // shows the line ending at the zero byte.
        log.WriteLine(std::string("cut\0here", 8));
        log.WriteLineF("[T%04x F%04x] %s", 0xfffeu, 1u, "SENDING....");
    }
    EXPECT_EQ("first\r\n\r\ncut\r\n[Tfffe F0001] SENDING....\r\n", Contents(path));
}

TEST(LogFileTest, LinesOfSeveralThreadsStayWhole)
{
    TempDir dir;
    const std::string path = dir.file("log.txt");
    // The log does not create its file, so an empty one must exist first.
    std::ofstream(path).flush();
    constexpr int kLines = 200;
    {
        CLogFile log(path);
        auto writer = [&log](char c) {
            for (int i = 0; i < kLines; ++i)
                log.WriteLine(std::string(50, c));
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        a.join();
        b.join();
    }
    std::istringstream lines(Contents(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // getline removes the line feed but leaves the carriage return, so a whole line has 50 + 1
        // = 51 characters.
        ASSERT_EQ(51u, line.size());
        EXPECT_EQ('\r', line.back());
        EXPECT_EQ(std::string(50, line[0]), line.substr(0, 50));
    }
    EXPECT_EQ(2 * kLines, count);
}
