#pragma once
// Image databases (".dbi"): a palette and equally sized sprites in fixed 8 KB slots, found by
// an id of up to 8 characters through an index at the end of the file; the image store that
// caches the sprites asked for; and the client's set of nine databases.
#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/DIB.h"
#include "model/core/HashTable.h"
#include "model/lists/StringList2.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

// The layout of a ".dbi" file.
constexpr uint32_t kDbiHeaderSize = 32;
constexpr uint32_t kDbiPaletteOffset = 32;
constexpr uint32_t kDbiSlotsOffset = 1056;
constexpr uint32_t kDbiSlotSize = 8192;
constexpr uint32_t kDbiIndexEntrySize = 12;
constexpr int32_t kDbiVersion = 3;

// The reasons of the database error texts, by code.
enum ImageDBError {
    dbiFileSize = 0,
    dbiFileFormat = 1,
    dbiPalette = 2,
    dbiDuplicateId = 3,
    dbiCompress = 4,
    dbiFileError = 5,
    dbiInvalidId = 6,
    dbiVersion = 7,
};

// The database's name, a line break, "error in processing file " and the file when given,
// "error in id " and the id when given, then the reason of the code.
std::string ImageDBErrorText(const std::string& dbName, int code, const std::string& file = "",
                             const std::string& id = "");

class CImageDB {
public:
    struct IndexEntry {
        char id[8];
        int32_t slot;
    };

    // Opens and reads the file; throws the error text on failure.
    explicit CImageDB(const std::string& fileName);
    virtual ~CImageDB();
    CImageDB(const CImageDB&) = delete;
    CImageDB& operator=(const CImageDB&) = delete;

    // A new sprite that the caller owns, or null (empty or unknown id, a sprite that is damaged
    // or not of the file's size).
    CCompressedImage* GetImage(const std::string& id);
    SIZE GetImageSize() const { return SIZE{m_width, m_height}; }
    std::string GetFileName() const { return m_fileName; }
    int ListIds(CStringList2& list) const;
    int GetCount() const { return m_count; }
    bool IsPacked() const { return m_packed; }
    const CDIBPal* GetPalette() const { return m_palette.get(); }

private:
    void Load();

    std::unique_ptr<CHashTable<std::string, IndexEntry>> m_index;
    std::unique_ptr<CDIBPal> m_palette;
    int32_t m_count = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_packed = true;
    std::string m_fileName;
    bool m_open = false;
    std::ifstream m_file;
};

class CImageStore {
public:
    CImageStore();
    ~CImageStore();
    CImageStore(const CImageStore&) = delete;
    CImageStore& operator=(const CImageStore&) = delete;

    // The cached sprite (the id as given), or null; never reads a database.
    const CCompressedImage* GetImage(const std::string& id) const;
    // The cached sprite, read from the database and cached when absent; throws when the
    // database has no such sprite.
    const CCompressedImage* CheckAndAdd(const std::string& id, CImageDB* database);
    // Caches every image whose id begins with the prefix (upper-cased); the number of ids.
    int AddImagesFromDB(const std::string& prefix, CImageDB* database);

private:
    CHashTable<std::string, CCompressedImage*, HashOwnership::Owned> m_table;
};

class CImageDBSet {
public:
    // The folder is a path prefix (with its closing separator).
    explicit CImageDBSet(const std::string& folder);

    CImageDB m_listBox;
    CImageDB m_symbols;
    CImageDB m_terrains;
    CImageDB m_ub;
    CImageDB m_ub2;  // a second, independent reader of the same file
    CImageDB m_walls;
    CImageDB m_roads;
    CImageDB m_ruins;
    CImageDB m_mines;
};
