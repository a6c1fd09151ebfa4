#pragma once
// Sprites for the iso tests, packed here from pixel functions: single colours, ground
// diamonds, and a map filled with varied cells.
#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"
#include "engine/interface/InterfaceHost.h"
#include "engine/iso/VisualMap.h"
#include "platform/display/Display.h"
#include "platform/display/Surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace isotest {

constexpr uint8_t kClear = 255;  // the transparent value of the pixel functions

// A sprite whose pixel (x, y from the top) is f(x, y); kClear leaves a pixel transparent.
template <class F>
std::unique_ptr<CCompressedImage> MakeSprite(int width, int height, F f, const char* name = "TEST")
{
    const int stride = (width + 3) & ~3;
    std::vector<uint8_t> rows(size_t(stride) * size_t(height), kClear);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[size_t(y) * size_t(stride) + size_t(x)] = f(x, y);
    BITMAPINFOHEADER header{};
    header.biWidth = width;
    header.biHeight = height;
    header.biSizeImage = uint32_t(rows.size());
    const std::vector<uint8_t> data = CompressSprite(header, rows.data(), kClear);
    std::string bytes(20, '\0');
    for (int i = 0; i < 8 && name[i]; ++i)
        bytes[size_t(i)] = name[i];
    bytes[8] = char(width & 0xFF);
    bytes[9] = char(width >> 8);
    bytes[10] = char(height & 0xFF);
    bytes[11] = char(height >> 8);
    bytes[12] = char(data.size() & 0xFF);
    bytes[13] = char(data.size() >> 8);
    bytes[14] = 1;
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
    std::istringstream in(bytes);
    auto image = std::make_unique<CCompressedImage>();
    if (!image->Read(in))
        std::abort();
    return image;
}

inline std::unique_ptr<CCompressedImage> Solid(uint8_t colour, int width = 54, int height = 56)
{
    return MakeSprite(width, height, [colour](int, int) { return colour; });
}

// Inside the ground diamond of a 54 x 56 cell picture (its lower half).
inline bool InDiamond(int x, int y)
{
    return std::abs(2 * x - 53) * 14 + std::abs(2 * y - 83) * 27 <= 2 * 27 * 14;
}

inline std::unique_ptr<CCompressedImage> Diamond(uint8_t colour)
{
    return MakeSprite(54, 56, [colour](int x, int y) { return InDiamond(x, y) ? colour : kClear; });
}

// A ground that fills the lower half of the picture: such grounds cover the plane without gaps,
// as the game's terrain art does.
inline std::unique_ptr<CCompressedImage> GroundBlock(uint8_t colour)
{
    return MakeSprite(54, 56, [colour](int, int y) { return y >= 28 ? colour : kClear; });
}

// A set of sprites of distinct colours: grounds, and features of every height.
struct SpriteKit {
    std::vector<std::unique_ptr<CCompressedImage>> grounds, features;
    std::unique_ptr<CCompressedImage> black = Diamond(1);

    SpriteKit()
    {
        for (int i = 0; i < 8; ++i)
            grounds.push_back(GroundBlock(uint8_t(10 + i)));
        for (int i = 0; i < 8; ++i) {
            const int top = 4 * i;  // taller and taller pictures over the ground
            const uint8_t colour = uint8_t(100 + i);
            features.push_back(MakeSprite(54, 56, [=](int x, int y) {
                return y >= top && std::abs(2 * x - 53) < 20 + 3 * i ? uint8_t(colour + (x + y) % 3 * 20) : kClear;
            }));
        }
    }

    // Fills the map with varied grounds and up to three non-floating features per cell, all
    // without offsets, from a fixed seed.
    void Populate(CVisualMap& map, uint32_t seed) const
    {
        std::mt19937 rnd(seed);
        for (int y = 0; y < map.get_height(); ++y)
            for (int x = 0; x < map.get_width(); ++x) {
                map.set_ground(x, y, grounds[rnd() % grounds.size()].get(), 0);
                const int n = int(rnd() % 4);
                for (int k = 0; k < n; ++k)
                    map.add_feature(x, y, rnd() % 20, rnd() % 6, features[rnd() % features.size()].get(), 0, 0);
            }
    }
};

// An 8-bit buffer with pitch == width.
struct Buffer {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    Buffer(int32_t w, int32_t h, uint8_t fill = 0xEE) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    uint8_t* bits() { return pixels.data(); }
    SIZE size() const { return SIZE{width, height}; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The application as the iso element sees it: a window-less display with a 640 x 480 screen
// surface, a screen stack, timers fired by hand and a cursor.
class IsoHost : public CInterfaceHost {
public:
    struct Timer {
        CInterface* owner;
        InterfaceTimerCallback callback;
        uint32_t intervalMs;
    };

    IsoHost() : screen(display.CreateSurface(640, 480)) { SetInterfaceHost(this); }
    ~IsoHost() override { SetInterfaceHost(nullptr); }

    Display* GetDisplay() override { return &display; }
    SIZE GetScreenSize() override { return SIZE{640, 480}; }
    Surface* GetDisplaySurface() override { return active ? screen.get() : nullptr; }
    bool IsAppActive() override { return active; }
    CInterfaceStack* GetInterfaceStack() override { return &stack; }
    bool RemoveInterface(CInterface* s) override { return stack.Remove(s); }
    uint32_t SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs) override
    {
        const uint32_t id = nextTimer++;
        timers[id] = Timer{owner, callback, intervalMs};
        return id;
    }
    bool KillInterfaceTimer(uint32_t id) override { return timers.erase(id) != 0; }
    std::unique_ptr<CSurfMoniker> CaptureScreen() override { return nullptr; }
    POINT GetCursorPos() override { return cursor; }
    void SetCursor(HCURSOR) override {}
    bool LoadString(uint32_t, std::string&) override { return false; }

    bool Fire(uint32_t id)
    {
        auto it = timers.find(id);
        if (it == timers.end())
            return false;
        it->second.callback(it->second.owner);
        return true;
    }
    uint8_t Pixel(int x, int y) const { return screen->Pixels()[size_t(y) * size_t(screen->Pitch()) + size_t(x)]; }

    Display display;
    std::unique_ptr<Surface> screen;
    CInterfaceStack stack;
    bool active = true;
    std::map<uint32_t, Timer> timers;
    uint32_t nextTimer = 102;
    POINT cursor{320, 240};
};

inline Buffer CopyOf(Surface* s)
{
    Buffer b(s->Width(), s->Height());
    std::copy(s->Pixels(), s->Pixels() + b.pixels.size(), b.pixels.begin());
    return b;
}

}  // namespace isotest
