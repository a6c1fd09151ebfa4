// The program. Until the client application joins, it opens the frame on the data set that
// Marzol.ini names (or the demo data beside the program's folder): the main window, sound,
// the animation clock, the application palette, the display and palette cycling, then shows
// the palette with the clock's frame marked, until the window is closed.
//
//   Marzol [--quit-after <ms>]   ends by itself after that time (headless checks)
#include "engine/anim/AnimEngine.h"
#include "engine/frame/AppInterf.h"
#include "engine/frame/PaletteCycling.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/display/Surface.h"
#include "platform/sys/Clock.h"
#include "platform/sys/FileNames.h"
#include "platform/sys/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Draws the 256 entries as a 16 x 16 grid over the display and marks the entry of the clock's
// frame, so that the palette, its cycling and the clock can be seen working.
class CPaletteView : public CAnim {
public:
    bool IsFrameDue() override { return false; }
    void AnimFrame(Surface* surface, bool due) override
    {
        if (!surface || (!due && m_drawn))
            return;
        if (due)
            ++m_frame;
        const int w = surface->Width() / 16, h = surface->Height() / 16;
        for (int i = 0; i < 256; ++i) {
            const RECT r{(i % 16) * w, (i / 16) * h, (i % 16 + 1) * w, (i / 16 + 1) * h};
            FillSurface(surface, uint8_t(i), &r);
        }
        const int marked = int(m_frame % 256);
        const RECT mark{(marked % 16) * w + w / 4, (marked / 16) * h + h / 4, (marked % 16) * w + 3 * w / 4,
                        (marked / 16) * h + 3 * h / 4};
        FillSurface(surface, marked == 0 ? 255 : 0, &mark);
        m_drawn = true;
    }

private:
    uint32_t m_frame = 0;
    bool m_drawn = false;
};

class CFrameApp : public CAppInterf {
public:
    explicit CFrameApp(uint32_t quitAfterMs) : m_quitAfterMs(quitAfterMs), m_start(GetTickMs()) {}
    bool OnIdle(long count) override
    {
        if (m_quitAfterMs != 0 && GetTickMs() - m_start >= m_quitAfterMs && !m_quitPosted && GetMainWnd()) {
            m_quitPosted = true;
            GetMainWnd()->GetWindow()->PostMessage(WindowMsg{WM_CLOSE, 0, 0, nullptr});
        }
        return CAppInterf::OnIdle(count);
    }

private:
    uint32_t m_quitAfterMs;
    uint32_t m_start;
    bool m_quitPosted = false;
};

int Fail(const char* message)
{
    std::fprintf(stderr, "Marzol: %s\n", message);
    return 1;
}

// A folder value of the INI file: backslashes are the data's own, one is appended.
std::string Folder(const std::string& value)
{
    if (value.empty() || value.back() == '\\' || value.back() == '/')
        return value;
    return value + "\\";
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t quitAfterMs = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--quit-after") == 0)
            quitAfterMs = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));

    const std::string folder = GetProgramFolder();
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec)
        return Fail("program failed to initialize");
    const std::string ini = folder + "Marzol.ini";
    const bool hasIni = std::filesystem::exists(ini);
    std::string interf = Folder(GetPrivateProfileString("Installation", "interf", "", ini));
    if (interf.empty())
        interf = folder + "../data/interf/";
    // Without settings the demo runs in a window.
    const bool windowed = GetPrivateProfileInt("Drovane II", "InWindow", hasIni ? 0 : 1, ini) != 0;

    CFrameApp app(quitAfterMs);
    if (!app.CreateMainWindow("Emberline"))
        return Fail("Can't create main window");
    app.SetMusicFolder(Folder(GetPrivateProfileString("Installation", "music", "", ini)));
    if (!app.CreateSoundSystem())
        return Fail("Can't initialize Miles Sound System");
    if (!app.CreateAnimEngine(interf + "Tick.smk"))
        return Fail("Can't initialize smacker");
    if (!app.LoadPalette(interf + "pal.bmp"))
        return Fail("Can't load application palette");
    if (app.InitDirectDraw(0, windowed) != 0)
        return Fail("Can't initialize DirectDraw");
    if (!app.StartPaletteCycling() || !app.GetPaletteCycling()->Load(interf + "palcycle.pal"))
        return Fail("Can't load application palette");
    app.GetPaletteCycling()->Resume();

    CPaletteView view;
    app.GetAnimEngine()->AddAnim(&view);
    const int code = app.Run();
    std::printf("Marzol: ended (%d) after %llu passes\n", code, static_cast<unsigned long long>(app.GetPassCount()));
    return code;
}
