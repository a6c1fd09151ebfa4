/*
 * Writes log lines to one stream shared by the whole process. Library calls are formatted first,
 * while plug-ins hand finished text to the log object, and both paths end in WriteLine. A count of
 * users decides when the stream opens and closes, and one mutex guards both the count and the
 * stream.
 */
#include "netlib/QyLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr const char* kLogFile = "QyMulti.log";
// An event text is cut to this many characters.
constexpr size_t kMaxText = 199;

std::mutex g_logMutex;
FILE* g_stream = nullptr;
int g_users = 0;

void WriteLine(bool timed, const char* text)
{
    char event[kMaxText + 1];
    std::snprintf(event, sizeof event, "%s", text ? text : "");
    char line[512];
    if (timed) {
        // The text from ctime_r ends with a newline, so a timed entry takes two lines in the file.
        std::time_t now = std::time(nullptr);
        char stamp[64] = "";
        if (ctime_r(&now, stamp) == nullptr)
            stamp[0] = 0;
        std::snprintf(line, sizeof line, "%s-   %s\n", stamp, event);
    } else {
        std::snprintf(line, sizeof line, "-   %s\n", event);
    }
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_stream)
        return;
    std::fputs(line, g_stream);
    std::fflush(g_stream);
}

// The early test saves the formatting when the log is closed. The lock is released before
// WriteLine takes it again, as the mutex is not recursive, and WriteLine repeats the test because
// the log may close in between.
void FormatAndWrite(bool timed, const char* format, va_list args)
{
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (!g_stream)
            return;
    }
    char text[kMaxText + 1];
    std::vsnprintf(text, sizeof text, format, args);
    WriteLine(timed, text);
}

void ObjectTimed(void*, const char* text)
{
    WriteLine(true, text);
}

void ObjectPlain(void*, const char* text)
{
    WriteLine(false, text);
}

QyLogObject g_object = {nullptr, &ObjectTimed, &ObjectPlain};

}  // namespace

void CQyLog::Open()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Later users do not probe again, so a log file created meanwhile is ignored until the count
    // has returned to zero.
    if (g_users++ > 0)
        return;
    FILE* probe = std::fopen(kLogFile, "r");
    if (!probe)
        return;
    std::fclose(probe);
    // Opening with "w" empties the file, so it holds one run.
    g_stream = std::fopen(kLogFile, "w");
    if (g_stream) {
        std::fputs("Begining Log!\n", g_stream);
        std::fflush(g_stream);
    }
}

void CQyLog::Close()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_users > 0 && --g_users > 0)
        return;
    if (g_stream)
        std::fclose(g_stream);
    g_stream = nullptr;
}

void CQyLog::Timed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatAndWrite(true, format, args);
    va_end(args);
}

void CQyLog::Plain(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatAndWrite(false, format, args);
    va_end(args);
}

QyLogObject* CQyLog::Object()
{
    return &g_object;
}
