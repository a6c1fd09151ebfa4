/*
 * Packs 8-bit bitmaps into run-coded sprites, reads such sprites from a stream and draws them
 * clipped into an 8-bit buffer. Each row starts with a 32-bit word whose low half is the row's
 * length in bytes, that word included. Runs follow, each with a word holding the pixel count in
 * the low half and the kind in the high half; opaque runs also carry their pixels. CompressSprite
 * writes this form, CheckRows verifies it and BlitRuns walks it without bounds checks of its own,
 * so the three have to agree.
 */
#include "engine/gfx/CompressedImage.h"

#include "engine/gfx/DIB.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <istream>
#include <new>

namespace {

// Builds the value byte by byte, since run headers follow pixel data and can lie at odd addresses.
inline uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void Store32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t RowLength(const uint8_t* row) { return Load32(row) & 0xFFFF; }

// The span rules: each gets the destination, the run's pixels, their count and the sprite
// position (px, py) of the first one, so patterns stay fixed to the sprite.
struct OpaqueSpan {
    void operator()(uint8_t* d, const uint8_t* s, int n, int, int) const { std::memcpy(d, s, size_t(n)); }
};

// Draws the pixels whose sprite column plus row is even. At px 3 and py 2 the sum is odd, so i
// starts at 1, which is column 4.
struct HalfSpan {
    void operator()(uint8_t* d, const uint8_t* s, int n, int px, int py) const
    {
        for (int i = (px + py) & 1; i < n; i += 2)
            d[i] = s[i];
    }
};

// Uses the same checker as HalfSpan, but the squares left out there are painted with index instead
// of showing the background.
struct ShadedSpan {
    uint8_t index;
    void operator()(uint8_t* d, const uint8_t* s, int n, int px, int py) const
    {
        const int odd = (px + py) & 1;
        for (int i = 0; i < n; ++i)
            d[i] = ((i & 1) == odd) ? s[i] : index;
    }
};

// Clips the record in place, then decodes each visible row from its first run, as there is no
// index into a row. The rows must cover spriteWidth, because the inner loop ends only once width
// pixels are accounted for.
template <class Span>
int BlitRuns(SpriteBlitRecord& r, const Span& span)
{
    if (!r.dest || !r.sprite || !ClipSpriteBlit(r))
        return 0;
    uint8_t* dst = r.dest + ptrdiff_t(r.destPitch) * r.y + r.x;
    const uint8_t* row = r.sprite;
    for (int i = 0; i < r.srcY; ++i)
        row += RowLength(row);
    for (int j = 0; j < r.height; ++j) {
        const uint8_t* run = row + 4;
        const int py = r.srcY + j;
        int sum = 0;
        int drawn = 0;
        uint8_t* d = dst;
        while (drawn < r.width) {
            const uint32_t head = Load32(run);
            const int count = int(head & 0xFFFF);
            const bool opaque = (head >> 16) == kRunOpaque;
            const uint8_t* pixels = run + 4;
            run = pixels + (opaque ? count : 0);
            // Runs wholly left of srcX are skipped. With srcX 5 and width 4, a transparent run of
            // 3 is passed over; in an opaque run of 10 after it, start is 2 and n is min(8, 4) =
            // 4.
            if (sum + count <= r.srcX) {
                sum += count;
                continue;
            }
            const int start = std::max(r.srcX - sum, 0);
            const int n = std::min(count - start, r.width - drawn);
            if (opaque)
                span(d, pixels + start, n, sum + start, py);
            // Transparent runs advance the destination too, leaving the background in place.
            d += n;
            drawn += n;
            sum += count;
        }
        dst += r.destPitch;
        row += RowLength(row);
    }
    return 1;
}

}  // namespace

CCompressedImage::CCompressedImage()
{
    std::memset(&m_header, 0, sizeof(m_header));
    m_name = "EMPT";
}

CCompressedImage::~CCompressedImage() = default;

void CCompressedImage::Clear()
{
    m_data.reset();
    std::memset(&m_header, 0, sizeof(m_header));
    m_name.clear();
}

void CCompressedImage::SetNameFromId()
{
    m_name.assign(m_header.id, strnlen(m_header.id, sizeof(m_header.id)));
}

bool CCompressedImage::ReadHeader(std::istream& file)
{
    Clear();
    uint8_t raw[20];
    if (!file.read(reinterpret_cast<char*>(raw), sizeof(raw)))
        return false;
    std::memcpy(m_header.id, raw, 8);
    m_header.width = uint16_t(raw[8] | (raw[9] << 8));
    m_header.height = uint16_t(raw[10] | (raw[11] << 8));
    m_header.size = uint16_t(raw[12] | (raw[13] << 8));
    m_header.valid = raw[14];
    std::memcpy(m_header.reserved, raw + 15, 5);
    SetNameFromId();
    return true;
}

