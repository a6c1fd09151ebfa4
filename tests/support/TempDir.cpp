/*
 * Makes a uniquely named folder under the system's temporary directory and removes it again,
 * ignoring errors on removal.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "marzol-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl then holds the real path.
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("TempDir: cannot create " + tmpl);
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}
