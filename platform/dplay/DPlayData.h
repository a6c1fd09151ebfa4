#pragma once
// Small per-player data files in one folder. A file's name is made from texts that may come from
// the network (player names, tags), so every byte outside [A-Za-z0-9_-] is written as "%XX":
// no name can hold a separator, "." or "..", and every name stays inside the folder.
#include <cstdint>
#include <string>

class CDPlayDataStore {
public:
    explicit CDPlayDataStore(std::string folder) : m_folder(std::move(folder)) {}

    // The file name for a key; empty for an empty key.
    static std::string FileName(const std::string& key);
    // Reads up to *length bytes into the buffer; *length becomes the bytes read (0 for a missing
    // file). False only when an existing file cannot be read or the key is empty.
    bool Read(const std::string& key, void* buffer, uint32_t* length) const;
    // Replaces the file with the data (written to a temporary file and renamed, so a failure
    // leaves the old data). False when it cannot be written or the key is empty.
    bool Write(const std::string& key, const void* data, uint32_t length) const;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};
