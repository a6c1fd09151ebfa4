/*
 * Holds uncompressed bitmaps much as a BMP file does, with a header, a colour table and pixel rows
 * stored bottom first, and loads, saves, recolours, copies and draws them. The BMP readers check
 * the headers and build fresh blocks, and only a complete picture is handed to Adopt, so a failed
 * read leaves the old one standing. Coordinates count from the top; GetPixelAddress and
 * GetPixelTarget do the turning. CDIBSurface keeps its pixels in a vector of its own and lends
 * them to the base, and SyncContext passes pixels and colours on to its draw context.
 */
#include "engine/gfx/DIB.h"

#include "platform/db/Dao.h"
#include "platform/display/Resources.h"
#include "platform/sys/Error.h"
#include "platform/sys/FileNames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBitsOffset = 1078;  // 14 + 40 + 256 * 4
// No picture of the game comes near this; larger sizes in a file are taken as damage.
constexpr int32_t kMaxSide = 16384;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

BITMAPINFOHEADER ParseInfoHeader(const uint8_t* p)
{
    BITMAPINFOHEADER h;
    h.biSize = Get32(p);
    h.biWidth = int32_t(Get32(p + 4));
    h.biHeight = int32_t(Get32(p + 8));
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biSizeImage = Get32(p + 20);
    h.biXPelsPerMeter = int32_t(Get32(p + 24));
    h.biYPelsPerMeter = int32_t(Get32(p + 28));
    h.biClrUsed = Get32(p + 32);
    h.biClrImportant = Get32(p + 36);
    return h;
}

// Writes 1064 bytes: the 40-byte header, then 256 colours in blue, green, red, reserved order. p
// must have room for them all.
void SerialiseInfo(const BITMAPINFO& info, uint8_t* p)
{
    const BITMAPINFOHEADER& h = info.bmiHeader;
    Put32(p, h.biSize);
    Put32(p + 4, uint32_t(h.biWidth));
    Put32(p + 8, uint32_t(h.biHeight));
    Put16(p + 12, h.biPlanes);
    Put16(p + 14, h.biBitCount);
    Put32(p + 16, h.biCompression);
    Put32(p + 20, h.biSizeImage);
    Put32(p + 24, uint32_t(h.biXPelsPerMeter));
    Put32(p + 28, uint32_t(h.biYPelsPerMeter));
    Put32(p + 32, h.biClrUsed);
    Put32(p + 36, h.biClrImportant);
    for (int i = 0; i < 256; ++i) {
        p[40 + 4 * i] = info.bmiColors[i].rgbBlue;
        p[41 + 4 * i] = info.bmiColors[i].rgbGreen;
        p[42 + 4 * i] = info.bmiColors[i].rgbRed;
        p[43 + 4 * i] = info.bmiColors[i].rgbReserved;
    }
}

void ParseColours(const uint8_t* p, int count, RGBQUAD* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = RGBQUAD{p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]};
}

// Rounds a row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2 words,
// so 8 bytes.
int StrideOf(int width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

BITMAPINFO* NewInfo()
{
    // Zeroed memory leaves unset colours black. The block has to be released with std::free, as
    // FreeBlocks does.
    auto* info = static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFO)));
    return info;
}

// Bytes of the whole BMP file of an image with 256 colours.
std::vector<uint8_t> BmpBytes(const BITMAPINFO& info, const uint8_t* bits, int stride, int height)
{
    const size_t pixels = size_t(stride) * size_t(height);
    std::vector<uint8_t> out(kBitsOffset + pixels);
    out[0] = 'B';
    out[1] = 'M';
    Put32(&out[2], uint32_t(out.size()));
    Put32(&out[10], kBitsOffset);
    SerialiseInfo(info, &out[kFileHeaderSize]);
    if (pixels)
        std::memcpy(&out[kBitsOffset], bits, pixels);
    return out;
}

}  // namespace

// Gives the number of colour table entries, at most 256. At 8 bits, a biClrUsed of 0 gives 256, 16
// gives 16 and 1000 gives 256; at 24 bits there is no table unless biClrUsed asks for one. A
// 12-byte header counts as having none.
int DibNumColors(const BITMAPINFOHEADER* header)
{
    if (!header || header->biSize == 12)
        return 0;
    int count = 0;
    switch (header->biBitCount) {
    case 1: count = 2; break;
    case 4: count = 16; break;
    case 8: count = 256; break;
    default: count = 0; break;
    }
    if (header->biClrUsed != 0) {
        const bool capped = header->biBitCount == 1 || header->biBitCount == 4 || header->biBitCount == 8;
        if (!capped)
            return int(std::min<uint32_t>(header->biClrUsed, 256));
        // The unsigned minimum comes before the cast, so a huge biClrUsed cannot turn negative.
        count = std::min<int>(count, int(std::min<uint32_t>(header->biClrUsed, 256)));
    }
    return count;
}

