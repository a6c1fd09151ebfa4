// Sprite drawing into a 1024 x 768 screen, against a plain memcpy of the same number of bytes.
// Every benchmark reports the sprite pixels it covers per second (items) and bytes per second.
// The sprites are the demo art of the unit and building database when the data set has been
// generated, else one sprite drawn here in the same style.
#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/DIB.h"
#include "engine/gfx/ImageDB.h"
#include "platform/sys/Error.h"

#include <memory>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kSpriteW = 54;
constexpr int kSpriteH = 56;

// A map object as the demo art draws it: an isometric ground diamond in the lower half and a
// shaded block standing on it, transparent around both.
const CCompressedImage& DrawnSprite()
{
    static CCompressedImage image;
    static bool made = false;
    if (!made) {
        CDIB dib;
        dib.CreateBlank(kSpriteW, kSpriteH);
        for (int y = 0; y < kSpriteH; ++y)
            for (int x = 0; x < kSpriteW; ++x) {
                const int cx = x - kSpriteW / 2;
                const int gy = y - 42;
                uint8_t v = 0;
                if (std::abs(cx) * 14 + std::abs(gy) * 27 <= 27 * 14)
                    v = uint8_t(40 + (x + y) % 8);
                if (std::abs(cx) < 14 && y > 8 && y < 44)
                    v = uint8_t(cx < 0 ? 120 + y / 8 : 140 + y / 8);
                *dib.GetPixelAddress(x, y) = v;
            }
        made = image.CreateFromDIB(dib, "DEMO");
    }
    return image;
}

// Up to 32 sprites of the demo unit and building database, spread over its ids.
const std::vector<const CCompressedImage*>& Sprites()
{
    static std::vector<std::unique_ptr<CCompressedImage>> owned;
    static std::vector<const CCompressedImage*> sprites;
    if (!sprites.empty())
        return sprites;
    try {
        CImageDB db(std::string(MARZOL_DATA_DIR) + "/imgs/UB.dbi");
        CStringList2 ids;
        db.ListIds(ids);
        const size_t step = std::max<size_t>(1, ids.size() / 32);
        size_t i = 0;
        for (const std::string& id : ids) {
            if (i++ % step != 0 || owned.size() == 32)
                continue;
            std::unique_ptr<CCompressedImage> image(db.GetImage(id));
            if (image && image->GetWidth() == kSpriteW && image->GetHeight() == kSpriteH)
                owned.push_back(std::move(image));
        }
    } catch (const CStringError&) {
        owned.clear();
    }
    for (const auto& image : owned)
        sprites.push_back(image.get());
    if (sprites.empty())
        sprites.push_back(&DrawnSprite());
    return sprites;
}

int OpaquePixels(const CCompressedImage& image)
{
    int n = 0;
    const uint8_t* row = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        const uint32_t length = row[0] | (row[1] << 8);
        const uint8_t* run = row + 4;
        for (int covered = 0; covered < image.GetWidth();) {
            const int count = run[0] | (run[1] << 8);
            const bool opaque = run[2] == 2;
            n += opaque ? count : 0;
            run += 4 + (opaque ? count : 0);
            covered += count;
        }
        row += length;
    }
    return n;
}

// Sprite positions that tile the screen; clipped ones are shifted half a sprite up and left,
// so every sprite of the first row and column hangs over an edge, and the last ones too.
std::vector<std::pair<int, int>> Positions(bool clipped)
{
    std::vector<std::pair<int, int>> out;
    const int dx = clipped ? -kSpriteW / 2 : 0;
    const int dy = clipped ? -kSpriteH / 2 : 0;
    for (int y = dy; y + (clipped ? 0 : kSpriteH) <= kScreenH; y += kSpriteH)
        for (int x = dx; x + (clipped ? 0 : kSpriteW) <= kScreenW; x += kSpriteW)
            out.emplace_back(x, y);
    return out;
}

// Pixels of the sprite rectangles that fall inside the screen.
int64_t VisibleArea(const std::vector<std::pair<int, int>>& positions)
{
    int64_t area = 0;
    for (auto [x, y] : positions) {
        const int w = std::min(x + kSpriteW, kScreenW) - std::max(x, 0);
        const int h = std::min(y + kSpriteH, kScreenH) - std::max(y, 0);
        if (w > 0 && h > 0)
            area += int64_t(w) * h;
    }
    return area;
}

template <int Variant>
void BM_Sprites(benchmark::State& state)
{
    const auto& sprites = Sprites();
    const auto positions = Positions(state.range(0) != 0);
    std::vector<uint8_t> screen(size_t(kScreenW) * kScreenH, 0);
    for (auto _ : state) {
        size_t next = 0;
        for (auto [x, y] : positions) {
            const CCompressedImage& image = *sprites[next++ % sprites.size()];
            SpriteBlitRecord r;
            r.dest = screen.data();
            r.destPitch = kScreenW;
            r.destHeight = kScreenH;
            r.x = x;
            r.y = y;
            r.width = kSpriteW;
            r.height = kSpriteH;
            r.sprite = image.GetData();
            r.spriteWidth = kSpriteW;
            r.spriteHeight = kSpriteH;
            if (Variant == 0)
                BlitCompressedImage(r);
            else
                BlitCompressedImageHalf(r);
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    const int64_t area = VisibleArea(positions);
    state.SetItemsProcessed(state.iterations() * area);
    state.SetBytesProcessed(state.iterations() * area);
    double opaque = 0;
    for (const CCompressedImage* image : sprites)
        opaque += OpaquePixels(*image);
    state.counters["opaque_share"] = opaque / (double(sprites.size()) * kSpriteW * kSpriteH);
    state.counters["sprites"] = double(sprites.size());
}

// The same number of bytes as the sprite rectangles cover, copied row by row of sprite width
// (what an opaque rectangle copy of the same sprites would do).
void BM_Memcpy(benchmark::State& state)
{
    const auto positions = Positions(state.range(0) != 0);
    std::vector<uint8_t> source(size_t(kScreenW) * kScreenH, 7);
    std::vector<uint8_t> screen(size_t(kScreenW) * kScreenH, 0);
    for (auto _ : state) {
        for (auto [x, y] : positions) {
            const int left = std::max(x, 0), top = std::max(y, 0);
            const int w = std::min(x + kSpriteW, kScreenW) - left;
            const int h = std::min(y + kSpriteH, kScreenH) - top;
            for (int row = 0; row < h; ++row) {
                const size_t at = size_t(top + row) * kScreenW + size_t(left);
                std::memcpy(screen.data() + at, source.data() + at, size_t(w));
            }
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    const int64_t area = VisibleArea(positions);
    state.SetItemsProcessed(state.iterations() * area);
    state.SetBytesProcessed(state.iterations() * area);
}

// One block copy of the same number of bytes.
void BM_MemcpyBlock(benchmark::State& state)
{
    const int64_t area = VisibleArea(Positions(state.range(0) != 0));
    std::vector<uint8_t> source(size_t(area), 7);
    std::vector<uint8_t> dest(size_t(area), 0);
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), size_t(area));
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * area);
    state.SetBytesProcessed(state.iterations() * area);
}

}  // namespace

BENCHMARK(BM_Sprites<0>)->Name("SpritesOpaque")->Arg(0)->Arg(1);
BENCHMARK(BM_Sprites<1>)->Name("SpritesHalf")->Arg(0)->Arg(1);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);
BENCHMARK(BM_MemcpyBlock)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
