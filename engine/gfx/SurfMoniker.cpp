/*
 * Ties a display surface to the source its pixels can be rebuilt from: a bitmap resource, a CDIB
 * or, for a plain buffer, just colour 0. The derived constructors create the surface, and
 * GetSurface runs the virtual Restore before it hands the pointer out. Each Restore asks IsLost
 * first, then gets the surface back and only after that refills it. A pointer kept from an earlier
 * call misses this check.
 */
#include "engine/gfx/SurfMoniker.h"

#include "engine/gfx/DIB.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <cstring>

CSurfMoniker::CSurfMoniker(Display* display) : m_display(display), m_refCount(nullptr)
{
    if (!display)
        throw CStringError("CSurfMoniker ctor: DDraw ptr is NULL");
    m_refCount = new std::atomic<int32_t>(1);
}

CSurfMoniker::CSurfMoniker(const CSurfMoniker& other)
    : m_display(other.m_display), m_refCount(other.m_refCount), m_surface(other.m_surface)
{
    // A throw here skips the destructor, so the shared count is still untouched and the other
    // copies stay valid.
    if (!other.m_surface || !other.m_refCount || other.m_refCount->load() <= 0)
        throw CStringError("CSurfMoniker copy ctor: invalid parm");
    m_refCount->fetch_add(1);
}

CSurfMoniker::~CSurfMoniker()
{
    // fetch_sub returns the count before the decrease: of two copies the first sees 2 and leaves,
    // the second sees 1 and deletes.
    if (m_refCount && m_refCount->fetch_sub(1) == 1) {
        delete m_surface;
        delete m_refCount;
    }
}

Surface* CSurfMoniker::GetSurface()
{
    if (Restore() != DD_OK)
        return nullptr;
    return m_surface;
}

SIZE CSurfMoniker::GetSize()
{
    Surface* s = GetSurface();
    if (!s)
        return SIZE{0, 0};
    return SIZE{s->Pitch(), s->Height()};
}

CResSurfMoniker::CResSurfMoniker(Display* display, int resourceId)
    : CSurfMoniker(display), m_resourceId(uint32_t(uint16_t(resourceId)))
{
    // Only the low 16 bits of the number were kept, so it cannot be negative, which the loader
    // would skip: 65537 becomes 1.
    m_surface = LoadBitmapSurface(display, int(m_resourceId));
    if (!m_surface)
        throw CStringError(std::string("CResSurfMoniker ctor") + "\n" + "unable to create/load surface");
}

HRESULT CResSurfMoniker::Restore()
{
    if (!m_surface)
        throw CStringError(std::string("CResSurfMoniker::Restore") + "\n" + "called with invalid surface");
    if (m_surface->IsLost() == DD_OK)
        return DD_OK;
    const HRESULT r = m_surface->Restore();
    if (r != DD_OK)
        return r;
    return ReloadBitmapSurface(m_surface, int(m_resourceId));
}

CBufferSurfMoniker::CBufferSurfMoniker(Display* display, const SIZE& size) : CSurfMoniker(display), m_requested(size)
{
    if (!CreateOffscreenSurface(&m_surface, display, size))
        throw CStringError(std::string("CBufferSurfMoniker ctor") + "\n" + "unable to create surface");
    m_pitch = m_surface->Pitch();
    m_height = m_surface->Height();
}

HRESULT CBufferSurfMoniker::Restore()
{
    if (!m_surface)
        throw CStringError(std::string("CBufferSurfMoniker::Restore") + "\n" + "called with invalid surface");
    if (m_surface->IsLost() == DD_OK)
        return DD_OK;
    const HRESULT r = m_surface->Restore();
    if (r != DD_OK)
        return r;
    // A buffer has no source to reload, so whoever drew into it must draw again.
    return m_surface->ColorFill(nullptr, 0);
}

CDIBSurfMoniker::CDIBSurfMoniker(Display* display, const CDIB* dib) : CSurfMoniker(display), m_dib(dib)
{
    if (!dib || !CreateOffscreenSurface(&m_surface, display, SIZE{dib->GetWidth(), dib->GetHeight()}))
        throw CStringError(std::string("CDIBSurfMoniker ctor") + "\n" + "unable to create surface");
    CopyDIB();
}

void CDIBSurfMoniker::CopyDIB()
{
    CSurfaceLock lock;
    if (!m_dib->GetBits() || !lock.Lock(m_surface, DDLOCK_WRITEONLY))
        return;
    // The smaller of both sizes keeps the copy inside source and target. At one byte per pixel, a
    // surface 101 wide and a stride of 104 give 101 bytes a row.
    const int rows = std::min(m_dib->GetHeight(), lock.GetHeight());
    const int bytes = std::min(m_surface->Width(), m_dib->GetStride());
    for (int y = 0; y < rows; ++y)
        std::memcpy(lock.GetBits() + size_t(y) * lock.GetPitch(), m_dib->GetPixelAddress(0, y), size_t(bytes));
}

HRESULT CDIBSurfMoniker::Restore()
{
    if (!m_surface)
        throw CStringError(std::string("CDIBSurfMoniker::Restore") + "\n" + "called with invalid surface");
    if (m_surface->IsLost() == DD_OK)
        return DD_OK;
    const HRESULT r = m_surface->Restore();
    if (r != DD_OK)
        return r;
    CopyDIB();
    return DD_OK;
}
