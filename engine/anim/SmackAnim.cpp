/*
 * Plays a chosen range of frames from one Smacker movie. The movie decides when a frame is due;
 * the frame is decoded into the player's own off-screen buffer and copied from there onto the
 * caller's surface, after which the movie moves on. Step runs that whole cycle, while the decode
 * and draw methods also serve callers that drive the parts themselves. Position last + 1 stands
 * for the finished state, and after a wrap or an end a hold time delays the next due frame.
 */
#include "engine/anim/SmackAnim.h"

#include "engine/anim/SmackSound.h"
#include "engine/frame/AppInterf.h"
#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/smacker/SmackerMovie.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"

#include <cstdio>
#include <cstring>

namespace {

// Sound tracks, volume and pan that every player asks the library for.
constexpr uint32_t kPlayerOpenFlags = 0xFE060;

std::string OpenError(const std::string& fileName, uint32_t first, uint32_t last)
{
    // The last frame is printed as signed, so the to-the-end value 4294967295 appears as -1.
    return std::string("CSmackAnimImpl ctor") + "\n" + "An error has occured with anim file: " + fileName + "\n" +
           "Frame Begin: " + std::to_string(first) + "\n" + "Frame End  : " + std::to_string(int32_t(last)) + "\n";
}

}  // namespace

CSmackAnimImpl::CSmackAnimImpl(Display* display, const std::string& fileName, uint32_t flags, uint32_t firstFrame,
                               uint32_t lastFrame, bool transparent)
    : m_fileName(fileName), m_firstFrame(firstFrame), m_lastFrame(lastFrame), m_transparent(transparent)
{
    // A CStringError from the movie or the buffer is replaced by one with the file name and range.
    // The destructor does not run then; the unique_ptr members free what was already made.
    try {
        m_smack = CSmackerMovie::Open(fileName, flags | kPlayerOpenFlags);
        m_frameBuffer = std::make_unique<CBufferSurfMoniker>(
            display, SIZE{int32_t(m_smack->GetWidth()), int32_t(m_smack->GetHeight())});
    } catch (const CStringError&) {
        throw CStringError(OpenError(fileName, m_firstFrame, m_lastFrame));
    }
    const uint32_t frames = m_smack->GetFrameCount();
    // In a file of 10 frames, -1 becomes 9, and a range of 3..12 is refused because 12 is above 9.
    if (m_lastFrame == uint32_t(-1))
        m_lastFrame = frames - 1;
    if (m_firstFrame > m_lastFrame || m_lastFrame > frames - 1)
        throw CStringError(OpenError(fileName, m_firstFrame, m_lastFrame));
    m_sound = AttachSmackSound(*m_smack);
}

CSmackAnimImpl::~CSmackAnimImpl()
{
    // The movie was given a plain pointer to the sound output, so it is detached before that
    // output is freed.
    if (m_smack)
        m_smack->SetAudioOut(nullptr);
    m_sound.reset();
    m_smack.reset();
    m_frameBuffer.reset();
}

SIZE CSmackAnimImpl::GetSize() const { return SIZE{int32_t(m_smack->GetWidth()), int32_t(m_smack->GetHeight())}; }

uint32_t CSmackAnimImpl::GetCurrentFrame() const { return m_smack->GetCurrentFrame(); }

bool CSmackAnimImpl::GotoFrame(uint32_t frame)
{
    // Position last + 1 is allowed because it is the finished state that IsPastEnd tests. With the
    // range 0..4 in a file of 10 frames, frame 5 is a real frame and takes the second branch
    // below; with 0..9, frame 10 takes the first.
    if (frame < m_firstFrame || frame > m_lastFrame + 1)
        return false;
    m_holding = false;
    const uint32_t frames = m_smack->GetFrameCount();
    if (frame > frames - 1) {
        m_smack->SetCurrentFrame(frames);  // past the file's end, which is last + 1 here
    } else {
        m_smack->SetSound(false);
        m_smack->SetCurrentFrame(frame);
    }
    m_smack->SetSound(true);
    return true;
}

bool CSmackAnimImpl::IsPastEnd() const { return m_smack->GetCurrentFrame() > m_lastFrame; }

void CSmackAnimImpl::SetSound(bool on) { m_smack->SetSound(on); }

bool CSmackAnimImpl::Step(Surface* surface, const RECT& clip, const POINT& point, bool force, bool loop)
{
    if (IsPastEnd())
        return false;
    const bool due = IsFrameDue();
    if (due)
        DecodeFrame();
    // A failed decode does not stop playback: the old buffer is drawn and the movie still
    // advances. A forced draw with no frame due shows the frame last decoded, not the one the
    // movie now stands on.
    if (due || force)
        DrawFrame(surface, clip, point);
    if (due)
        NextFrame(loop);
    return due;
}

