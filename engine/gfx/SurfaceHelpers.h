#pragma once
// Small helpers that every screen uses on display surfaces: a lock for direct pixel access, a
// drawing context, copies, fills, bounds, creation, bitmap loading, greying, error names.
#include "platform/display/Display.h"
#include "platform/display/GdiTypes.h"
#include "platform/display/Surface.h"

#include <cstdint>
#include <string>

class CDIB;

class CSurfaceLock {
public:
    CSurfaceLock() = default;
    ~CSurfaceLock() { Unlock(); }
    CSurfaceLock(const CSurfaceLock&) = delete;
    CSurfaceLock& operator=(const CSurfaceLock&) = delete;

    // True when the whole surface was locked; a null surface gives false.
    bool Lock(Surface* surface, uint32_t flags = 0);
    void Unlock();
    bool IsLocked() const { return m_locked; }
    uint8_t* GetBits() const { return m_bits; }
    int32_t GetPitch() const { return m_pitch; }
    int32_t GetHeight() const { return m_height; }

private:
    Surface* m_surface = nullptr;
    uint8_t* m_bits = nullptr;
    bool m_locked = false;
    int32_t m_pitch = 0;
    int32_t m_height = 0;
};

class CDDrawDC {
public:
    // Throws "CDDrawDC ctor" for a null surface; a surface that gives no context leaves it 0.
    explicit CDDrawDC(Surface* surface);
    ~CDDrawDC() { Release(); }
    CDDrawDC(const CDDrawDC&) = delete;
    CDDrawDC& operator=(const CDDrawDC&) = delete;

    void Release();
    DrawContext* GetDC() const { return m_dc; }
    operator DrawContext*() const { return m_dc; }
    DrawContext* operator->() const { return m_dc; }

private:
    Surface* m_surface;
    DrawContext* m_dc = nullptr;
};

bool BltFastSurface(Surface* destination, Surface* source, const RECT& destRect, const POINT& sourcePoint,
                    uint32_t flags);
bool FillSurface(Surface* surface, uint8_t index, const RECT* rect);
// A new off-screen surface that the caller owns (deletes).
bool CreateOffscreenSurface(Surface** out, Display* display, const SIZE& size);
bool IsPointInSurface(const POINT& point, const Surface* surface);
// A new surface holding a bitmap resource (by number) or, failing that, a BMP file of that name;
// a width and height other than 0 scale the bitmap to that size. Null when none can be read.
Surface* LoadBitmapSurface(Display* display, int resourceId, int width = 0, int height = 0);
Surface* LoadBitmapSurface(Display* display, const std::string& bitmap, int width = 0, int height = 0);
HRESULT ReloadBitmapSurface(Surface* surface, int resourceId);
HRESULT ReloadBitmapSurface(Surface* surface, const std::string& bitmap);
HRESULT CopyBitmapToSurface(Surface* surface, const CDIB* bitmap, int x, int y, int width, int height);
void GreySurface(Surface* surface, const Palette* palette);
// Clears the buffer and copies at most size - 2 characters of the result's name and a NUL.
void GetDDErrorName(HRESULT code, char* buffer, int size);
