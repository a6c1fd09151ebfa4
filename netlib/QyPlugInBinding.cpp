/*
 * Opens a plug-in module, resolves its entry points by name and publishes them as one table that
 * callers reach through QyDll. Stubs fill that table at start-up and after an unbind, so a call
 * made with no plug-in loaded still has a function to land in. Binding begins with an unbind, so
 * one plug-in at most is bound at a time.
 */
#include "netlib/QyPlugInBinding.h"

#include "platform/sys/FileNames.h"
#include "platform/sys/Library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename F>
struct QyStubOf;
// Takes the parameter list out of the pointer type, so a stub has the exact signature of its entry
// point. An entry point with another result type finds no definition and fails to compile.
template <typename... A>
struct QyStubOf<int32_t (*)(A...)> {
    static int32_t Call(A...) { return -1; }
};

QyPlugInEntries StubEntries()
{
    QyPlugInEntries e;
#define QY_ENTRY_STUB(name) e.name = &QyStubOf<name##_t>::Call;
    QYM_DLL_ENTRY_POINTS(QY_ENTRY_STUB)
#undef QY_ENTRY_STUB
    return e;
}

QyPlugInEntries g_entries = StubEntries();
CSharedLibrary g_module;
std::mutex g_folderMutex;
std::string g_folder;

std::string LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&QyPlugInPath), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
    return ".";
}

}  // namespace

QyPlugInEntries& QyDll()
{
    return g_entries;
}

void QySetPlugInFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folder = folder ? folder : "";
}

std::string QyPlugInPath(const std::string& fileName)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        folder = g_folder;
    }
    if (folder.empty())
        folder = LibraryFolder();
    // The table writes "QyDp15.dll" for the file libQyDP15.so: the name is matched without regard
    // to case when the exact spelling is absent.
    return ResolvePath(folder + "/" + SharedLibraryFileName(fileName)).string();
}

int QyBindPlugIn(const std::string& fileName)
{
    QyUnbindPlugIn();
    if (!g_module.Open(QyPlugInPath(fileName)))
        return -1;
    // Filled aside and published only when complete: if the tenth symbol is missing, g_entries
    // still holds the stubs set by the unbind.
    QyPlugInEntries bound;
#define QY_ENTRY_BIND(name)                                                   \
    bound.name = reinterpret_cast<name##_t>(g_module.Symbol(#name));         \
    if (!bound.name) {                                                        \
        g_module.Close();                                                     \
        return -1;                                                            \
    }
    QYM_DLL_ENTRY_POINTS(QY_ENTRY_BIND)
#undef QY_ENTRY_BIND
    g_entries = bound;
    return 0;
}

void QyUnbindPlugIn()
{
    // Stubs go in first, so the table does not point into a module that is already closed.
    g_entries = StubEntries();
    g_module.Close();
}

bool QyPlugInBound()
{
    return g_module.IsOpen();
}