CDIB::CDIB()
{
    CreateBlank(16, 16);
}

CDIB::~CDIB()
{
    FreeBlocks();
}

// Borrowed pixels are left to their owner. Afterwards the object is empty and m_ownsBits is true
// again.
void CDIB::FreeBlocks()
{
    std::free(m_info);
    m_info = nullptr;
    if (m_ownsBits)
        std::free(m_bits);
    m_bits = nullptr;
    m_ownsBits = true;
}

// Takes over info, and bits too when owns is set; what is owned is later released with std::free,
// so it must come from malloc or calloc. Neither may be one of the object's current blocks, which
// are freed first.
void CDIB::Adopt(BITMAPINFO* info, uint8_t* bits, bool owns)
{
    FreeBlocks();
    m_info = info;
    m_bits = bits;
    m_ownsBits = owns;
}

// A size out of range leaves the old picture alone; past that check the old blocks are gone even
// if a later step fails. Without a palette the table is a grey ramp and biClrUsed stays 0, which
// DibNumColors reads as 256.
bool CDIB::CreateBlank(int width, int height, const CPalette* palette)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    FreeBlocks();
    m_info = NewInfo();
    if (!m_info)
        return false;
    BITMAPINFOHEADER& h = m_info->bmiHeader;
    h.biSize = kInfoHeaderSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i)
        m_info->bmiColors[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    const size_t size = size_t((width + 3) & ~3) * size_t(height);
    m_bits = static_cast<uint8_t*>(std::calloc(size, 1));
    m_ownsBits = true;
    if (!m_bits) {
        std::free(m_info);
        m_info = nullptr;
        return false;
    }
    if (palette) {
        const int count = palette->GetEntryCount();
        if (count == 0)
            return false;
        PALETTEENTRY entries[256];
        if (palette->GetPaletteEntries(0, count, entries) != count)
            return false;
        // Entries beyond the palette's count keep their grey.
        for (int i = 0; i < count; ++i)
            m_info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        h.biClrUsed = uint32_t(count);
    }
    return true;
}

// The header and table are copied, so info may go afterwards, while bits are used in place. With
// owns false they must stay alive as long as this object uses them. When false is returned, bits
// still belong to the caller.
bool CDIB::Create(const BITMAPINFO* info, uint8_t* bits, bool owns)
{
    if (!info || !bits)
        throw CStringError("CDIB::Create: invalid parameters");
    BITMAPINFO* copy = NewInfo();
    if (!copy)
        return false;
    copy->bmiHeader = info->bmiHeader;
    const int colours = DibNumColors(&info->bmiHeader);
    std::copy(info->bmiColors, info->bmiColors + colours, copy->bmiColors);
    Adopt(copy, bits, owns);
    return true;
}

// y counts from the top, so row 0 lies last in memory: with height 10 and stride 8, y 0 is at
// offset 72. Below 8 bits the result is the byte holding the pixel, such as byte 1 for x 3 at 4
// bits.
uint8_t* CDIB::GetPixelAddress(int x, int y) const
{
    if (!m_info || !m_bits || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return nullptr;
    const int bits = m_info->bmiHeader.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24)
        return nullptr;
    const size_t row = size_t(GetHeight() - 1 - y) * size_t(GetStride());
    return m_bits + row + size_t(x) * size_t(bits) / 8;
}

// Replaces colours only; the pixel indices stay, so the picture changes its look. MapToPalette
// also converts the pixels.
bool CDIB::SetPaletteColors(const CPalette* palette)
{
    if (!palette || !m_info || palette->GetEntryCount() != GetNumColors())
        return false;
    PALETTEENTRY entries[256];
    const int count = palette->GetPaletteEntries(0, palette->GetEntryCount(), entries);
    for (int i = 0; i < count; ++i)
        m_info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return true;
}

int CDIB::GetStride() const
{
    return m_info ? StrideOf(m_info->bmiHeader.biWidth, m_info->bmiHeader.biBitCount) : 0;
}

