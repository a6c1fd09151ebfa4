#pragma once
// An 8-bit surface as DirectDraw gave the game: pixels reached by locking, fast copies with an
// optional source colour key, colour fills, a drawing context, and a lost state that the owner
// must restore (and redraw) before the surface can be used again.
#include "platform/display/DrawContext.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class Palette;

class Surface {
public:
    // Off-screen surfaces and the primary are 8-bit with pitch == width, so that the pitch that
    // callers use as the clip width never reaches padding. Width and height must be at least 1.
    Surface(int width, int height, bool primary = false);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Pitch() const { return m_width; }
    bool IsPrimary() const { return m_primary; }

    // The whole surface; the pointer stays valid until Unlock. A second lock is refused.
    HRESULT Lock(uint8_t** bits, int32_t* pitch, uint32_t flags);
    HRESULT Unlock();
    bool IsLocked() const { return m_locked; }

    // Copies the source rectangle (all the source when null) with its top-left at (x, y). As
    // without a clipper, a rectangle that leaves either surface is refused (DDERR_INVALIDRECT).
    // DDBLTFAST_SRCCOLORKEY skips source pixels equal to the source's colour key.
    HRESULT BltFast(int x, int y, Surface* source, const RECT* sourceRect, uint32_t flags);
    // Fills the rectangle (all the surface when null) with one palette index.
    HRESULT ColorFill(const RECT* rect, uint8_t index);

    void SetColorKey(uint8_t index);
    void ClearColorKey();
    bool GetColorKey(uint8_t* index) const;

    // DD_OK, or DDERR_SURFACELOST after a loss until Restore. A lost surface refuses every use.
    HRESULT IsLost() const { return m_lost ? DDERR_SURFACELOST : DD_OK; }
    // Gives the memory back; the pixels are undefined until the owner redraws them.
    HRESULT Restore();
    // Test hook: the surface loses its memory as when the display is taken away.
    void MarkLost();

    // The palette used to map colours of the drawing context (the display's, when set).
    void SetPalette(const Palette* palette) { m_palette = palette; }
    const Palette* GetPalette() const { return m_palette; }

    // A drawing context on the pixels, valid until ReleaseDC; the surface is busy meanwhile.
    HRESULT GetDC(DrawContext** context);
    HRESULT ReleaseDC(DrawContext* context);

    // Raised by every change of the pixels (locks for writing, blits, fills, contexts).
    uint32_t ChangeCount() const { return m_changes; }
    // Direct view of the pixels for presentation and tests; pitch == width.
    const uint8_t* Pixels() const { return m_pixels.data(); }

private:
    bool InBounds(const RECT& r) const;

    int m_width;
    int m_height;
    bool m_primary;
    std::vector<uint8_t> m_pixels;
    bool m_locked = false;
    bool m_lost = false;
    bool m_hasKey = false;
    uint8_t m_key = 0;
    const Palette* m_palette = nullptr;
    std::unique_ptr<DrawContext> m_dc;
    uint32_t m_changes = 0;
};
