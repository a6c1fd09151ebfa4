/*
 * Builds an image database in memory and saves it in one piece. Add checks a bitmap and turns it
 * into rows of runs, AddPixels wraps plain bytes in a bitmap and takes the same path, and AddSlot
 * puts the rows behind a header in a slot of fixed size. The lists of ids and slots grow together,
 * so one position means the same image in both. Bytes joins header, palette, slots and index, and
 * Write saves the result. A refused image throws before either list changes.
 */
#include "tools/dbi/DbiWriter.h"

#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/ImageDB.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Stores the lowest byte first whatever the machine's own order: 258 becomes 2, 1, 0, 0. The
// vector must already reach to at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

CDbiWriter::CDbiWriter(const std::string& name, int width, int height, bool packed, const RGBQUAD (&palette)[256])
    : m_name(name), m_width(width), m_height(height), m_packed(packed)
{
    // The upper limit keeps both sizes within the 16-bit fields of the slot header, and the width
    // within the low half of a run's descriptor.
    if (width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF)
        throw CStringError(ImageDBErrorText(m_name, dbiFileSize));
    std::copy(palette, palette + 256, m_palette);
}

bool CDbiWriter::IsValidId(const std::string& id)
{
    // Eight characters is all that fits before the next field, both in a slot and in an index
    // entry. An id of full length has no zero after it.
    if (id.size() < 3 || id.size() > 8)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

void CDbiWriter::Add(const std::string& id, const CDIB& image, const std::string& source)
{
    if (!IsValidId(id))
        throw CStringError(ImageDBErrorText(m_name, dbiInvalidId, source, id));
    if (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end())
        throw CStringError(ImageDBErrorText(m_name, dbiDuplicateId, source, id));
    // The null check comes first because the next test reads through the same pointer.
    if (!image.GetInfo() || image.GetInfo()->bmiHeader.biBitCount != 8 || image.GetNumColors() != 256)
        throw CStringError(ImageDBErrorText(m_name, dbiFileFormat, source, id));
    if (image.GetWidth() != m_width || image.GetHeight() != m_height)
        throw CStringError(ImageDBErrorText(m_name, dbiFileSize, source, id));
    std::vector<uint8_t> rows;
    if (m_packed) {
        CCompressedImage sprite;
        if (!sprite.CreateFromDIB(image, id))
            throw CStringError(ImageDBErrorText(m_name, dbiCompress, source, id));
        rows.assign(sprite.GetData(), sprite.GetData() + sprite.GetSize());
    } else {
        // Each row is a record of its own length, one run descriptor and the pixels. At width 64
        // that is 72 bytes: 72, then the count 64 in the low half and the run kind in the high
        // half, then 64 indices.
        const uint32_t rowLength = 8 + uint32_t(m_width);
        rows.resize(size_t(rowLength) * size_t(m_height));
        for (int y = 0; y < m_height; ++y) {
            const size_t at = size_t(y) * rowLength;
            Put32(rows, at, rowLength);
            Put32(rows, at + 4, uint32_t(m_width) | (uint32_t(kRunOpaque) << 16));
            std::memcpy(&rows[at + 8], image.GetPixelAddress(0, y), size_t(m_width));
        }
    }
    AddSlot(id, rows, source);
}

void CDbiWriter::AddPixels(const std::string& id, const std::vector<uint8_t>& pixels, const std::string& source)
{
    // Checked first, as the row copies below read exactly this many bytes.
    if (pixels.size() != size_t(m_width) * size_t(m_height))
        throw CStringError(ImageDBErrorText(m_name, dbiFileSize, source, id));
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue, 0};
    CPalette palette(entries, 256);
    CDIB dib;
    if (!dib.CreateBlank(m_width, m_height, &palette))
        throw CStringError(ImageDBErrorText(m_name, dbiFileFormat, source, id));
    // Copied row by row through GetPixelAddress, because bitmap rows are padded to four bytes and
    // may be stored bottom up.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(dib.GetPixelAddress(0, y), &pixels[size_t(y) * size_t(m_width)], size_t(m_width));
    Add(id, dib, source);
}

void CDbiWriter::AddSlot(const std::string& id, const std::vector<uint8_t>& rows, const std::string& source)
{
    // The slot's fixed size limits the image, not just its sides. Unpacked, 64x64 takes 4608 bytes
    // and fits into 8 KB, while 100x100 takes 10800 and is refused.
    if (rows.size() + sizeof(SpriteHeader) > kDbiSlotSize)
        throw CStringError(ImageDBErrorText(m_name, dbiCompress, source, id));
    // Zeroed first, so short ids are padded with zeros and the unused tail has a fixed content.
    std::vector<uint8_t> slot(kDbiSlotSize, 0);
    std::memcpy(slot.data(), id.data(), id.size());
    Put16(&slot[8], uint16_t(m_width));
    Put16(&slot[10], uint16_t(m_height));
    Put16(&slot[12], uint16_t(rows.size()));
    slot[14] = 1;
    if (!rows.empty())
        std::memcpy(&slot[sizeof(SpriteHeader)], rows.data(), rows.size());
    m_ids.push_back(id);
    m_slots.push_back(std::move(slot));
}

std::vector<uint8_t> CDbiWriter::Bytes() const
{
    const size_t count = m_ids.size();
    std::vector<uint8_t> out(kDbiSlotsOffset + count * (kDbiSlotSize + kDbiIndexEntrySize), 0);
    // Four bytes, so the terminating zero of the string is part of the mark.
    std::memcpy(out.data(), "dbi", 4);
    Put32(out, 4, uint32_t(kDbiVersion));
    Put32(out, 8, uint32_t(count));
    Put32(out, 12, uint32_t(m_width));
    Put32(out, 16, uint32_t(m_height));
    out[20] = m_packed ? 1 : 0;
    for (int i = 0; i < 256; ++i) {
        out[kDbiPaletteOffset + 4 * size_t(i)] = m_palette[i].rgbBlue;
        out[kDbiPaletteOffset + 4 * size_t(i) + 1] = m_palette[i].rgbGreen;
        out[kDbiPaletteOffset + 4 * size_t(i) + 2] = m_palette[i].rgbRed;
        out[kDbiPaletteOffset + 4 * size_t(i) + 3] = 0;
    }
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&out[kDbiSlotsOffset + i * kDbiSlotSize], m_slots[i].data(), kDbiSlotSize);
    // The index follows the last slot and keeps the order of adding; it is not sorted. Each entry
    // holds the id, zero-padded to eight bytes, and then the slot's number, so the third image
    // gets 2.
    const size_t index = kDbiSlotsOffset + count * kDbiSlotSize;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&out[index + i * kDbiIndexEntrySize], m_ids[i].data(), m_ids[i].size());
        Put32(out, index + i * kDbiIndexEntrySize + 8, uint32_t(i));
    }
    return out;
}

void CDbiWriter::Write(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A file that could not be opened also ends up here, since writing to a failed stream fails.
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
        throw CStringError(ImageDBErrorText(path, dbiFileError));
}