int CDIB::GetWidth() const
{
    return m_info ? m_info->bmiHeader.biWidth : 0;
}

int CDIB::GetHeight() const
{
    return m_info ? m_info->bmiHeader.biHeight : 0;
}

RECT CDIB::GetRect() const
{
    return RECT{0, 0, GetWidth(), GetHeight()};
}

// Points at the last stored row with a negative stride, so that stepping by the stride goes down
// the picture from its top.
PixelTarget CDIB::GetPixelTarget() const
{
    if (!m_info || !m_bits)
        return PixelTarget{};
    const int stride = GetStride();
    return PixelTarget{m_bits + size_t(GetHeight() - 1) * size_t(stride), -stride, GetWidth(), GetHeight()};
}

// Reads on from the stream's position and accepts only uncompressed 8-bit pictures. Failures
// inside the try block throw to its one catch, which frees the partial blocks and keeps the text
// in m_readError; Adopt runs only after everything was read.
bool CDIB::ReadFromHandle(std::istream* file)
{
    if (!file || !*file)
        return false;
    BITMAPINFO* info = nullptr;
    uint8_t* bits = nullptr;
    try {
        uint8_t fh[kFileHeaderSize];
        if (!file->read(reinterpret_cast<char*>(fh), kFileHeaderSize) || fh[0] != 'B' || fh[1] != 'M')
            throw CStringError("BITMAPFILEHEADER");
        const uint32_t fileSize = Get32(fh + 2);
        const uint32_t bitsOffset = Get32(fh + 10);
        uint8_t ih[kInfoHeaderSize];
        if (!file->read(reinterpret_cast<char*>(ih), kInfoHeaderSize))
            throw CStringError("BITMAPINFOHEADER");
        const BITMAPINFOHEADER header = ParseInfoHeader(ih);
        if (header.biSize != kInfoHeaderSize || header.biBitCount != 8 || header.biPlanes != 1 ||
            header.biCompression != BI_RGB)
            throw CStringError("BITMAPINFOHEADER");
        // Sizes from the file are checked before anything is allocated or read by them.
        if (header.biWidth < 1 || header.biHeight < 1 || header.biWidth > kMaxSide || header.biHeight > kMaxSide)
            throw CStringError("BITMAPINFOHEADER");
        info = NewInfo();
        if (!info)
            throw CStringError("malloc( BITMAPINFO )");
        info->bmiHeader = header;
        const int colours = DibNumColors(&header);
        uint8_t table[1024];
        if (!file->read(reinterpret_cast<char*>(table), colours * 4))
            throw CStringError("RGBQUAD");
        ParseColours(table, colours, info->bmiColors);
        // NewInfo left the entries after a shorter table zero, so the header can announce the full
        // 256 that the writers ask for.
        info->bmiHeader.biClrUsed = 256;
        info->bmiHeader.biClrImportant = 0;
        const size_t need = size_t(StrideOf(header.biWidth, 8)) * size_t(header.biHeight);
        // The first comparison keeps the unsigned subtraction from wrapping.
        if (fileSize < bitsOffset || fileSize - bitsOffset < need)
            throw CStringError("ReadFile( BITS )");
        // Bytes past the rows (some writers pad the file) are not needed.
        bits = static_cast<uint8_t*>(std::malloc(need));
        if (!bits)
            throw CStringError("malloc( BITS )");
        if (!file->read(reinterpret_cast<char*>(bits), std::streamsize(need)))
            throw CStringError("ReadFile( BITS )");
    } catch (const CStringError& e) {
        std::free(info);
        std::free(bits);
        m_readError = e.text();
        return false;
    }
    Adopt(info, bits, true);
    m_readError.clear();
    return true;
}

bool CDIB::ReadFromFile(const std::string& name)
{
    std::ifstream in(ResolvePath(name), std::ios::binary);
    if (!in) {
        m_readError = "open";
        return false;
    }
    return ReadFromHandle(&in);
}

bool CDIB::ReadFromVariant(const CDaoValue& value)
{
    if (value.kind() != CDaoValue::Kind::Binary) {
        m_readError = "not a byte array";
        return false;
    }
    return ReadFromVariant(value.AsBinary());
}

