#pragma once
// The player of one Smacker file over a range of its frames. Frames are decoded into an
// off-screen buffer of the player's own and copied, whole or only where they changed, onto any
// surface, optionally with the frame's top-left colour as transparent key. A frame is due when
// the movie's own clock says so; colours are remapped onto the game's palette when one is given.
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CBufferSurfMoniker;
class CSmackerMovie;
class CSmackSoundOut;
class Display;
class Surface;

class CSmackAnim {
public:
    virtual ~CSmackAnim() = default;
    virtual const std::string& GetFileName() const = 0;
    virtual SIZE GetSize() const = 0;
    virtual uint32_t GetCurrentFrame() const = 0;
    // False, and no move, outside first .. last + 1.
    virtual bool GotoFrame(uint32_t frame) = 0;
    virtual uint32_t GetFirstFrame() const = 0;
    virtual uint32_t GetLastFrame() const = 0;
    virtual bool IsPastEnd() const = 0;
    virtual void SetSound(bool on) = 0;
    // One playback step: when a frame is due it is decoded, drawn and the player moves on; with
    // force the buffered frame is drawn also when none is due. Returns whether one was due;
    // false past the end.
    virtual bool Step(Surface* surface, const RECT& clip, const POINT& point, bool force, bool loop) = 0;
    virtual bool IsFrameDue() = 0;
    virtual bool DecodeFrame() = 0;
    virtual bool Draw(Surface* surface, const RECT& clip, const POINT& point) = 0;
    virtual bool DrawFrame(Surface* surface, const RECT& clip, const POINT& point) = 0;
    virtual bool DrawChanged(Surface* surface, const RECT& clip, const POINT& point) = 0;
    virtual void NextFrame(bool loop) = 0;
    virtual bool GotoFirstFrame() = 0;
    virtual bool GotoEnd() = 0;
    virtual bool HasNewPalette() const = 0;
    // 256 entries; the movie's colours are mapped to their nearest entries from now on.
    virtual void ColorRemap(const PALETTEENTRY* palette) = 0;
    // The movie's palette, flags PC_NOCOLLAPSE.
    virtual void GetPalette(PALETTEENTRY* entries) const = 0;
    // The playback statistics as text, at most size - 1 characters and a NUL.
    virtual void GetSummary(char* buffer, size_t size) const = 0;
};

class CSmackAnimImpl : public CSmackAnim {
public:
    // Throws the player's error text when the file cannot be played or the range lies outside
    // it. A last frame of -1 means the file's last frame.
    CSmackAnimImpl(Display* display, const std::string& fileName, uint32_t flags, uint32_t firstFrame,
                   uint32_t lastFrame, bool transparent);
    ~CSmackAnimImpl() override;

    const std::string& GetFileName() const override { return m_fileName; }
    SIZE GetSize() const override;
    uint32_t GetCurrentFrame() const override;
    bool GotoFrame(uint32_t frame) override;
    uint32_t GetFirstFrame() const override { return m_firstFrame; }
    uint32_t GetLastFrame() const override { return m_lastFrame; }
    bool IsPastEnd() const override;
    void SetSound(bool on) override;
    bool Step(Surface* surface, const RECT& clip, const POINT& point, bool force, bool loop) override;
    bool IsFrameDue() override;
    bool DecodeFrame() override;
    bool Draw(Surface* surface, const RECT& clip, const POINT& point) override;
    bool DrawFrame(Surface* surface, const RECT& clip, const POINT& point) override;
    bool DrawChanged(Surface* surface, const RECT& clip, const POINT& point) override;
    void NextFrame(bool loop) override;
    bool GotoFirstFrame() override { return GotoFrame(m_firstFrame); }
    bool GotoEnd() override { return GotoFrame(m_lastFrame + 1); }
    bool HasNewPalette() const override;
    void ColorRemap(const PALETTEENTRY* palette) override;
    void GetPalette(PALETTEENTRY* entries) const override;
    void GetSummary(char* buffer, size_t size) const override;

    CSmackerMovie* GetMovie() const { return m_smack.get(); }
    // The frame last decoded into the buffer, -1 before the first.
    int64_t GetDecodedFrame() const { return m_decodedFrame; }

private:
    bool CopyFrame(Surface* destination, Surface* buffer, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                   int32_t width, int32_t height) const;

    std::string m_fileName;
    std::unique_ptr<CSmackerMovie> m_smack;
    std::unique_ptr<CSmackSoundOut> m_sound;
    uint32_t m_firstFrame;
    uint32_t m_lastFrame;
    bool m_transparent;
    std::unique_ptr<CBufferSurfMoniker> m_frameBuffer;
    int64_t m_decodedFrame = -1;
    // After the range wrapped or ended, the next frame still waits its frame time (moving the
    // movie would make it due at once and cut the last frame's time short).
    bool m_holding = false;
    uint32_t m_holdUntilMs = 0;
};

// A player over all frames, no remap, not transparent, on the application's display. The
// caller owns it; throws the player's error text.
std::unique_ptr<CSmackAnim> CreateSmackAnim(const std::string& fileName, uint32_t flags);
// A player over frames first .. last (-1: to the end), colours remapped onto the 256-entry
// palette (none: the movie's own).
std::unique_ptr<CSmackAnim> CreateSmackAnim(const std::string& fileName, const PALETTEENTRY* palette,
                                            bool transparent, uint32_t firstFrame, uint32_t lastFrame,
                                            uint32_t flags);
// The same on a display of the caller's.
std::unique_ptr<CSmackAnim> CreateSmackAnim(Display* display, const std::string& fileName,
                                            const PALETTEENTRY* palette, bool transparent, uint32_t firstFrame,
                                            uint32_t lastFrame, uint32_t flags);
