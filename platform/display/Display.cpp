/*
 * Converts an 8-bit primary surface through a 256-entry palette into a 32-bit streaming texture
 * and puts that texture on an SDL window. Init brings up video, window and renderer in that order,
 * then goes through SetDisplayMode, which has MakeTexture build the texture. After that,
 * CreatePrimarySurface supplies the pixels and Present shows them. The surface pointer, change
 * count and palette version of the last frame shown let Present skip unchanged frames, so whatever
 * replaces the texture or the surface must clear that pointer.
 */
#include "platform/display/Display.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

Display::Display() = default;

Display::~Display()
{
    // Goes from the dependent objects to their owners: destroying a renderer also frees its
    // textures, so the texture has to go first. A window handed in by the caller is left open.
    m_primary.reset();
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_ownsWindow && m_window)
        SDL_DestroyWindow(m_window);
    if (m_videoInit)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

HRESULT Display::Init(SDL_Window* window, bool windowed, const std::string& title)
{
    if (m_renderer)
        return DDERR_DIRECTDRAWALREADYCREATED;
    // SDL counts subsystem starts, so the flag keeps a repeated Init from taking a second
    // reference that the destructor would not give back.
    if (!m_videoInit) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return DDERR_GENERIC;
        m_videoInit = true;
    }
    m_windowed = windowed;
    if (window) {
        m_window = window;
    } else {
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_width,
                                    m_height, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (!m_window)
            return DDERR_GENERIC;
        m_ownsWindow = true;
    }
    // SDL picks the driver here; the software renderer is tried only when that fails.
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer)
        return DDERR_GENERIC;
    if (SetDisplayMode(m_width, m_height) != DD_OK)
        return DDERR_GENERIC;
    return DD_OK;
}

// Also works before Init: the size is just stored, and Init later uses it for the window and
// texture.
HRESULT Display::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    if (bitsPerPixel != 8 || !((width == 640 && height == 480) || (width == 1024 && height == 768)))
        return DDERR_UNSUPPORTED;
    m_width = width;
    m_height = height;
    if (m_window) {
        if (m_windowed) {
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowSize(m_window, width, height);
        } else {
            // Desktop full screen keeps the monitor's own resolution, so no window size is set;
            // the logical size below does the scaling.
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    }
    if (m_renderer) {
        SDL_RenderSetLogicalSize(m_renderer, width, height);
        if (!MakeTexture())
            return DDERR_GENERIC;
    }
    return DD_OK;
}

void Display::GetDisplayMode(int* width, int* height) const
{
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
}

void Display::SetDesktopMode(int width, int height)
{
    m_desktopWidth = width;
    m_desktopHeight = height;
}

void Display::GetDesktopMode(int* width, int* height) const
{
    const bool set = m_desktopWidth > 0 && m_desktopHeight > 0;
    if (width)
        *width = set ? m_desktopWidth : m_width;
    if (height)
        *height = set ? m_desktopHeight : m_height;
}

bool Display::MakeTexture()
{
    if (m_texture && m_textureWidth == m_width && m_textureHeight == m_height)
        return true;
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, m_width,
                                  m_height);
    m_textureWidth = m_texture ? m_width : 0;
    m_textureHeight = m_texture ? m_height : 0;
    // A new texture has no defined content, so the next Present must not take it for the frame
    // already shown.
    m_shownSurface = nullptr;
    return m_texture != nullptr;
}

Surface* Display::CreatePrimarySurface()
{
    m_primary = std::make_unique<Surface>(m_width, m_height, true);
    m_primary->SetPalette(&m_palette);
    // A later surface may be allocated at the address of a freed one, so the old pointer must not
    // stay behind for comparison.
    m_shownSurface = nullptr;
    return m_primary.get();
}

void Display::ReleasePrimarySurface()
{
    m_primary.reset();
    m_shownSurface = nullptr;
}

std::unique_ptr<Surface> Display::CreateSurface(int width, int height)
{
    auto surface = std::make_unique<Surface>(width, height);
    surface->SetPalette(&m_palette);
    return surface;
}

bool Display::Present(bool force)
{
    if (!m_renderer || !m_texture || !m_primary)
        return false;
    const Surface& s = *m_primary;
    // Returns true because the current picture is already on screen.
    if (!force && m_shownSurface == &s && m_shownChanges == s.ChangeCount() && m_shownVersion == m_palette.Version())
        return true;
    void* texels = nullptr;
    int texPitch = 0;
    if (SDL_LockTexture(m_texture, nullptr, &texels, &texPitch) != 0)
        return false;
    uint32_t colours[256];
    const PALETTEENTRY* e = m_palette.Entries();
    // Packs opaque ARGB: red 255, green 128, blue 0 becomes 0xFFFF8000.
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (uint32_t(e[i].peRed) << 16) | (uint32_t(e[i].peGreen) << 8) | e[i].peBlue;
    // The primary may still have the size of an earlier mode, so only the overlap is copied. A 640
    // x 480 surface in a 1024 x 768 texture leaves 384 columns and 288 rows, which are filled with
    // black because a locked texture does not keep its old pixels.
    const int w = std::min(s.Width(), m_textureWidth);
    const int h = std::min(s.Height(), m_textureHeight);
    for (int y = 0; y < m_textureHeight; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + ptrdiff_t(y) * texPitch);
        if (y >= h) {
            std::fill(out, out + m_textureWidth, 0xFF000000u);
            continue;
        }
        const uint8_t* in = s.Pixels() + size_t(y) * s.Pitch();
        for (int x = 0; x < w; ++x)
            out[x] = colours[in[x]];
        std::fill(out + w, out + m_textureWidth, 0xFF000000u);
    }
    SDL_UnlockTexture(m_texture);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    // Recorded only once the frame is out, so a failed lock is tried again on the next call.
    m_shownSurface = &s;
    m_shownChanges = s.ChangeCount();
    m_shownVersion = m_palette.Version();
    return true;
}

bool Display::SetIcon(const std::string& bmpFile)
{
    if (!m_window)
        return false;
    SDL_Surface* icon = SDL_LoadBMP(bmpFile.c_str());
    if (!icon)
        return false;
    SDL_SetWindowIcon(m_window, icon);
    SDL_FreeSurface(icon);
    return true;
}
