// The library log is written only when "QyMulti.log" already exists in the current folder.
#include "NetlibTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QyLog, NoFileIsCreated)
{
    TempDir dir;
    InFolder in(dir.path());
    {
        CQyMulti multi;
        multi.InitService(0, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("QyMulti.log")));
}

TEST(QyLog, AnExistingLogIsBegunAnew)
{
    TempDir dir;
    InFolder in(dir.path());
    {
        std::ofstream old(dir.file("QyMulti.log"));
        old << "old content\n";
    }
    {
        CQyMulti multi;
        multi.InitAutoLaunch("", "app", 6);  // logs its command line, then fails to load
        multi.Join(nullptr);
        std::string longText = "QY" + std::string(300, 'x');
        multi.InitAutoLaunch(longText.c_str(), "app", 6);
    }
    std::string log = ReadFile(dir.file("QyMulti.log"));
    EXPECT_EQ(0u, log.find("Begining Log!\n"));
    EXPECT_EQ(std::string::npos, log.find("old content"));
    EXPECT_NE(std::string::npos, log.find("-   InitAutoLaunch Command Line: []\n"));
    EXPECT_NE(std::string::npos, log.find("-   QYElong test 000000ff 000000ff\n"));
    EXPECT_NE(std::string::npos, log.find("-   QYEshort test 00ff 00ff\n"));
    // An event text is cut to 199 characters.
    size_t at = log.find("InitAutoLaunch Command Line: [QYxxx");
    ASSERT_NE(std::string::npos, at);
    size_t end = log.find('\n', at);
    EXPECT_EQ(199u, end - at);
    // The timestamped form carries the date line of ctime before the text.
    size_t line = log.rfind('\n', log.find("-   QYElong test") - 1);
    EXPECT_EQ('\n', log[log.find("-   QYElong test") - 1]);
    EXPECT_NE(std::string::npos, line);
}

}  // namespace
