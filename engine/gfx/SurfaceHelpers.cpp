/*
 * Moves bitmaps and colours onto display surfaces and wraps access to their pixels. The load
 * functions read a bitmap through LoadBitmap and pass it to LoadInto, which creates a surface; the
 * reload functions pass it to ReloadFrom, which refills an existing one. Both paths end in
 * CopyBitmapToSurface, which stretches the bitmap over the whole surface. CSurfaceLock and
 * CDDrawDC give a surface back in their destructors, so the surface must outlive them.
 */
#include "engine/gfx/SurfaceHelpers.h"

#include "engine/gfx/DIB.h"
#include "platform/display/Palette.h"
#include "platform/sys/Error.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The system's debug output.
void DebugText(const char* text)
{
    std::fputs(text, stderr);
}

// The bitmap of a resource number or a file name, scaled when a size is given.
std::unique_ptr<CDIB> LoadBitmap(int resourceId, const std::string* file, int width, int height)
{
    auto dib = std::make_unique<CDIB>();
    bool ok = false;
    // A negative number skips the resource: the callers that have a file name pass -1. Number 0 is
    // still tried.
    if (resourceId >= 0)
        ok = dib->LoadResource(resourceId);
    if (!ok && file)
        ok = dib->ReadFromFile(*file);
    if (!ok)
        return nullptr;
    // Scaling needs both sizes above 0; a width of 200 with a height of 0 returns the bitmap as it
    // was read.
    if (width > 0 && height > 0 && (width != dib->GetWidth() || height != dib->GetHeight())) {
        auto scaled = std::make_unique<CDIBSurface>();
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = dib->GetInfo()->bmiColors[i];
            entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        // Source and target get the same 256 colours, so the scaled bitmap keeps the palette of
        // the one it came from.
        CPalette palette(entries, 256);
        if (!scaled->Create(width, height, &palette))
            return nullptr;
        const DrawContext source(dib->GetPixelTarget(), entries);
        scaled->GetDC()->StretchBlt(0, 0, width, height, source, 0, 0, dib->GetWidth(), dib->GetHeight());
        // Keep a plain bitmap that owns its pixels.
        auto plain = std::make_unique<CDIB>();
        if (!plain->CreateBlank(width, height, &palette))
            return nullptr;
        scaled->CopyBits(plain.get(), 0, 0, width, height, 0, 0, -1);
        return plain;
    }
    return dib;
}

// Takes over the bitmap and returns a surface the caller must delete. The unique_ptr holds the
// surface until the copy has worked, so a failed copy frees it.
Surface* LoadInto(Display* display, std::unique_ptr<CDIB> dib)
{
    if (!display || !dib)
        return nullptr;
    std::unique_ptr<Surface> surface = display->CreateSurface(dib->GetWidth(), dib->GetHeight());
    if (CopyBitmapToSurface(surface.get(), dib.get(), 0, 0, 0, 0) != DD_OK)
        return nullptr;
    return surface.release();
}

// A null surface is not tested here; CopyBitmapToSurface answers it with E_FAIL.
HRESULT ReloadFrom(Surface* surface, std::unique_ptr<CDIB> dib)
{
    if (!dib) {
        DebugText("handle is null\n");
        return E_FAIL;
    }
    const HRESULT r = CopyBitmapToSurface(surface, dib.get(), 0, 0, 0, 0);
    if (r != DD_OK)
        DebugText("ddcopybitmap failed\n");
    return r;
}

}  // namespace

bool CSurfaceLock::Lock(Surface* surface, uint32_t flags)
{
    if (!surface)
        return false;
    // One object holds at most one lock, so an earlier one is given back first. The members are
    // set only after success, which leaves them empty when the new lock fails.
    Unlock();
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    if (surface->Lock(&bits, &pitch, flags | DDLOCK_WAIT) != DD_OK)
        return false;
    m_surface = surface;
    m_bits = bits;
    m_pitch = pitch;
    m_height = surface->Height();
    m_locked = true;
    return true;
}

// Does nothing to the surface when no lock is held, so calling it by hand before the destructor
// does is fine.
void CSurfaceLock::Unlock()
{
    if (m_locked && m_surface)
        m_surface->Unlock();
    m_locked = false;
    m_surface = nullptr;
    m_bits = nullptr;
    m_pitch = 0;
    m_height = 0;
}

CDDrawDC::CDDrawDC(Surface* surface) : m_surface(surface)
{
    if (!surface)
        throw CStringError("CDDrawDC ctor");
    if (surface->GetDC(&m_dc) != DD_OK)
        m_dc = nullptr;
}

// Clearing m_dc makes a second call, such as the destructor's, do nothing.
void CDDrawDC::Release()
{
    if (m_dc && m_surface)
        m_surface->ReleaseDC(m_dc);
    m_dc = nullptr;
}

bool BltFastSurface(Surface* destination, Surface* source, const RECT& destRect, const POINT& sourcePoint,
                    uint32_t flags)
{
    if (!destination || !source)
        return false;
    // The source takes its size from the target, so nothing is scaled: a target of (10,10)-(50,30)
    // with source point (5,5) reads (5,5)-(45,25).
    const RECT sourceRect{sourcePoint.x, sourcePoint.y, sourcePoint.x + (destRect.right - destRect.left),
                          sourcePoint.y + (destRect.bottom - destRect.top)};
    return destination->BltFast(destRect.left, destRect.top, source, &sourceRect, flags | DDBLTFAST_WAIT) == DD_OK;
}

bool FillSurface(Surface* surface, uint8_t index, const RECT* rect)
{
    if (!surface)
        return false;
    return surface->ColorFill(rect, index) == DD_OK;
}

