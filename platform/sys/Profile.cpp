// INI profile files with the semantics of the Windows profile functions the game called:
//  - Sections and keys compare without regard to (ASCII) case; blanks around section names,
//    keys and values do not count. The first section of a name holds its keys (a later section
//    of the same name is not searched), and the first line of a key holds its value.
//  - A line whose first non-blank character is ';' is a comment. A value is everything after the
//    first '=' (a ';' there is part of the value); one pair of matching quotes ("..." or '...')
//    around a value is dropped on reading.
//  - The file name may be a game name: it goes through ResolvePath (backslashes, letter case).
//  - Writing one key rewrites only that key's line (as "key=value", in the key's spelling in the
//    file), or adds "key=value" after the last non-blank line of its section, or a new section at
//    the end of the file; every other byte of the file stays as it was. Line ends follow the
//    file (CRLF or LF; a new file gets LF). The new file replaces the old one by rename, so a
//    crash leaves either the old or the new file, never half of one.
#include "platform/sys/Profile.h"

#include "platform/sys/FileNames.h"
#include "platform/sys/Text.h"

#include <cerrno>
#include <atomic>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    size_t begin = 0;  // first byte of the line
    size_t end = 0;    // one past its text (before the line end)
    size_t next = 0;   // one past its line end
    LineKind kind = LineKind::Other;
    std::string_view name;   // the section's name or the key
    std::string_view value;  // the key's value, trimmed
};

// Splits the text into lines and says what each one is. The views point into text.
std::vector<Line> ParseLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    // A UTF-8 byte-order mark does not belong to the first line's text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            line.end = text.size();
            line.next = text.size();
        } else {
            line.end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
            line.next = nl + 1;
        }
        const std::string_view content = Trim(std::string_view(text).substr(line.begin, line.end - line.begin));
        if (content.empty()) {
            line.kind = LineKind::Blank;
        } else if (content.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (content.front() == '[' && content.find(']') != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trim(content.substr(1, content.find(']') - 1));
        } else if (const size_t eq = content.find('='); eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = Trim(content.substr(0, eq));
            line.value = Trim(content.substr(eq + 1));
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The index of the first section header of the name, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && EqualNoCase(lines[i].name, section))
            return static_cast<long>(i);
    }
    return -1;
}

// One past the last line of the section whose header is at index header.
size_t SectionEnd(const std::vector<Line>& lines, size_t header)
{
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

long FindKey(const std::vector<Line>& lines, size_t header, std::string_view key)
{
    const size_t end = SectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Key && EqualNoCase(lines[i].name, key))
            return static_cast<long>(i);
    }
    return -1;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadFile(const fs::path& path, std::string& text)
{
    text.clear();
    std::error_code ec;
    if (!fs::exists(path, ec))
        return ReadResult::Missing;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Failed;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return ReadResult::Failed;
    return ReadResult::Ok;
}

std::optional<std::string> LookUp(const std::string& section, const std::string& key, const std::string& file)
{
    std::string text;
    if (ReadFile(ResolvePath(file), text) != ReadResult::Ok)
        return std::nullopt;
    const std::vector<Line> lines = ParseLines(text);
    const long header = FindSection(lines, Trim(section));
    if (header < 0)
        return std::nullopt;
    const long at = FindKey(lines, static_cast<size_t>(header), Trim(key));
    if (at < 0)
        return std::nullopt;
    std::string_view value = lines[static_cast<size_t>(at)].value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the text to a new file beside the target and renames it over the target.
bool ReplaceFile(const fs::path& target, const std::string& text)
{
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.parent_path();
    // Built by appending: GCC 12 at -O3 warns falsely about the temporaries of a chain of `+`.
    std::string tempName = ".";
    tempName += target.filename().string();
    tempName += ".tmp-";
    tempName += std::to_string(getpid());
    tempName += '-';
    tempName += std::to_string(counter.fetch_add(1));
    const fs::path temp = folder.empty() ? fs::path(tempName) : folder / tempName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);  // keep the old file's permissions
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::mutex& WriteMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file)
{
    std::optional<std::string> value = LookUp(section, key, file);
    return value ? *value : defaultValue;
}

// Decimal only: optional blanks, an optional sign, then digits; what follows the digits does not
// count ("12abc" is 12). A value that does not start so ("abc", "", "-") gives the default; one
// beyond 32 bits is held at INT32_MIN / INT32_MAX.
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                             const std::string& file)
{
    const std::optional<std::string> value = LookUp(section, key, file);
    if (!value)
        return defaultValue;
    std::string_view s = Trim(*value);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return defaultValue;
    int64_t number = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        if (number > static_cast<int64_t>(INT32_MAX) + 1)
            number = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT32_MAX)
        number = INT32_MAX;
    return static_cast<int32_t>(number);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file)
{
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    // Names and values that the file could not give back as written are refused.
    if (HasLineBreak(section) || sectionName.find(']') != std::string_view::npos)
        return false;
    if (keyName.empty() || HasLineBreak(key) || keyName.find('=') != std::string_view::npos ||
        keyName.front() == ';' || keyName.front() == '[')
        return false;
    if (HasLineBreak(value))
        return false;

    std::lock_guard<std::mutex> lock(WriteMutex());
    fs::path target = ResolvePath(file);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path real = fs::weakly_canonical(target, ec);
        if (!ec)
            target = real;
    }
    std::string text;
    if (ReadFile(target, text) == ReadResult::Failed)
        return false;  // never replace a file that could not be read

    const size_t firstNl = text.find('\n');
    const std::string eol = (firstNl != std::string::npos && firstNl > 0 && text[firstNl - 1] == '\r') ? "\r\n" : "\n";
    const std::vector<Line> lines = ParseLines(text);

    std::string out;
    const long header = FindSection(lines, sectionName);
    if (header >= 0) {
        const long at = FindKey(lines, static_cast<size_t>(header), keyName);
        if (at >= 0) {
            const Line& line = lines[static_cast<size_t>(at)];
            out = text.substr(0, line.begin) + std::string(line.name) + "=" + value + text.substr(line.end);
        } else {
            size_t last = static_cast<size_t>(header);
            const size_t end = SectionEnd(lines, last);
            for (size_t i = last + 1; i < end; ++i) {
                if (lines[i].kind != LineKind::Blank)
                    last = i;
            }
            const Line& after = lines[last];
            out = text.substr(0, after.next);
            if (after.next == after.end)
                out += eol;  // the line had no line end (the end of the file)
            out += std::string(keyName) + "=" + value + eol;
            out += text.substr(after.next);
        }
    } else {
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += eol;
        out += "[" + std::string(sectionName) + "]" + eol + std::string(keyName) + "=" + value + eol;
    }
    if (out == text)
        return true;
    return ReplaceFile(target, out);
}
