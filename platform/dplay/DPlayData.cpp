/*
 * Keeps the bytes of each key in a file of its own. Read and Write both get the path from
 * FileName, so they agree on it, and the object holds nothing but the folder, which must exist
 * before a write can succeed.
 */
#include "platform/dplay/DPlayData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

std::string CDPlayDataStore::FileName(const std::string& key)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    // Unsigned, so bytes from 0x80 up still index hex correctly. '%' is escaped too, which keeps
    // different keys apart: "a.b" becomes "a%2Eb".
    for (unsigned char c : key) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

bool CDPlayDataStore::Read(const std::string& key, void* buffer, uint32_t* length) const
{
    const std::string name = FileName(key);
    if (name.empty() || length == nullptr)
        return false;
    const std::filesystem::path path = std::filesystem::path(m_folder) / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        *length = 0;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.read(static_cast<char*>(buffer), *length);
    *length = static_cast<uint32_t>(in.gcount());
    return true;
}

bool CDPlayDataStore::Write(const std::string& key, const void* data, uint32_t length) const
{
    const std::string name = FileName(key);
    if (name.empty() || (data == nullptr && length != 0))
        return false;
    const std::filesystem::path path = std::filesystem::path(m_folder) / name;
    // Names from FileName hold no '.', so this can't be another key's file; the process id
    // separates processes.
    const std::filesystem::path temp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(static_cast<const char*>(data), length);
        // Buffered bytes may fail only here, as on a full disk, so this comes before the rename.
        if (!out.flush()) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
