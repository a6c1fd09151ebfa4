/*
 * Fills a surface with one movie frame and can fill it again after the surface is lost. The
 * constructor draws through a borrowed or a temporary player; Restore opens the file anew with the
 * stored name, palette and frame. Both use DrawFrameInto, and a pending flag carries a failed
 * refill over to the next Restore.
 */
#include "engine/anim/SmackSurfMoniker.h"

#include "engine/anim/SmackAnim.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/sys/Error.h"

CSmackSurfMoniker::CSmackSurfMoniker(Display* display, const std::string& fileName, const std::string& folder,
                                     const PALETTEENTRY* palette, int32_t frame, const SIZE& size, CSmackAnim* anim)
    : CSurfMoniker(display), m_fileName(fileName), m_folder(folder), m_frame(frame), m_size(size)
{
    if (palette) {
        // A copy is kept because Restore needs the same colours when the caller's array may be
        // gone.
        std::copy(palette, palette + 256, m_palette.begin());
        m_hasPalette = true;
    }
    std::unique_ptr<CSmackAnim> opened;
    if (!anim) {
        opened = CreateSmackAnim(display, m_folder + m_fileName, m_hasPalette ? m_palette.data() : nullptr, false,
                                 0, uint32_t(-1), 0);
        anim = opened.get();
    }
    if (!anim)
        throw CStringError("CSmackSurfMoniker ctor: anim is NULL");
    if (!CreateOffscreenSurface(&m_surface, display, m_size))
        throw CStringError("CSmackSurfMoniker ctor: surface error");
    if (!DrawFrameInto(*anim))
        throw CStringError("CSmackSurfMoniker ctor: decompression error");
}

bool CSmackSurfMoniker::DrawFrameInto(CSmackAnim& anim)
{
    // A negative frame is refused before the cast, which would turn -1 into 4294967295.
    return m_frame >= 0 && anim.GotoFrame(uint32_t(m_frame)) &&
           anim.Draw(m_surface, RECT{0, 0, m_size.cx, m_size.cy}, POINT{0, 0});
}

HRESULT CSmackSurfMoniker::Restore()
{
    if (!m_surface)
        throw CStringError(std::string("CSmackSurfMoniker::Restore") + "\n" + "called with invalid surface");
    if (m_surface->IsLost() == DD_OK && !m_refillPending)
        return DD_OK;
    if (m_surface->IsLost() != DD_OK) {
        const HRESULT r = m_surface->Restore();
        if (r != DD_OK)
            return r;
    }
    // Set before the file is opened: the surface is no longer lost by then, so after a failure
    // only this flag makes the next call try again.
    m_refillPending = true;
    std::unique_ptr<CSmackAnim> anim;
    try {
        anim = CreateSmackAnim(m_display, m_folder + m_fileName, m_hasPalette ? m_palette.data() : nullptr, false,
                               0, uint32_t(-1), 0);
    } catch (const CStringError&) {
        return E_FAIL;
    }
    if (!DrawFrameInto(*anim))
        return E_FAIL;
    m_refillPending = false;
    return DD_OK;
}
