/*
 * Writes the demo set's animation clock and its sounds without any source media. The step creates
 * both folders, has the clock movie encoded by the Smacker writer, then turns each row of the tone
 * table into a WAV image in memory and saves it. A file that cannot be written ends the step with
 * an exception.
 */
#include "tools/gendata/GenMedia.h"

#include "platform/sys/Error.h"
#include "tools/smkenc/SmackerWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test after flushing
    // covers them all.
    if (!out.flush())
        throw CStringError("GenerateMedia: cannot write " + path);
}

// The files of the sound table, each with a pitch and length of its own.
struct Tone {
    const char* file;
    uint32_t hz, ms;
};
constexpr Tone kTones[] = {
    {"chat.wav", 880, 120},     {"timer.wav", 1200, 60},     {"select.wav", 660, 80},
    {"build.wav", 220, 300},    {"cashin.wav", 990, 150},    {"cashout.wav", 440, 150},
    {"click.wav", 1500, 30},    {"invalide.wav", 150, 250},  {"objectif.wav", 523, 400},
    {"over.wav", 330, 500},     {"province.wav", 587, 200},  {"recycle.wav", 262, 250},
    {"selprov.wav", 698, 90},   {"twoturns.wav", 784, 300},  {"deploy.wav", 392, 200},
    {"recall.wav", 349, 200},
};

}  // namespace

void WriteTickSmk(const std::string& path)
{
    SmkMovie movie;
    movie.width = 16;
    movie.height = 16;
    movie.frameRate = -6667;  // 66.67 ms a frame
    SmkFrame frame;
    frame.pixels.assign(16 * 16, 0);
    frame.hasPalette = true;  // all black
    // The first frame carries the palette. The flag is cleared before resize appends 149 copies,
    // so the later frames go without one.
    movie.frames.push_back(frame);
    frame.hasPalette = false;
    movie.frames.resize(150, frame);
    WriteSmackerFile(path, movie);
}

std::vector<uint8_t> MakeToneWav(uint32_t hz, uint32_t ms)
{
    constexpr uint32_t kRate = 22050;
    // The product is 32 bits wide and wraps above 194783 ms. A length of 0 gives a valid file with
    // no samples.
    const uint32_t samples = kRate * ms / 1000;
    std::vector<uint8_t> w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // 36 counts the header bytes after this field, and the pad byte is included here but not in
    // the data size. For 30 ms there are 661 samples, so this holds 698.
    u32(36 + samples + (samples & 1));
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);       // PCM
    u16(1);       // mono
    u32(kRate);
    u32(kRate);   // bytes a second
    u16(1);       // block align
    u16(8);       // bits
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(samples);
    // Samples per wave, rounded down: 880 Hz gives 25, in truth 882 Hz. The minimum of 2 keeps
    // both halves of the square wave, and 0 Hz counts as 1.
    const uint32_t period = std::max<uint32_t>(2, kRate / std::max<uint32_t>(hz, 1));
    for (uint32_t i = 0; i < samples; ++i) {
        const int amplitude = static_cast<int>(100 * (samples - i) / samples);  // fades out
        const int level = (i % period) < period / 2 ? amplitude : -amplitude;
        // Silence is 128 in unsigned 8-bit sound; with an amplitude of at most 100, values stay
        // between 28 and 228.
        w.push_back(static_cast<uint8_t>(128 + level));
    }
    if (samples & 1)
        w.push_back(128);  // chunks are padded to an even length
    return w;
}

void GenerateMedia(const DataStepContext& ctx)
{
    const std::string interf = ctx.dataDir + kInterfaceFolder;
    const std::string sounds = ctx.dataDir + kSoundsFolder;
    // Opening a file does not create its folder, so both must exist before the first write.
    std::filesystem::create_directories(interf);
    std::filesystem::create_directories(sounds);
    WriteTickSmk(interf + "Tick.smk");
    for (const Tone& t : kTones)
        WriteBytes(sounds + t.file, MakeToneWav(t.hz, t.ms));
}