bool CSmackAnimImpl::IsFrameDue()
{
    if (m_holding) {
        // The signed difference keeps the comparison right when the 32-bit millisecond counter
        // wraps: with the hold ending at 5 and the tick at 4294967291, the difference is -10 and
        // the frame still waits.
        if (int32_t(GetTickMs() - m_holdUntilMs) < 0)
            return false;
        // The schedule starts again from the frame's own time.
        m_holding = false;
        m_smack->SetCurrentFrame(m_smack->GetCurrentFrame());
    }
    return m_smack->IsFrameDue();
}

bool CSmackAnimImpl::DecodeFrame()
{
    Surface* buffer = m_frameBuffer ? m_frameBuffer->GetSurface() : nullptr;
    if (!buffer || IsPastEnd())
        return false;
    CSurfaceLock lock;
    if (!lock.Lock(buffer, DDLOCK_WRITEONLY))
        return false;
    try {
        if (!m_smack->DecodeFrame(lock.GetBits(), uint32_t(lock.GetPitch()), uint32_t(lock.GetHeight())))
            return false;
    } catch (const CStringError&) {
        // A frame the file cannot give: the buffer keeps what it had.
        return false;
    }
    lock.Unlock();
    // Recorded only after success, so after a failed decode Draw tries again.
    m_decodedFrame = m_smack->GetCurrentFrame();
    return true;
}

bool CSmackAnimImpl::Draw(Surface* surface, const RECT& clip, const POINT& point)
{
    // Compared in 64 bits, so the initial -1 matches no frame number and the first Draw decodes.
    if (m_decodedFrame != int64_t(m_smack->GetCurrentFrame()) && !DecodeFrame())
        return false;
    return DrawFrame(surface, clip, point);
}

bool CSmackAnimImpl::DrawFrame(Surface* surface, const RECT& clip, const POINT& point)
{
    Surface* buffer = m_frameBuffer ? m_frameBuffer->GetSurface() : nullptr;
    if (!buffer)
        return false;
    if (clip.left < 0 || clip.top < 0 || clip.right < clip.left || clip.bottom < clip.top)
        return false;
    int32_t sx = 0, sy = 0, x = point.x, y = point.y;
    int32_t w = int32_t(m_smack->GetWidth()), h = int32_t(m_smack->GetHeight());
    if (!ClipBlitToRect(sx, sy, x, y, w, h, clip))
        return false;
    return CopyFrame(surface, buffer, sx, sy, x, y, w, h);
}

bool CSmackAnimImpl::DrawChanged(Surface* surface, const RECT& clip, const POINT& point)
{
    Surface* buffer = m_frameBuffer ? m_frameBuffer->GetSurface() : nullptr;
    if (!buffer)
        return false;
    for (const SmackRect& r : m_smack->GetChangedRects()) {
        // Changed rectangles are relative to the frame, so they give the source position and,
        // shifted by the point, the destination: (16, 8) drawn at point (100, 50) lands at (116,
        // 58). The buffer is used as it stands, without decoding.
        int32_t sx = int32_t(r.x), sy = int32_t(r.y);
        int32_t x = point.x + sx, y = point.y + sy, w = int32_t(r.w), h = int32_t(r.h);
        if (ClipBlitToRect(sx, sy, x, y, w, h, clip))
            CopyFrame(surface, buffer, sx, sy, x, y, w, h);
    }
    return true;
}

bool CSmackAnimImpl::CopyFrame(Surface* destination, Surface* buffer, int32_t sx, int32_t sy, int32_t dx,
                               int32_t dy, int32_t width, int32_t height) const
{
    if (!destination || !buffer || destination == buffer || destination->IsLost() != DD_OK ||
        buffer->IsLost() != DD_OK)
        return false;
    uint8_t key = 0;
    {
        // Both locks end with this block, since DirectDraw refuses to blit a locked surface. The
        // sums below are made in 64 bits so that large values cannot overflow past the checks.
        CSurfaceLock dest, source;
        if (!dest.Lock(destination, DDLOCK_WRITEONLY) || !source.Lock(buffer, DDLOCK_READONLY))
            return false;
        if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || width < 1 || height < 1 ||
            int64_t(sx) + width > source.GetPitch() || int64_t(sy) + height > source.GetHeight() ||
            int64_t(dx) + width > dest.GetPitch() || int64_t(dy) + height > dest.GetHeight())
            return false;
        // The key is the top-left pixel of the whole buffer, not of the copied part, so the
        // partial copies of DrawChanged use the same key as a full one.
        key = source.GetBits()[0];
    }
    const RECT destRect{dx, dy, dx + width, dy + height};
    if (m_transparent) {
        buffer->SetColorKey(key);
        return BltFastSurface(destination, buffer, destRect, POINT{sx, sy}, DDBLTFAST_SRCCOLORKEY);
    }
    return BltFastSurface(destination, buffer, destRect, POINT{sx, sy}, 0);
}

