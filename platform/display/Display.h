#pragma once
// The 256-colour display: one 8-bit primary surface and one palette, shown in an SDL window
// (windowed, or full screen scaled to the desktop). What is drawn becomes visible when the
// owner calls Present, once per pass of its main loop; only changes of the primary surface or
// of the palette since the last Present are shown again.
#include "platform/display/GdiTypes.h"
#include "platform/display/Palette.h"
#include "platform/display/Surface.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class Display {
public:
    // A display without a window can already make off-screen surfaces.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Opens the video system and shows the display in the given window (or a window of its
    // own when null). DD_OK, or DDERR_GENERIC when SDL refuses (SDL_GetError tells why).
    HRESULT Init(SDL_Window* window, bool windowed, const std::string& title = "");
    bool IsInitialised() const { return m_renderer != nullptr; }
    bool IsWindowed() const { return m_windowed; }
    SDL_Window* Window() const { return m_window; }

    // 640 x 480 and 1024 x 768 at 8 bits; other modes give DDERR_UNSUPPORTED. The primary
    // surface keeps its size until it is made again.
    HRESULT SetDisplayMode(int width, int height, int bitsPerPixel = 8);
    void GetDisplayMode(int* width, int* height) const;
    // The mode of the desktop that a windowed display reports (the mode itself unless set).
    void SetDesktopMode(int width, int height);
    void GetDesktopMode(int* width, int* height) const;

    Palette& GetPalette() { return m_palette; }
    const Palette& GetPalette() const { return m_palette; }

    // Makes the primary surface (of the current mode's size) again, dropping the old one; the
    // display owns it.
    Surface* CreatePrimarySurface();
    Surface* GetPrimarySurface() const { return m_primary.get(); }
    void ReleasePrimarySurface();
    // An off-screen surface that maps colours through the display's palette.
    std::unique_ptr<Surface> CreateSurface(int width, int height);

    // Shows the primary surface through the palette when either changed (always when forced).
    // False when there is nothing to show it in.
    bool Present(bool force = false);
    // Sets the window icon from a BMP file; false when it cannot be read.
    bool SetIcon(const std::string& bmpFile);

private:
    bool MakeTexture();

    SDL_Window* m_window = nullptr;
    bool m_ownsWindow = false;
    bool m_videoInit = false;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    bool m_windowed = true;
    int m_width = 640;
    int m_height = 480;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    Palette m_palette;
    std::unique_ptr<Surface> m_primary;
    uint32_t m_shownChanges = 0;
    uint32_t m_shownVersion = 0;
    const Surface* m_shownSurface = nullptr;
};
