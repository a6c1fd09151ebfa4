#pragma once
// Sprites: 8-bit pictures whose rows are runs of transparent and opaque pixels, as they lie in
// the slots of an image database, and the blitters that draw a rectangle of one into a locked
// 8-bit buffer (opaque, checkered half-transparent, checkered shaded).
#include "platform/display/GdiPalette.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CDIB;

// The 20-byte head of every sprite, little-endian as stored.
struct SpriteHeader {
    char id[8];        // upper case, NUL padded, not terminated when 8 long
    uint16_t width;
    uint16_t height;
    uint16_t size;     // bytes of row data that follow
    uint8_t valid;
    uint8_t reserved[5];
};
static_assert(sizeof(SpriteHeader) == 20);

constexpr uint16_t kRunTransparent = 1;
constexpr uint16_t kRunOpaque = 2;

class CCompressedImage {
public:
    CCompressedImage();
    ~CCompressedImage();
    CCompressedImage(const CCompressedImage&) = delete;
    CCompressedImage& operator=(const CCompressedImage&) = delete;

    void Clear();
    // Reads the 20-byte header at the file's position; false when the file is short.
    bool ReadHeader(std::istream& file);
    // The header and its rows. Rows that do not describe the header's width and height, or
    // that reach beyond the size read, refuse the sprite (cleared, false).
    bool Read(std::istream& file);
    // Packs a 256-colour bitmap; its top-left pixel's index is the transparent one.
    bool CreateFromDIB(const CDIB& source, const std::string& name);

    const SpriteHeader& GetHeader() const { return m_header; }
    int GetWidth() const { return m_header.width; }
    int GetHeight() const { return m_header.height; }
    int GetSize() const { return m_header.size; }
    bool IsValid() const { return m_header.valid != 0; }
    // The id (up to its first NUL).
    const std::string& GetName() const { return m_name; }
    const uint8_t* GetData() const { return m_data.get(); }

    // True when the rows in data (size bytes) are exactly height rows of runs covering width
    // pixels each, every run inside its row and every row inside the data.
    static bool CheckRows(const uint8_t* data, size_t size, int width, int height);

private:
    void SetNameFromId();

    SpriteHeader m_header;
    std::string m_name;
    std::unique_ptr<uint8_t[]> m_data;
};

// One blit of a rectangle of a sprite; the clipping routines change position, size and source.
struct SpriteBlitRecord {
    uint8_t* dest = nullptr;  // top-left pixel of the 8-bit destination
    int32_t destPitch = 0;    // bytes per row, also the right edge of the clip
    int32_t destHeight = 0;   // rows, the bottom edge of the clip
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* sprite = nullptr;  // the sprite's row data
    int32_t spriteWidth = 0;
    int32_t spriteHeight = 0;
    int32_t srcX = 0;
    int32_t srcY = 0;
};

// Returns 0 when nothing is visible after clipping, else non-zero.
int BlitCompressedImage(SpriteBlitRecord& record);
int BlitCompressedImageHalf(SpriteBlitRecord& record);
int BlitCompressedImageShaded(SpriteBlitRecord& record, uint8_t index);

// Clips to the sprite and to (0, 0, pitch, height); true when something is left.
bool ClipSpriteBlit(SpriteBlitRecord& record);
bool ClipBlitToRect(int32_t& srcX, int32_t& srcY, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                    const RECT& clip);

// Packs rows (width rounded up to 4 bytes apart, the first row the sprite's top) into run
// data; header.biSizeImage receives the number of bytes.
std::vector<uint8_t> CompressSprite(BITMAPINFOHEADER& header, const uint8_t* rows, uint8_t transparent);

// A new sprite made from a bitmap resource mapped to the palette, or null.
CCompressedImage* CreateCompressedImage(int resourceId, const std::string& name, const CPalette* palette);
