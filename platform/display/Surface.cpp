/*
 * Holds 8-bit pixels in one block and guards them with a small state machine. Lock and GetDC
 * exclude each other, and while either is open, blits and fills are refused as busy. A lost
 * surface turns these calls away until Restore. Operations that may alter pixels raise the change
 * counter.
 */
#include "platform/display/Surface.h"

#include "platform/display/Palette.h"
#include "platform/sys/Error.h"

#include <cstring>

Surface::Surface(int width, int height, bool primary) : m_width(width), m_height(height), m_primary(primary)
{
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw CStringError("Surface: invalid size");
    m_pixels.assign(size_t(width) * size_t(height), 0);
}

Surface::~Surface() = default;

bool Surface::InBounds(const RECT& r) const
{
    // Right and bottom are exclusive, so they may equal the size; an empty rectangle inside the
    // surface passes.
    return r.left >= 0 && r.top >= 0 && r.right <= m_width && r.bottom <= m_height && r.left <= r.right &&
           r.top <= r.bottom;
}

HRESULT Surface::Lock(uint8_t** bits, int32_t* pitch, uint32_t flags)
{
    if (!bits || !pitch)
        return DDERR_INVALIDPARAMS;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked || m_dc)
        return DDERR_SURFACEBUSY;
    m_locked = true;
    *bits = m_pixels.data();
    *pitch = m_width;
    // Writes through the pointer cannot be seen, so a lock that is not read-only counts as a
    // change.
    if (!(flags & DDLOCK_READONLY))
        ++m_changes;
    return DD_OK;
}

HRESULT Surface::Unlock()
{
    if (!m_locked)
        return DDERR_INVALIDPARAMS;
    m_locked = false;
    return DD_OK;
}

HRESULT Surface::BltFast(int x, int y, Surface* source, const RECT* sourceRect, uint32_t flags)
{
    if (!source)
        return DDERR_INVALIDPARAMS;
    if (m_lost || source->m_lost)
        return DDERR_SURFACELOST;
    if (m_locked || m_dc || source->m_locked || source->m_dc)
        return DDERR_SURFACEBUSY;
    const RECT src = sourceRect ? *sourceRect : RECT{0, 0, source->m_width, source->m_height};
    if (!source->InBounds(src))
        return DDERR_INVALIDRECT;
    // The size comes from the source: columns 5 to 25 placed at x 10 cover 10 to 30. Nothing is
    // clipped or scaled.
    const RECT dst{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};
    if (!InBounds(dst))
        return DDERR_INVALIDRECT;
    const int w = src.right - src.left;
    // The flag alone is not enough: without a key set on the source the copy is a plain one.
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) && source->m_hasKey;
    const uint8_t key = source->m_key;
    // Row order that survives a copy within one surface.
    const bool upward = source == this && dst.top > src.top;
    // Moving rows 0 to 9 down by one must start with row 9, or row 0 would overwrite row 1 before
    // it is read. Within a row, memmove copes with the overlap.
    for (int i = 0; i < src.bottom - src.top; ++i) {
        const int row = upward ? (src.bottom - src.top - 1 - i) : i;
        const uint8_t* s = source->m_pixels.data() + size_t(src.top + row) * source->m_width + src.left;
        uint8_t* d = m_pixels.data() + size_t(dst.top + row) * m_width + dst.left;
        if (!keyed) {
            std::memmove(d, s, size_t(w));
        } else {
            for (int c = 0; c < w; ++c)
                if (s[c] != key)
                    d[c] = s[c];
        }
    }
    ++m_changes;
    return DD_OK;
}

HRESULT Surface::ColorFill(const RECT* rect, uint8_t index)
{
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked || m_dc)
        return DDERR_SURFACEBUSY;
    const RECT r = rect ? *rect : RECT{0, 0, m_width, m_height};
    if (!InBounds(r))
        return DDERR_INVALIDRECT;
    for (int y = r.top; y < r.bottom; ++y)
        std::memset(m_pixels.data() + size_t(y) * m_width + r.left, index, size_t(r.right - r.left));
    ++m_changes;
    return DD_OK;
}

void Surface::SetColorKey(uint8_t index)
{
    m_hasKey = true;
    m_key = index;
}

void Surface::ClearColorKey()
{
    m_hasKey = false;
}

bool Surface::GetColorKey(uint8_t* index) const
{
    // A null index only asks whether a key is set; without a key the output is left untouched.
    if (m_hasKey && index)
        *index = m_key;
    return m_hasKey;
}

HRESULT Surface::Restore()
{
    m_lost = false;
    return DD_OK;
}

void Surface::MarkLost()
{
    // The memory of a lost surface is gone: scramble it so that an owner that forgets to redraw
    // shows up in tests.
    std::memset(m_pixels.data(), 0xCD, m_pixels.size());
    m_lost = true;
    // The loss also ends a lock, so a later Unlock returns DDERR_INVALIDPARAMS.
    m_locked = false;
    ++m_changes;
}

HRESULT Surface::GetDC(DrawContext** context)
{
    if (!context)
        return DDERR_INVALIDPARAMS;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked || m_dc)
        return DDERR_SURFACEBUSY;
    // Without a palette the context gets null and uses its grey ramp.
    m_dc = std::make_unique<DrawContext>(PixelTarget{m_pixels.data(), m_width, m_width, m_height},
                                         m_palette ? m_palette->Entries() : nullptr);
    *context = m_dc.get();
    ++m_changes;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(DrawContext* context)
{
    // Only the context that GetDC handed out is accepted, and releasing destroys it.
    if (!m_dc || context != m_dc.get())
        return DDERR_INVALIDPARAMS;
    m_dc.reset();
    // Counted again here, so drawing done after a reader sampled the count at GetDC is still
    // noticed.
    ++m_changes;
    return DD_OK;
}
