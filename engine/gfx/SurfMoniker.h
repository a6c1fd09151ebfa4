#pragma once
// A display surface together with the knowledge of where its pixels come from, so that it can
// be restored and refilled after a loss. Copies share one surface and one count; the last copy
// deletes the surface.
#include "platform/display/Display.h"
#include "platform/display/GdiTypes.h"
#include "platform/display/Surface.h"

#include <atomic>
#include <cstdint>
#include <string>

class CDIB;

class CSurfMoniker {
public:
    explicit CSurfMoniker(Display* display);
    CSurfMoniker(const CSurfMoniker& other);
    CSurfMoniker& operator=(const CSurfMoniker&) = delete;
    virtual ~CSurfMoniker();

    virtual CSurfMoniker* Clone() const = 0;
    // The surface, restored and refilled first when it was lost; null when that failed.
    virtual Surface* GetSurface();
    // 0 when the surface is usable, else the error.
    virtual HRESULT Restore() = 0;
    // (pitch, height) of the surface, (0, 0) when there is none.
    SIZE GetSize();

protected:
    Display* m_display;
    std::atomic<int32_t>* m_refCount;
    Surface* m_surface = nullptr;
};

class CResSurfMoniker : public CSurfMoniker {
public:
    CResSurfMoniker(Display* display, int resourceId);
    CResSurfMoniker(const CResSurfMoniker& other) = default;
    ~CResSurfMoniker() override = default;
    CSurfMoniker* Clone() const override { return new CResSurfMoniker(*this); }
    HRESULT Restore() override;

private:
    uint32_t m_resourceId;
};

class CBufferSurfMoniker : public CSurfMoniker {
public:
    CBufferSurfMoniker(Display* display, const SIZE& size);
    CBufferSurfMoniker(const CBufferSurfMoniker& other) = default;
    ~CBufferSurfMoniker() override = default;
    CSurfMoniker* Clone() const override { return new CBufferSurfMoniker(*this); }
    HRESULT Restore() override;

private:
    SIZE m_requested;
    int32_t m_pitch = 0;
    int32_t m_height = 0;
};

// The CDIB must live at least as long as the moniker.
class CDIBSurfMoniker : public CSurfMoniker {
public:
    CDIBSurfMoniker(Display* display, const CDIB* dib);
    CDIBSurfMoniker(const CDIBSurfMoniker& other) = default;
    ~CDIBSurfMoniker() override = default;
    CSurfMoniker* Clone() const override { return new CDIBSurfMoniker(*this); }
    HRESULT Restore() override;

private:
    void CopyDIB();
    const CDIB* m_dib;
};