void CSmackAnimImpl::NextFrame(bool loop)
{
    m_smack->NextFrame();
    const uint32_t current = m_smack->GetCurrentFrame();
    // An advance that arrives at 0 means the movie wrapped at its end, which must count as leaving
    // the range too: for 2..9 in a file of 10 frames, 0 is not above 9.
    if (current == 0 || current > m_lastFrame) {
        GotoFrame(loop ? m_firstFrame : m_lastFrame + 1);
        m_holding = true;
        // Microseconds are rounded up to milliseconds, so 66667 gives 67 and the hold is not
        // shorter than the frame.
        m_holdUntilMs = GetTickMs() + (m_smack->GetFrameDurationUs() + 999) / 1000;
    }
}

bool CSmackAnimImpl::HasNewPalette() const { return m_smack->HasNewPalette(); }

void CSmackAnimImpl::ColorRemap(const PALETTEENTRY* palette)
{
    if (!m_smack)
        return;
    if (!palette) {
        m_smack->ColorRemap(nullptr);
        return;
    }
    SmackPalette target;
    for (int i = 0; i < 256; ++i)
        target[i] = SmackColor{palette[i].peRed, palette[i].peGreen, palette[i].peBlue};
    m_smack->ColorRemap(&target);
}

void CSmackAnimImpl::GetPalette(PALETTEENTRY* entries) const
{
    if (!entries)
        return;
    const SmackPalette& p = m_smack->GetPalette();
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{p[i].r, p[i].g, p[i].b, PC_NOCOLLAPSE};
}

void CSmackAnimImpl::GetSummary(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return;
    buffer[0] = 0;
    if (!m_smack)
        return;
    const SmackSummary s = m_smack->GetSummary();
    // Before anything has played the time is 0: every rate is shown as 0.
    auto per = [&](uint64_t value, uint64_t scale) -> double {
        // The division is in whole numbers: 100 frames in 6700 ms give 100000 / 6700 = 14, shown
        // as 14.0.
        return s.totalTimeMs == 0 ? 0.0 : double(value * scale / s.totalTimeMs);
    };
    char text[1024];
    std::snprintf(text, sizeof text,
                  "smacker summary: %s\n fps: %2.1f\n decomp %%: %3.2f\n blt %%: %3.2f\n read %%: %3.2f"
                  "\n skipped : %d\n hi mem: %d\n total mem: %d",
                  m_fileName.c_str(), per(s.totalFrames, 1000), per(s.decompTimeMs, 100), per(s.bltTimeMs, 100),
                  per(s.readTimeMs, 100), int(s.skippedFrames), int(s.highestMemAmount), int(s.totalExtraMemory));
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
}

std::unique_ptr<CSmackAnim> CreateSmackAnim(Display* display, const std::string& fileName,
                                            const PALETTEENTRY* palette, bool transparent, uint32_t firstFrame,
                                            uint32_t lastFrame, uint32_t flags)
{
    auto anim = std::make_unique<CSmackAnimImpl>(display, fileName, flags, firstFrame, lastFrame, transparent);
    // The remap is set before anything is decoded, so the first frame already has the target
    // colours. The GotoFrame below is not refused, as the constructor has checked the range.
    if (palette)
        anim->ColorRemap(palette);
    anim->GotoFrame(anim->GetFirstFrame());
    return anim;
}

std::unique_ptr<CSmackAnim> CreateSmackAnim(const std::string& fileName, const PALETTEENTRY* palette,
                                            bool transparent, uint32_t firstFrame, uint32_t lastFrame,
                                            uint32_t flags)
{
    return CreateSmackAnim(AppDirectDraw(), fileName, palette, transparent, firstFrame, lastFrame, flags);
}

std::unique_ptr<CSmackAnim> CreateSmackAnim(const std::string& fileName, uint32_t flags)
{
    return CreateSmackAnim(AppDirectDraw(), fileName, nullptr, false, 0, uint32_t(-1), flags);
}