// Refused arguments leave *out as it was, while a CStringError from the display sets it to null;
// callers go by the returned bool.
bool CreateOffscreenSurface(Surface** out, Display* display, const SIZE& size)
{
    if (!out || !display || size.cx < 1 || size.cy < 1)
        return false;
    try {
        *out = display->CreateSurface(size.cx, size.cy).release();
    } catch (const CStringError&) {
        *out = nullptr;
    }
    return *out != nullptr;
}

bool IsPointInSurface(const POINT& point, const Surface* surface)
{
    // The right and bottom edges are outside: on a surface 640 wide, x = 639 is in and x = 640 is
    // not.
    return surface && point.x >= 0 && point.y >= 0 && point.x < surface->Width() && point.y < surface->Height();
}

Surface* LoadBitmapSurface(Display* display, int resourceId, int width, int height)
{
    return LoadInto(display, LoadBitmap(resourceId, nullptr, width, height));
}

Surface* LoadBitmapSurface(Display* display, const std::string& bitmap, int width, int height)
{
    return LoadInto(display, LoadBitmap(-1, &bitmap, width, height));
}

HRESULT ReloadBitmapSurface(Surface* surface, int resourceId)
{
    // Size 0 reads the bitmap unscaled. The copy stretches it to the surface anyway, so a surface
    // first loaded at another size is still filled completely.
    return ReloadFrom(surface, LoadBitmap(resourceId, nullptr, 0, 0));
}

HRESULT ReloadBitmapSurface(Surface* surface, const std::string& bitmap)
{
    return ReloadFrom(surface, LoadBitmap(-1, &bitmap, 0, 0));
}

// x, y, width and height choose the part of the bitmap to read; the target is the whole surface. A
// 64 by 64 part on a 128 by 128 surface is doubled.
HRESULT CopyBitmapToSurface(Surface* surface, const CDIB* bitmap, int x, int y, int width, int height)
{
    if (!surface || !bitmap || !bitmap->GetInfo() || !bitmap->GetBits())
        return E_FAIL;
    // A lost surface must be restored before it can be drawn on. The result is not read here;
    // GetDC below decides whether the copy goes on.
    surface->Restore();
    if (width == 0)
        width = bitmap->GetWidth();
    if (height == 0)
        height = bitmap->GetHeight();
    PALETTEENTRY colours[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = bitmap->GetInfo()->bmiColors[i];
        colours[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    const DrawContext source(bitmap->GetPixelTarget(), colours);
    DrawContext* dc = nullptr;
    const HRESULT r = surface->GetDC(&dc);
    if (r != DD_OK)
        return r;
    dc->StretchBlt(0, 0, surface->Width(), surface->Height(), source, x, y, width, height);
    // The context has to go back before the surface can be locked or blitted again. The returned r
    // is the result of GetDC.
    surface->ReleaseDC(dc);
    return r;
}

// Works out the grey for each of the 256 colours once, so that each pixel costs only a table
// lookup. The surface must hold one-byte indexes into the given palette.
void GreySurface(Surface* surface, const Palette* palette)
{
    if (!surface || !palette)
        return;
    PALETTEENTRY entries[256];
    palette->GetEntries(0, 256, entries);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        // The plain average of the three parts: (200, 100, 30) gives 330 / 3 = 110, and the table
        // stores the index nearest to (110, 110, 110). The largest sum, 765, gives 255 and still
        // fits a byte.
        const uint8_t v = uint8_t((int(entries[i].peRed) + entries[i].peGreen + entries[i].peBlue) / 3);
        table[i] = NearestPaletteIndex(entries, 256, v, v, v);
    }
    CSurfaceLock lock;
    if (!lock.Lock(surface))
        return;
    for (int y = 0; y < lock.GetHeight(); ++y) {
        uint8_t* row = lock.GetBits() + size_t(y) * lock.GetPitch();
        for (int x = 0; x < lock.GetPitch(); ++x)
            row[x] = table[row[x]];
    }
}

void GetDDErrorName(HRESULT code, char* buffer, int size)
{
    struct Name {
        uint32_t code;
        const char* name;
    };
    static const Name names[] = {
        {0x00000000u, "DD_OK"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004005u, "DDERR_GENERIC"},
        {0x8007000Eu, "DDERR_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x88760037u, "DDERR_EXCEPTION"},
        {0x8876005Fu, "DDERR_INCOMPATIBLEPRIMARY"},
        {0x88760064u, "DDERR_INVALIDCAPS"},
        {0x88760082u, "DDERR_INVALIDOBJECT"},
        {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
        {0x88760096u, "DDERR_INVALIDRECT"},
        {0x887600D4u, "DDERR_NOCOOPERATIVELEVELSET"},
        {0x887600E1u, "DDERR_NOEXCLUSIVEMODE"},
        {0x887601AEu, "DDERR_SURFACEBUSY"},
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88760231u, "DDERR_INVALIDDIRECTDRAWGUID"},
        {0x88760232u, "DDERR_DIRECTDRAWALREADYCREATED"},
        {0x88760234u, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {0x8876023Fu, "DDERR_NOBLTHW"},
    };
    if (!buffer || size <= 0)
        return;
    // The zeros also end the string, since strncpy writes no NUL when it cuts a name: with size
    // 10, DDERR_GENERIC becomes DDERR_GE followed by a zero from here.
    std::memset(buffer, 0, size_t(size));
    const char* name = "Unkown error";
    // HRESULT is signed and failures are negative, so the code is cast to match the unsigned
    // table. No code occurs twice, so the loop needs no early exit.
    for (const Name& n : names)
        if (n.code == uint32_t(code))
            name = n.name;
    if (size < 2)
        return;
    std::strncpy(buffer, name, size_t(size - 2));
    buffer[size - 1] = '\0';
}
