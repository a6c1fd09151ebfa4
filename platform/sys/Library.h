#pragma once
// Loading a shared library by name and finding its entry points.
#include <string>

class CSharedLibrary {
public:
    CSharedLibrary() = default;
    ~CSharedLibrary();
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Loads the library at the path (dlopen, RTLD_NOW | RTLD_LOCAL; a name without a slash is
    // looked for on the library search path); false (with Error() set) when it cannot be loaded.
    // An open library is closed first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The file of a plug-in named "X.dll" in the game's tables: "libX.so". A folder part stays as it
// is; ".dll" is matched in any case; a name without it gets "lib" and ".so" all the same; a name
// that already ends in ".so" is left as it is.
std::string SharedLibraryFileName(const std::string& dllName);