// Stricter than the stream reader: the stated file size must equal the array's length, the colour
// table must be full, and the pixels must start at 1078 and fill the rest exactly. A 5 by 2
// picture has 8-byte rows and so takes 1078 + 16 = 1094 bytes.
bool CDIB::ReadFromVariant(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < kFileHeaderSize) {
        m_readError = "not a byte array";
        return false;
    }
    BITMAPINFO* info = nullptr;
    uint8_t* bits = nullptr;
    try {
        const uint8_t* p = bytes.data();
        if (p[0] != 'B' || p[1] != 'M')
            throw CStringError("Invalid BITMAPFILEHEADER");
        const uint32_t fileSize = Get32(p + 2);
        const uint32_t bitsOffset = Get32(p + 10);
        if (fileSize != bytes.size())
            throw CStringError("Invalid file size");
        if (bytes.size() < kFileHeaderSize + kInfoHeaderSize)
            throw CStringError("Invalid BITMAPINFOHEADER");
        const BITMAPINFOHEADER header = ParseInfoHeader(p + kFileHeaderSize);
        if (header.biSize != kInfoHeaderSize || header.biWidth < 1 || header.biHeight < 1 ||
            header.biWidth > kMaxSide || header.biHeight > kMaxSide || header.biCompression != BI_RGB)
            throw CStringError("Invalid BITMAPINFOHEADER");
        // The length test lets the 256 colours be read below without running past the array.
        if (header.biBitCount != 8 || header.biPlanes != 1 || bytes.size() < kBitsOffset)
            throw CStringError("Invalid color table size");
        info = NewInfo();
        if (!info)
            throw CStringError("Error allocating memory for header");
        info->bmiHeader = header;
        ParseColours(p + kFileHeaderSize + kInfoHeaderSize, 256, info->bmiColors);
        const size_t need = size_t((header.biWidth + 3) & ~3) * size_t(header.biHeight);
        if (fileSize < bitsOffset || fileSize - bitsOffset != need || size_t(bitsOffset) + need > bytes.size())
            throw CStringError("Invalid file size (bits)");
        bits = static_cast<uint8_t*>(std::malloc(need));
        if (!bits)
            throw CStringError("Error allocating memory for bits");
        if (bitsOffset != kBitsOffset)
            throw CStringError("Invalid bits position");
        std::memcpy(bits, p + bitsOffset, need);
    } catch (const CStringError& e) {
        std::free(info);
        std::free(bits);
        m_readError = e.text();
        return false;
    }
    Adopt(info, bits, true);
    m_readError.clear();
    return true;
}

// Loads into a separate object and rebuilds the picture here with CreateBlank and CopyBits, so a
// missing or bad file leaves the present picture unchanged.
bool CDIB::LoadResource(int id)
{
    const std::string file = FindBitmapResource(id);
    if (file.empty()) {
        m_readError = "hDIB == NULL";
        return false;
    }
    CDIB resource;
    if (!resource.ReadFromFile(file)) {
        m_readError = "BITMAP";
        return false;
    }
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = resource.m_info->bmiColors[i];
        entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    CPalette palette;
    if (!palette.Create(entries, 256)) {
        m_readError = "HPALETTE";
        return false;
    }
    if (!CreateBlank(resource.GetWidth(), resource.GetHeight(), &palette)) {
        m_readError = "this DIB";
        return false;
    }
    resource.CopyBits(this, 0, 0, resource.GetWidth(), resource.GetHeight(), 0, 0, -1);
    m_readError.clear();
    return true;
}

bool CDIB::WriteToHandle(std::ostream* file) const
{
    if (!file || !*file || !m_info || !m_bits || GetNumColors() != 256)
        return false;
    const std::vector<uint8_t> bytes = BmpBytes(*m_info, m_bits, GetStride(), GetHeight());
    file->write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Buffered data is pushed out first so that the returned state includes a failed write.
    file->flush();
    return bool(*file);
}

