/*
 * Reads sprite databases and caches their sprites by id. Opening a database checks its header
 * against the file size, then loads the palette and the whole index; sprites stay on disk until
 * GetImage finds a slot in the index and reads it through the same open stream. The store asks a
 * database only for ids it does not hold, and owns what it gets.
 */
#include "engine/gfx/ImageDB.h"

#include "platform/sys/Error.h"
#include "platform/sys/FileNames.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string Upper(std::string s)
{
    // The cast matters: toupper is undefined for a negative char other than EOF.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Assembles a little-endian number byte by byte, so neither host byte order nor alignment matters:
// 03 00 00 00 gives 3.
int32_t Get32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// The longest sprite that a slot holds: the header and its rows.
constexpr uint32_t kMaxSpriteRows = kDbiSlotSize - sizeof(SpriteHeader);

}  // namespace

std::string ImageDBErrorText(const std::string& dbName, int code, const std::string& file, const std::string& id)
{
    // The order must follow the values of ImageDBError, which index this array.
    static const char* const reasons[] = {
        "file size is invalid", "file format is invalid", "invalid palette", "id already in list",
        "error compressing file", "file error", "invalid id", "invalid version",
    };
    std::string text = dbName + "\n";
    if (!file.empty())
        text += "error in processing file " + file;
    if (!id.empty())
        text += "error in id " + id;
    // A code outside 0 to 7 adds no reason, which keeps the array access in range.
    if (code >= 0 && code <= 7)
        text += reasons[code];
    return text;
}

CImageDB::CImageDB(const std::string& fileName) : m_fileName(fileName)
{
    Load();
}

CImageDB::~CImageDB()
{
    if (m_open)
        m_file.close();
}

void CImageDB::Load()
{
    m_index.reset();
    m_palette.reset();
    if (m_open) {
        m_file.close();
        m_open = false;
    }
    const std::filesystem::path path = ResolvePath(m_fileName);
    m_file.open(path, std::ios::binary);
    if (!m_file)
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileError));
    m_open = true;

    uint8_t header[kDbiHeaderSize];
    m_file.seekg(0);
    if (!m_file.read(reinterpret_cast<char*>(header), kDbiHeaderSize))
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileError));
    // Four bytes are compared, so the zero after "dbi" must be in the file too.
    if (std::memcmp(header, "dbi", 4) != 0)
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileError));
    if (Get32(header + 4) != kDbiVersion)
        throw CStringError(ImageDBErrorText(m_fileName, dbiVersion));
    m_count = Get32(header + 8);
    m_width = Get32(header + 12);
    m_height = Get32(header + 16);
    m_packed = header[20] != 0;

    // Nothing in the file is taken on trust: the count must fit the file, and the image size
    // must be one a sprite header can hold.
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    // Each sprite costs a slot and an index entry: 10 sprites need 1056 + 10 * (8192 + 12) = 83096
    // bytes. The 64-bit sum keeps a large count from wrapping.
    const uint64_t need = uint64_t(kDbiSlotsOffset) + uint64_t(m_count) * (kDbiSlotSize + kDbiIndexEntrySize);
    // On failure file_size returns the largest value, which would pass the comparison, so ec is
    // tested as well.
    if (ec || m_count < 0 || fileSize < need)
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileSize));
    if (m_width < 0 || m_width > 0xFFFF || m_height < 0 || m_height > 0xFFFF)
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileFormat));

    uint8_t table[1024];
    m_file.seekg(kDbiPaletteOffset);
    RGBQUAD quads[256];
    if (m_file.read(reinterpret_cast<char*>(table), sizeof(table))) {
        for (int i = 0; i < 256; ++i)
            quads[i] = RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], table[4 * i + 3]};
        m_palette = std::make_unique<CDIBPal>();
        if (!m_palette->Create(quads, 256))
            m_palette.reset();
    }
    if (!m_palette)
        throw CStringError("CImageDB::load_palette");

    // The "or" with 17 makes the bucket count odd and at least 17: 300 sprites give 100 | 17 =
    // 117.
    m_index = std::make_unique<CHashTable<std::string, IndexEntry>>(uint32_t(m_count / 3) | 17u);
    std::vector<uint8_t> entries(size_t(m_count) * kDbiIndexEntrySize);
    // The index follows the last slot, so its position depends on the count.
    m_file.seekg(std::streamoff(kDbiSlotsOffset + uint64_t(m_count) * kDbiSlotSize));
    if (!entries.empty() && !m_file.read(reinterpret_cast<char*>(entries.data()), std::streamsize(entries.size())))
        throw CStringError(ImageDBErrorText(m_fileName, dbiFileError));
    for (int32_t i = 0; i < m_count; ++i) {
        IndexEntry entry;
        std::memcpy(entry.id, &entries[size_t(i) * kDbiIndexEntrySize], 8);
        entry.slot = Get32(&entries[size_t(i) * kDbiIndexEntrySize + 8]);
        // GetImage seeks by this number without checking it again.
        if (entry.slot < 0 || entry.slot >= m_count)
            throw CStringError(ImageDBErrorText(m_fileName, dbiFileFormat));
        // Keys are upper-cased here and in GetImage, so lookup ignores case. An id of 8 characters
        // has no terminator, hence strnlen.
        m_index->insert(Upper(std::string(entry.id, strnlen(entry.id, 8))), entry);
    }
}

