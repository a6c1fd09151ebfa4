#pragma once
// The library log "QyMulti.log": written only when the file already exists in the current
// folder. One log per process, shared with the plug-in through a plain C log object.
#include "netlib/QyPlugin.h"

class CQyLog {
public:
    // Opens the log for the first library object of the process; Close for the last one.
    static void Open();
    static void Close();
    // "<ctime>-   text" and "-   text"; each line is written and flushed in one call.
    static void Timed(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Plain(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The object handed to plug-ins; it stays valid for the life of the process and writes
    // nothing while the log is closed.
    static QyLogObject* Object();
};