bool CDIB::WriteToFile(const std::string& name) const
{
    // Checked before opening, because trunc empties an existing file.
    if (!m_info || GetNumColors() != 256)
        return false;
    std::ofstream out(ResolvePath(name), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    return WriteToHandle(&out);
}

bool CDIB::WriteToVariant(std::vector<uint8_t>& bytes) const
{
    if (!m_info || !m_bits || GetNumColors() != 256)
        return false;
    bytes = BmpBytes(*m_info, m_bits, GetStride(), GetHeight());
    return true;
}

bool CDIB::WriteToVariant(CDaoValue& value) const
{
    std::vector<uint8_t> bytes;
    if (!WriteToVariant(bytes))
        return false;
    value = CDaoValue::Binary(std::move(bytes));
    return true;
}

// Changes pixels and table together, so that an 8-bit picture looks as close to before as the
// palette allows. Returns 0 with nothing changed when the palette is missing, empty or cannot be
// read in full.
int CDIB::MapToPalette(const CPalette* palette)
{
    if (!palette || !m_info || !m_bits)
        return 0;
    const int count = palette->GetEntryCount();
    PALETTEENTRY entries[256];
    if (count == 0 || palette->GetPaletteEntries(0, count, entries) != count)
        return 0;
    uint8_t map[256];
    // The map is built from the old colours, so it has to come before the table is overwritten.
    // With it each pixel costs one lookup rather than a palette search.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = m_info->bmiColors[i];
        map[i] = palette->GetNearestPaletteIndex(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    const size_t size = size_t(GetStride()) * size_t(GetHeight());
    if (m_info->bmiHeader.biBitCount == 8) {
        for (size_t i = 0; i < size; ++i)
            m_bits[i] = map[m_bits[i]];
    } else if (m_info->bmiHeader.biBitCount == 4) {
        for (size_t i = 0; i < size; ++i)
            m_bits[i] = uint8_t((map[m_bits[i] >> 4] << 4) | (map[m_bits[i] & 15] & 15));
    }
    for (int i = 0; i < 256; ++i)
        m_info->bmiColors[i] = i < count ? RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0}
                                         : RGBQUAD{};
    m_info->bmiHeader.biClrUsed = uint32_t(count);
    return 1;
}

// Source and destination get the same size, so the pixels are drawn one to one; the sign of width
// and height is dropped.
bool CDIB::StretchDraw(DrawContext* dc, int x, int y, int width, int height, int sx, int sy) const
{
    if (!dc || !m_info || !m_bits || m_info->bmiHeader.biBitCount != 8)
        return false;
    PALETTEENTRY colours[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = m_info->bmiColors[i];
        colours[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    const DrawContext source(GetPixelTarget(), colours);
    const int sw = std::abs(width);
    const int sh = std::abs(height);
    // The source origin of a bitmap stored bottom row first is its lower-left corner.
    const int top = GetHeight() - sy - sh;
    // For a bitmap 100 rows high, sy 10 and height 20 give a top of 70.
    return dc->StretchBlt(x, y, sw, sh, source, sx, top, sw, sh);
}

// Both positions count from the top. An unusable source or a negative sx or sy throws, while an
// unsuitable destination or a start outside either picture just copies nothing.
void CDIB::CopyBits(CDIB* destination, int x, int y, int width, int height, int sx, int sy, int transparent) const
{
    if (!m_info || m_info->bmiHeader.biBitCount != 8 || !m_bits)
        throw CStringError("CDIB::CopyBits: invalid object");
    if (!destination || sx < 0 || sy < 0)
        throw CStringError("CDIB::CopyBits: invalid parameters");
    if (!destination->m_info || !destination->m_bits || destination->m_info->bmiHeader.biBitCount != 8)
        return;
    const int dw = destination->GetWidth();
    const int dh = destination->GetHeight();
    if (x < 0 || x > dw || y < 0 || y > dh || sx > GetWidth() || sy > GetHeight())
        return;
    // Cuts the size to what both pictures have: width 20 at x 90 of a destination 100 wide becomes
    // 10. An x equal to the width passes the test above and ends here with 0.
    width = std::min(width, dw - x);
    height = std::min(height, dh - y);
    width = std::min(width, GetWidth() - sx);
    height = std::min(height, GetHeight() - sy);
    if (width <= 0 || height <= 0)
        return;
    // When a bitmap is copied onto itself further down, going from the last row up reads each row
    // before it is overwritten; memmove covers a shift within the row.
    for (int row = height - 1; row >= 0; --row) {
        const uint8_t* s = GetPixelAddress(sx, sy + row);
        uint8_t* d = destination->GetPixelAddress(x, y + row);
        if (transparent == -1) {
            std::memmove(d, s, size_t(width));
        } else {
            const uint8_t key = uint8_t(transparent);
            for (int i = 0; i < width; ++i)
                if (s[i] != key)
                    d[i] = s[i];
        }
    }
}

// Swaps the stored rows and leaves the header as it is, so top and bottom trade places for
// GetPixelAddress too. With 5 rows, 0 and 4 are swapped, then 1 and 3, and row 2 stays.
void CDIB::FlipVertical()
{
    const int h = GetHeight();
    if (!m_bits || h <= 1)
        return;
    const size_t stride = size_t(GetStride());
    std::vector<uint8_t> row(stride);
    for (int i = 0; i < h / 2; ++i) {
        uint8_t* a = m_bits + size_t(i) * stride;
        uint8_t* b = m_bits + size_t(h - 1 - i) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

void CDIB::Fill(uint8_t index)
{
    if (m_bits)
        std::memset(m_bits, index, size_t(GetStride()) * size_t(GetHeight()));
}

// The right and bottom edges are exclusive, and parts outside the picture are cut off: a rectangle
// from left -5 to right 3 fills columns 0 to 2.
void CDIB::FillRect(const RECT& rect, uint8_t index)
{
    if (!m_bits || !m_info || m_info->bmiHeader.biBitCount != 8)
        return;
    const int w = GetWidth();
    const int h = GetHeight();
    if (rect.left > w || rect.top > h)
        return;
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, w);
    const int bottom = std::min(rect.bottom, h);
    if (right <= left || bottom <= top)
        return;
    for (int y = top; y < bottom; ++y)
        std::memset(GetPixelAddress(left, y), index, size_t(right - left));
}

CDIBSurface::CDIBSurface() = default;

CDIBSurface::~CDIBSurface()
{
    // The pixels are the section's: the base must not free them.
    m_dc.reset();
}

// Swaps in a zeroed pixel vector, lends it to the base without ownership and points the draw
// context at it. Without a valid palette all colours are black.
bool CDIBSurface::Create(int width, int height, const CPalette* palette)
{
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RGB;
    if (palette && palette->IsValid()) {
        PALETTEENTRY entries[256];
        const int count = palette->GetPaletteEntries(0, palette->GetEntryCount(), entries);
        for (int i = 0; i < count; ++i)
            info.bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        info.bmiHeader.biClrUsed = uint32_t(count);
    }
    m_palette = palette;
    // The context targets the old pixels, which after the swap below live only until this function
    // returns.
    m_dc.reset();
    std::vector<uint8_t> section(size_t(StrideOf(width, 8)) * size_t(height), 0);
    // Header given for 256 colours so that the whole table is taken over.
    BITMAPINFO full = info;
    full.bmiHeader.biClrUsed = 0;
    m_section.swap(section);
    CDIB::Create(&full, m_section.data(), false);
    // Back to the palette's own count, now that the table has been copied in full.
    m_info->bmiHeader.biClrUsed = info.bmiHeader.biClrUsed;
    SyncContext();
    return true;
}

// Copies the colour table into m_dcPalette and gives it and the pixel target to the context,
// making one on first use. It has to run after the table or the pixel block has been replaced, so
// that the context does not stay on the old ones.
void CDIBSurface::SyncContext()
{
    m_dcPalette.assign(256, PALETTEENTRY{});
    if (m_info)
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = m_info->bmiColors[i];
            m_dcPalette[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
    if (!m_dc)
        m_dc = std::make_unique<DrawContext>(GetPixelTarget(), m_dcPalette.data());
    else
        m_dc->SetTarget(GetPixelTarget());
    m_dc->SetPalette(m_dcPalette.data());
}

// Recolours without touching pixel indices; entries past the palette's count keep their colours,
// and a null palette leaves the whole table as it is.
void CDIBSurface::SetPalette(const CPalette* palette)
{
    m_palette = palette;
    if (palette && m_info) {
        PALETTEENTRY entries[256];
        const int count = palette->GetPaletteEntries(0, palette->GetEntryCount(), entries);
        for (int i = 0; i < count; ++i)
            m_info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    if (m_dc)
        SyncContext();
}

// The base remaps the pixels and the table; SetPalette then remembers the palette and brings the
// draw context up to date.
int CDIBSurface::MapToPalette(const CPalette* palette)
{
    const int r = CDIB::MapToPalette(palette);
    if (!r)
        return r;
    SetPalette(palette);
    return 1;
}

// Fills a new palette first and puts it in place only on success, so a failure keeps the old one.
bool CDIBPal::Create(const RGBQUAD* table, int count)
{
    if (!table || count <= 0 || count > 256)
        return false;
    PALETTEENTRY entries[256];
    for (int i = 0; i < count; ++i)
        entries[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    auto palette = std::make_unique<CPalette>();
    if (!palette->Create(entries, count))
        return false;
    m_palette = std::move(palette);
    return true;
}
