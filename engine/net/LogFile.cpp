/*
 * Writes text lines to an existing file, which is emptied on opening. A negative m_file means the
 * log is off, and writing then does nothing.
 */
#include "engine/net/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sys/FileNames.h"

CLogFile::CLogFile(const std::string& fileName)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    // No O_CREAT: a missing file keeps the log off.
    const std::string path = ResolvePath(fileName).string();
    // O_SYNC makes each write wait for the storage, so lines written before a crash are kept.
    m_file = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_SYNC | O_CLOEXEC);
}

CLogFile::~CLogFile()
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
}

void CLogFile::WriteLine(const std::string& text)
{
    std::lock_guard<CCriticalSection> lock(m_lock);
    if (m_file < 0)
        return;
    // Text after an embedded NUL is dropped.
    const std::size_t length = std::strlen(text.c_str());
    std::string line(text.c_str(), length);
    line += "\r\n";
    // One write per line; its result is not looked at, as a log must never stop the game.
    const ssize_t written = ::write(m_file, line.data(), line.size());
    (void)written;
}

void CLogFile::WriteLineF(const char* format, ...)
{
    if (m_file < 0)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and the original serves the real
    // formatting.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        va_end(args);
        return;
    }
    // The measured length leaves out the terminating NUL, hence the extra byte.
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    WriteLine(text.data());
}
