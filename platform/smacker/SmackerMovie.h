#pragma once
// The movie source in place of the Smacker library: one open Smacker file, decoded through
// FFmpeg into 8-bit palette indices.
//
// Position: the current frame is 0-based; FrameCount() is the position past the end. Setting
// the position only moves it; the frame is decoded when DecodeFrame asks for it. FFmpeg plays a
// Smacker file only forwards, so going back decodes again from the start; the decoded frames of
// small files are kept, so that pictures read frame by frame cost one decode each.
//
// Timing: a frame is due when the millisecond clock (GetTickMs) reaches its time; the first
// frame after opening or moving is due at once and each NextFrame schedules the following one
// a frame duration later. When playback falls more than a frame behind, the schedule starts
// again from the present and the lost frames are counted as skipped; with kSmackNoSkip the
// schedule is never moved, so the late frames come due one after the other and the frame count
// keeps to the clock (the animation clock file is opened so).
//
// Untrusted files: the header and the frame table are checked against the file's length before
// FFmpeg sees anything, so a short file is refused at Open; a frame that FFmpeg cannot decode
// throws from DecodeFrame. Errors are CStringError texts naming the file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SmackColor {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const SmackColor&) const = default;
};
using SmackPalette = std::array<SmackColor, 256>;

struct SmackRect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SmackRect&) const = default;
};

// What a movie has cost so far (the library's summary record).
struct SmackSummary {
    uint32_t totalTimeMs = 0;      // clock time since the first frame was decoded
    uint32_t totalFrames = 0;      // frames handed out by DecodeFrame
    uint32_t skippedFrames = 0;    // frame times lost to late playback
    uint32_t decompTimeMs = 0;     // time in the decoders
    uint32_t bltTimeMs = 0;        // time copying and remapping into the caller's buffer
    uint32_t readTimeMs = 0;       // time reading the file's packets
    uint32_t highestMemAmount = 0; // largest memory held for decoded pictures, bytes
    uint32_t totalExtraMemory = 0; // memory held for kept frames now, bytes
};

// Receives the sound of each frame that is handed out while sound is on.
class ISmackAudioOut {
public:
    virtual ~ISmackAudioOut() = default;
    // Unsigned 8-bit mono samples at the given rate.
    virtual void PlayMovieAudio(const uint8_t* samples, size_t count, uint32_t rate) = 0;
};

// Open flag of the Smacker library: never skip frames (see Timing above).
constexpr uint32_t kSmackNoSkip = 0x400;

// The palette index nearest to a colour: least squared RGB distance, lowest index on ties.
uint8_t SmackNearestIndex(const SmackPalette& palette, SmackColor c);

class CSmackerMovie {
public:
    // Opens and checks the file and decodes its first frame; throws CStringError
    // ("CSmackerMovie::Open: <path>: <reason>").
    static std::unique_ptr<CSmackerMovie> Open(const std::string& path, uint32_t flags = 0);
    virtual ~CSmackerMovie() = default;

    virtual const std::string& GetPath() const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetFrameCount() const = 0;
    // Duration of one frame in microseconds, and the rate it gives.
    virtual uint32_t GetFrameDurationUs() const = 0;
    virtual double GetFrameRate() const = 0;
    virtual bool HasAudio() const = 0;

    virtual uint32_t GetCurrentFrame() const = 0;
    // 0 .. GetFrameCount() (past the end); false and no change outside. Starts the schedule
    // again and makes the next DecodeFrame report the whole picture as changed.
    virtual bool SetCurrentFrame(uint32_t frame) = 0;
    virtual bool IsPastEnd() const = 0;
    // One frame on; after the last frame (or from past the end) the position wraps to 0.
    virtual void NextFrame() = 0;
    virtual bool IsFrameDue() = 0;

    // Decodes the current frame into the buffer: min(pitch, width) columns of min(rows, height)
    // rows, pitch bytes apart. With no buffer the frame is decoded (palette, sound, counters)
    // and no pixels are copied, as the animation clock does. False past the end. Throws
    // CStringError when the file's frame cannot be decoded.
    virtual bool DecodeFrame(uint8_t* pixels, uint32_t pitch, uint32_t rows) = 0;
    // The rectangles that differ from the previous DecodeFrame (the whole picture after a move,
    // a remap change, a different buffer or on the first decode).
    virtual const std::vector<SmackRect>& GetChangedRects() const = 0;
    // True when the last decoded frame's palette differs from the one before it (and before
    // the first DecodeFrame, when the palette of frame 0 is there to be taken).
    virtual bool HasNewPalette() const = 0;
    // The file's palette of the last decoded frame (frame 0 before any DecodeFrame).
    virtual const SmackPalette& GetPalette() const = 0;
    // From now on the pixels handed out are indices of this palette, each movie colour mapped
    // to its nearest entry; nullptr hands out the movie's own indices again.
    virtual void ColorRemap(const SmackPalette* target) = 0;

    // Sound of the last decoded frame (unsigned 8-bit mono), and its rate (0 without sound).
    virtual const std::vector<uint8_t>& GetFrameAudio() const = 0;
    virtual uint32_t GetAudioRate() const = 0;
    virtual void SetSound(bool on) = 0;
    virtual bool IsSoundOn() const = 0;
    // Where the sound of handed-out frames goes while sound is on (not owned; nullptr = nowhere).
    virtual void SetAudioOut(ISmackAudioOut* out) = 0;

    virtual SmackSummary GetSummary() const = 0;
};