CCompressedImage* CImageDB::GetImage(const std::string& id)
{
    if (id.empty() || !m_index || !m_open)
        return nullptr;
    const auto* node = m_index->find(Upper(id));
    if (!node)
        return nullptr;
    // A failed read leaves the stream in a state where seekg fails too; clearing it lets one bad
    // sprite not block the next.
    m_file.clear();
    // Slot 2 starts at 1056 + 2 * 8192 = 17440.
    m_file.seekg(std::streamoff(kDbiSlotsOffset + uint64_t(node->value.slot) * kDbiSlotSize));
    auto image = std::make_unique<CCompressedImage>();
    if (!image->Read(m_file))
        return nullptr;
    // The unsigned comparison also refuses a negative size.
    if (uint32_t(image->GetSize()) > kMaxSpriteRows)
        return nullptr;
    if (int32_t(int16_t(image->GetWidth())) != m_width || int32_t(int16_t(image->GetHeight())) != m_height)
        return nullptr;
    // Until this point the unique_ptr frees the sprite on every refusal; now the caller must.
    return image.release();
}

int CImageDB::ListIds(CStringList2& list) const
{
    if (!m_index) {
        list.clear();
        return 0;
    }
    return int(m_index->list_keys(list));
}

CImageStore::CImageStore() : m_table(101) {}

CImageStore::~CImageStore() = default;

const CCompressedImage* CImageStore::GetImage(const std::string& id) const
{
    if (id.empty())
        return nullptr;
    return m_table.lookup(id);
}

const CCompressedImage* CImageStore::CheckAndAdd(const std::string& id, CImageDB* database)
{
    if (const CCompressedImage* cached = GetImage(id))
        return cached;
    // Without a database, an uncached id ends in the throw below.
    CCompressedImage* image = database ? database->GetImage(id) : nullptr;
    if (!image)
        throw CStringError(std::string("CImageStore::CheckAndAdd") + "\n" + "ID [" + id + "] not found" + "\n" +
                           "ImageDB " + (database ? database->GetFileName() : std::string()));
    // A request in other letters than the sprite's own id reads the sprite again each time; keep
    // the copy already cached rather than a second one.
    const std::string key = image->GetName();
    if (const CCompressedImage* cached = GetImage(key)) {
        delete image;
        return cached;
    }
    // The table owns the sprite from here on, so callers must not delete the pointer they get.
    return m_table.insert(key, image);
}

int CImageStore::AddImagesFromDB(const std::string& prefix, CImageDB* database)
{
    if (!database)
        return 0;
    CStringList2 ids;
    database->ListIds(ids);
    // The index keys are upper case, so the prefix must be as well.
    const std::string upper = Upper(prefix);
    int count = 0;
    for (const std::string& id : ids) {
        // An empty prefix matches every id; an id shorter than the prefix never matches.
        if (id.compare(0, upper.size(), upper) != 0)
            continue;
        CheckAndAdd(id, database);
        // Ids that were already cached are counted too. If CheckAndAdd throws, the sprites added
        // before it stay in the store.
        ++count;
    }
    return count;
}

// The names are joined without adding a separator: "data/" gives "data/Walls.dbi". One database
// that fails to load makes the whole construction throw, and those already opened are closed
// again.
CImageDBSet::CImageDBSet(const std::string& folder)
    : m_listBox(folder + "ListBox.dbi"),
      m_symbols(folder + "Symbols.dbi"),
      m_terrains(folder + "Terrains.dbi"),
      m_ub(folder + "UB.dbi"),
      m_ub2(folder + "UB.dbi"),
      m_walls(folder + "Walls.dbi"),
      m_roads(folder + "Roads.dbi"),
      m_ruins(folder + "Ruins.dbi"),
      m_mines(folder + "Mines.dbi")
{
}
