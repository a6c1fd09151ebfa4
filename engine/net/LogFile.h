#pragma once
// A diagnostic log that writes only when a file of its name already exists: creating an empty
// file turns the log on. Each line is one write that reaches the disk before the call returns,
// under one lock, so the lines of several threads never interleave within a line.
#include <string>

#include "platform/sys/Sync.h"

class CLogFile {
public:
    // Opens the file for writing and empties it, but only when it exists; otherwise every write
    // is skipped.
    explicit CLogFile(const std::string& fileName);
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Writes the text (up to a NUL) followed by carriage return and line feed.
    void WriteLine(const std::string& text);
    // printf-style convenience for the formatted lines of the network object.
    void WriteLineF(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool IsOpen() const { return m_file >= 0; }

private:
    int m_file = -1;
    CCriticalSection m_lock;
};