bool CCompressedImage::Read(std::istream& file)
{
    if (!ReadHeader(file))
        return false;
    const size_t size = m_header.size;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size + 4]);
    if (!data)
        return false;
    // Four zero bytes follow the rows, so a 32-bit load at their end stays inside the buffer.
    std::memset(data.get() + size, 0, 4);
    if (size && !file.read(reinterpret_cast<char*>(data.get()), std::streamsize(size))) {
        Clear();
        return false;
    }
    // The blitters follow the run counts unchecked, so the rows are verified before m_data takes
    // them.
    if (!CheckRows(data.get(), size, m_header.width, m_header.height)) {
        Clear();
        return false;
    }
    m_data = std::move(data);
    return true;
}

bool CCompressedImage::CheckRows(const uint8_t* data, size_t size, int width, int height)
{
    if (!data && size)
        return false;
    size_t pos = 0;
    for (int y = 0; y < height; ++y) {
        // pos never exceeds size, which keeps the unsigned subtraction from wrapping.
        if (size - pos < 4)
            return false;
        const uint32_t rowHead = Load32(data + pos);
        const size_t length = rowHead & 0xFFFF;
        // Eight bytes are the least a row may have: its own header and one run header.
        if (length < 8 || length > size - pos)
            return false;
        size_t at = pos + 4;
        const size_t end = pos + length;
        int covered = 0;
        while (covered < width) {
            if (end - at < 4)
                return false;
            const uint32_t head = Load32(data + at);
            const int count = int(head & 0xFFFF);
            // A count of 0 would keep this loop from advancing, and one above the remaining width
            // would run over the row's edge.
            if (count < 1 || count > width - covered)
                return false;
            at += 4;
            if ((head >> 16) == kRunOpaque) {
                if (end - at < size_t(count))
                    return false;
                at += size_t(count);
            }
            covered += count;
        }
        // The next row starts where the stated length ends, whatever is left after the last run,
        // just as in BlitRuns.
        pos = end;
    }
    return true;
}

bool CCompressedImage::CreateFromDIB(const CDIB& source, const std::string& name)
{
    Clear();
    if (source.GetNumColors() != 256 || !source.GetInfo())
        return false;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    if (width > 0xFFFF || height > 0xFFFF)
        return false;
    CDIB copy;
    if (!copy.CreateBlank(width, height))
        return false;
    source.CopyBits(&copy, 0, 0, width, height, 0, 0, -1);
    // A DIB stores its bottom row first; the copy is flipped so that the packer meets the sprite's
    // top row first, and the source stays unchanged.
    copy.FlipVertical();
    BITMAPINFOHEADER header = source.GetInfo()->bmiHeader;
    if (header.biSizeImage == 0)
        header.biSizeImage = uint32_t(((width + 3) & ~3) * height);
    if (header.biSizeImage < uint32_t(width) * uint32_t(height) || header.biPlanes != 1 || header.biBitCount != 8 ||
        header.biCompression != BI_RGB)
        return false;
    const uint8_t transparent = *source.GetPixelAddress(0, 0);
    // The packer reads exactly the rows of the copy, whatever size the source claimed.
    header.biSizeImage = uint32_t(((width + 3) & ~3) * height);
    const std::vector<uint8_t> rows = CompressSprite(header, copy.GetBits(), transparent);
    // The size field has 16 bits: a larger sprite cannot be stored and is refused.
    if (rows.size() > 0xFFFF)
        return false;
    m_data.reset(new uint8_t[rows.size() + 4]);
    if (!rows.empty())
        std::memcpy(m_data.get(), rows.data(), rows.size());
    std::memset(m_data.get() + rows.size(), 0, 4);
    m_header.size = uint16_t(rows.size());
    std::memset(m_header.id, 0, sizeof(m_header.id));
    // The id was zeroed first, so shorter names end up NUL padded and an eight-character one fills
    // the field.
    for (size_t i = 0; i < name.size() && i < 8; ++i)
        m_header.id[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    SetNameFromId();
    m_header.width = uint16_t(width);
    m_header.height = uint16_t(height);
    m_header.valid = 1;
    return true;
}

// Packs in one pass, filling in a header only when its run or row is complete, since lengths are
// not known earlier. For a row of two transparent, two opaque and one transparent pixel, the runs
// take 4 + 6 + 4 bytes and the row length is 18.
std::vector<uint8_t> CompressSprite(BITMAPINFOHEADER& header, const uint8_t* rows, uint8_t transparent)
{
    const int width = header.biWidth;
    const int height = header.biHeight;
    if (header.biSizeImage == 0)
        header.biSizeImage = uint32_t(width * height);
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || !rows) {
        header.biSizeImage = 0;
        return out;
    }
    // The worst row alternates transparent and opaque pixels: 4 bytes of row header, then per
    // pixel at most 5 bytes (a run header and the pixel).
    try {
        out.resize(size_t(height) * (4 + 5 * size_t(width)));
    } catch (const std::bad_alloc&) {
        throw CStringError("CompressSprite: output buffer is NULL");
    }
    const size_t stride = size_t((width + 3) & ~3);
    uint8_t* p = out.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rows + size_t(y) * stride;
        uint8_t* rowHead = p;
        uint8_t* runHead = p + 4;
        uint32_t counter;
        uint32_t count = 1;
        bool opaque = in[0] != transparent;
        if (opaque) {
            runHead[4] = in[0];
            p = runHead + 5;
            counter = 9;
        } else {
            p = runHead + 4;
            counter = 8;
        }
        for (int x = 1; x < width; ++x) {
            const bool clear = in[x] == transparent;
            if (clear && !opaque) {
                ++count;
            } else if (clear && opaque) {
                Store32(runHead, count | (uint32_t(kRunOpaque) << 16));
                runHead = p;
                p += 4;
                count = 1;
                opaque = false;
                counter += 4;
            } else if (!clear && opaque) {
                *p++ = in[x];
                ++count;
                ++counter;
            } else {
                Store32(runHead, count | (uint32_t(kRunTransparent) << 16));
                runHead = p;
                runHead[4] = in[x];
                p += 5;
                count = 1;
                opaque = true;
                counter += 5;
            }
        }
        // The last run has no successor to close it, so its header is written here.
        Store32(runHead, count | (uint32_t(opaque ? kRunOpaque : kRunTransparent) << 16));
        // The mask only matters for rows above 65535 bytes, whose sprites CreateFromDIB refuses by
        // their total size.
        Store32(rowHead, counter & 0xFFFF);
    }
    out.resize(size_t(p - out.data()));
    header.biSizeImage = uint32_t(out.size());
    return out;
}

