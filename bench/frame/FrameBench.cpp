// Playing a 640 x 480 Smacker movie of our own (decode into the player's buffer and copy onto a
// screen surface, frame after frame), and the main loop's passes with an empty screen stack
// (window messages, idle, network and animation steps, presentation), headless.
#include "engine/anim/AnimEngine.h"
#include "engine/anim/SmackAnim.h"
#include "engine/frame/AppInterf.h"
#include "platform/display/Display.h"
#include "platform/sys/Error.h"
#include "tools/smkenc/SmackerWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr uint32_t kW = 640, kH = 480;
// More pictures than the movie layer keeps decoded, so that every frame is really decoded.
constexpr int kFrames = 64;

// Moving diagonal bands over a still background, with a box that travels: most blocks change
// from frame to frame, as in a video.
const std::string& MoviePath()
{
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("bench_frame_" + std::to_string(getpid()) + ".smk")).string();
        SmkMovie m;
        m.width = kW;
        m.height = kH;
        m.frameRate = 40;
        for (int i = 0; i < kFrames; ++i) {
            SmkFrame f;
            f.pixels.resize(size_t(kW) * kH);
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x) {
                    uint8_t v = uint8_t(((x + y + uint32_t(i) * 6) / 24) % 64 + 16);
                    if (x / 80 == uint32_t(i % 8) && y > 200 && y < 280)
                        v = 200;
                    f.pixels[size_t(y) * kW + x] = v;
                }
            if (i == 0) {
                f.hasPalette = true;
                for (int c = 0; c < 256; ++c)
                    f.palette[c] = SmkColor{uint8_t(c), uint8_t(255 - c), uint8_t(c / 2)};
            }
            m.frames.push_back(std::move(f));
        }
        WriteSmackerFile(p, m);
        return p;
    }();
    return path;
}

void BM_SmackerDecodeAndDraw(benchmark::State& state)
{
    Display display;
    auto screen = display.CreateSurface(int(kW), int(kH));
    auto anim = CreateSmackAnim(&display, MoviePath(), nullptr, false, 0, uint32_t(-1), 0);
    const RECT clip{0, 0, int32_t(kW), int32_t(kH)};
    for (auto _ : state) {
        if (!anim->DecodeFrame() || !anim->DrawFrame(screen.get(), clip, POINT{0, 0}))
            state.SkipWithError("playback failed");
        anim->NextFrame(true);
    }
    state.SetItemsProcessed(state.iterations());  // frames: items/s is frames per second
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_SmackerDecodeAndDraw)->Unit(benchmark::kMillisecond);

// The loop body as Run has it, for a number of passes, with the window open and the clock
// engine pumped; the pass rate is items per second.
void BM_MainLoopPass(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CAppInterf app;
    if (!app.CreateMainWindow("bench") || !app.CreateSoundSystem() || !app.CreateAnimEngine(MoviePath()) ||
        app.InitDirectDraw(0, true) != 0) {
        state.SkipWithError("frame set-up failed");
        return;
    }
    CWindow* window = app.GetMainWnd()->GetWindow();
    for (auto _ : state) {
        // One pass of the main loop with nothing on the screen stack.
        WindowMsg msg;
        if (window->HasMessage() && window->GetMessage(msg))
            app.GetMainWnd()->WindowProc(msg);
        else
            app.OnIdle(0);
        app.GetAnimEngine()->Pump(AppPrimarySurface());
        app.PresentDisplay();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainLoopPass);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(MoviePath());
    return 0;
}
