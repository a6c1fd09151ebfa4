/*
 * Holds one dlopen handle, owned from a successful Open until Close or destruction, and turns
 * plug-in names into shared-object file names. Symbol lookups need that handle and give null
 * without it.
 */
#include "platform/sys/Library.h"

#include <dlfcn.h>

CSharedLibrary::~CSharedLibrary()
{
    Close();
}

bool CSharedLibrary::Open(const std::string& path)
{
    // The old library goes before the new one is tried, so a failed load leaves none open, and
    // addresses taken from the old one must not be used afterwards.
    Close();
    m_error.clear();
    (void)dlerror();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why != nullptr ? why : ("cannot load " + path);
        return false;
    }
    return true;
}

void CSharedLibrary::Close()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* CSharedLibrary::Symbol(const char* name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(m_handle, name);
}

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only s is lowered, so the suffix must be passed in lower case.
        if (c != suffix[i])
            return false;
    }
    return true;
}

}  // namespace

std::string SharedLibraryFileName(const std::string& dllName)
{
    const size_t slash = dllName.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = dllName.substr(0, nameStart);
    std::string name = dllName.substr(nameStart);
    if (name.empty())
        return dllName;
    // A name that is already a shared object's ("libX.so") stays as it is.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        return dllName;
    // "mods\Foo.DLL" has folder "mods\" and name "Foo.DLL", which gives "mods\libFoo.so"; the
    // separator is kept.
    if (EndsWithNoCase(name, ".dll"))
        name.resize(name.size() - 4);
    return folder + "lib" + name + ".so";
}
