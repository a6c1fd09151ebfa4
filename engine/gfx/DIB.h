#pragma once
// 8-bit palette-indexed bitmaps in memory, read and written as BMP data (files, bitmap
// resources, database picture fields), and the palettes made from their colour tables.
#include "platform/display/DrawContext.h"
#include "platform/display/GdiPalette.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CDaoValue;

// The colour count of a bitmap header (0 for none).
int DibNumColors(const BITMAPINFOHEADER* header);

class CDIB {
public:
    CDIB();  // a blank 16 x 16 image
    virtual ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    // A database picture field: the whole BMP file as a byte array. A field that is not binary
    // is refused.
    virtual bool ReadFromVariant(const CDaoValue& value);
    virtual bool ReadFromVariant(const std::vector<uint8_t>& bytes);
    virtual bool LoadResource(int id);
    virtual bool ReadFromHandle(std::istream* file);
    virtual bool ReadFromFile(const std::string& name);
    virtual bool WriteToVariant(CDaoValue& value) const;
    virtual bool WriteToVariant(std::vector<uint8_t>& bytes) const;
    virtual bool WriteToHandle(std::ostream* file) const;
    virtual bool WriteToFile(const std::string& name) const;
    virtual int MapToPalette(const CPalette* palette);
    virtual bool StretchDraw(DrawContext* dc, int x, int y, int width, int height, int sx, int sy) const;
    virtual void CopyBits(CDIB* destination, int x, int y, int width, int height, int sx, int sy,
                          int transparent) const;
    virtual void FlipVertical();
    virtual void Fill(uint8_t index);
    virtual void FillRect(const RECT& rect, uint8_t index);
    virtual int GetStride() const;
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual RECT GetRect() const;

    bool CreateBlank(int width, int height, const CPalette* palette = nullptr);
    // Adopts outside pixels; throws for a null argument.
    bool Create(const BITMAPINFO* info, uint8_t* bits, bool owns);
    uint8_t* GetPixelAddress(int x, int y) const;
    bool SetPaletteColors(const CPalette* palette);
    int GetNumColors() const { return DibNumColors(m_info ? &m_info->bmiHeader : nullptr); }

    BITMAPINFO* GetInfo() const { return m_info; }
    uint8_t* GetBits() const { return m_bits; }
    // Why the last read was refused (the step that failed), "" after a good read.
    const std::string& GetReadError() const { return m_readError; }
    // A drawing context on the pixels, colours from the colour table (top row first).
    PixelTarget GetPixelTarget() const;

protected:
    void Adopt(BITMAPINFO* info, uint8_t* bits, bool owns);
    void FreeBlocks();

    BITMAPINFO* m_info = nullptr;
    uint8_t* m_bits = nullptr;
    bool m_ownsBits = true;
    std::string m_readError;
};

// A bitmap that GDI-like drawing can reach: a section with a memory drawing context.
class CDIBSurface : public CDIB {
public:
    CDIBSurface();
    ~CDIBSurface() override;

    bool Create(int width, int height, const CPalette* palette);
    void SetPalette(const CPalette* palette);
    int MapToPalette(const CPalette* palette) override;
    // The memory context, null before Create.
    DrawContext* GetDC() { return m_dc.get(); }

private:
    void SyncContext();

    const CPalette* m_palette = nullptr;
    std::vector<uint8_t> m_section;
    std::vector<PALETTEENTRY> m_dcPalette;
    std::unique_ptr<DrawContext> m_dc;
};

// One palette made from a colour table.
class CDIBPal {
public:
    CDIBPal() = default;
    virtual ~CDIBPal() = default;

    bool Create(const RGBQUAD* table, int count);
    CPalette* GetPalette() { return m_palette.get(); }
    const CPalette* GetPalette() const { return m_palette.get(); }

private:
    std::unique_ptr<CPalette> m_palette;
};
