#pragma once
// The process-wide binding of the loaded service plug-in: its module and one pointer per entry
// point. While nothing is bound every pointer refers to a stub that returns -1.
#include "netlib/QyPlugin.h"

#include <string>

struct QyPlugInEntries {
#define QY_ENTRY_MEMBER(name) name##_t name;
    QYM_DLL_ENTRY_POINTS(QY_ENTRY_MEMBER)
#undef QY_ENTRY_MEMBER
};

// The bound entry points (stubs when none).
QyPlugInEntries& QyDll();
// Loads the plug-in file from the plug-in folder and binds all 25 entry points; -1 when the file
// does not load or an entry point is missing (then nothing stays loaded).
int QyBindPlugIn(const std::string& fileName);
// Unloads the plug-in and rebinds the stubs.
void QyUnbindPlugIn();
bool QyPlugInBound();
// The full path of a plug-in file named as in the service table ("X.dll" -> libX.so).
std::string QyPlugInPath(const std::string& fileName);
void QySetPlugInFolder(const char* folder);