// Each part cut off at the left or top moves the source start with it: x -3 and width 10 against a
// left edge of 0 give x 0, srcX 3 and width 7. A rectangle wholly outside ends with a width or
// height of zero or less.
bool ClipBlitToRect(int32_t& srcX, int32_t& srcY, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                    const RECT& clip)
{
    if (x < clip.left) {
        width -= clip.left - x;
        srcX += clip.left - x;
        x = clip.left;
    }
    if (x + width > clip.right)
        width = clip.right - x;
    if (y < clip.top) {
        height -= clip.top - y;
        srcY += clip.top - y;
        y = clip.top;
    }
    if (y + height > clip.bottom)
        height = clip.bottom - y;
    return width > 0 && height > 0;
}

bool ClipSpriteBlit(SpriteBlitRecord& r)
{
    // A source rectangle that starts left of or above the sprite starts at its edge instead.
    if (r.srcX < 0) {
        // A srcX of -2 moves x right by 2 and takes 2 off the width.
        r.x -= r.srcX;
        r.width += r.srcX;
        r.srcX = 0;
    }
    if (r.srcY < 0) {
        r.y -= r.srcY;
        r.height += r.srcY;
        r.srcY = 0;
    }
    if (r.srcX + r.width > r.spriteWidth)
        r.width = r.spriteWidth - r.srcX;
    if (r.srcY + r.height > r.spriteHeight)
        r.height = r.spriteHeight - r.srcY;
    if (!ClipBlitToRect(r.srcX, r.srcY, r.x, r.y, r.width, r.height, RECT{0, 0, r.destPitch, r.destHeight}))
        return false;
    return r.width > 0 && r.height > 0;
}

int BlitCompressedImage(SpriteBlitRecord& record)
{
    return BlitRuns(record, OpaqueSpan{});
}

int BlitCompressedImageHalf(SpriteBlitRecord& record)
{
    return BlitRuns(record, HalfSpan{});
}

int BlitCompressedImageShaded(SpriteBlitRecord& record, uint8_t index)
{
    return BlitRuns(record, ShadedSpan{index});
}

// Colours are mapped before packing because a sprite keeps palette indices and no colour table.
// Pixels whose colour maps to the same index as the top-left one become transparent too. The
// caller owns the result.
CCompressedImage* CreateCompressedImage(int resourceId, const std::string& name, const CPalette* palette)
{
    CDIB dib;
    if (!dib.LoadResource(resourceId) || !dib.MapToPalette(palette) || !dib.SetPaletteColors(palette))
        return nullptr;
    auto image = std::make_unique<CCompressedImage>();
    if (!image->CreateFromDIB(dib, name))
        return nullptr;
    return image.release();
}
