/*
 * Composes a horizontal bar in an off-screen buffer: the background, then one picture from the
 * track's left end and another up to its right end. SetRange rebuilds the buffer without showing
 * it; Draw copies it to the surface.
 */
#include "engine/interface/ScrollBar.h"

#include "engine/gfx/SurfMoniker.h"
#include "platform/display/Surface.h"
#include "platform/sys/Error.h"

#include <algorithm>

namespace {
const char* const kCtorError = "CBmpScrollBarInterf ctor";

// A part of the picture as wide as the piece of track it covers, lined up with the track.
void CopyPiece(Surface* buffer, CSurfMoniker* picture, const RECT& track, int32_t left, int32_t right)
{
    if (right <= left || track.bottom <= track.top)
        return;
    const POINT at{left, track.top};
    // The source starts as far into the picture as the piece starts into the track: for a track
    // from 10 to 210, a piece at 160 to 210 takes picture columns 150 to 200.
    const RECT part{left - track.left, 0, right - track.left, track.bottom - track.top};
    BlitMoniker(buffer, picture, &at, &part);
}
}  // namespace

CBmpScrollBarInterf::CBmpScrollBarInterf(CInterface* parent, const RECT* area, const RECT* track,
                                         CSurfMoniker* background, CSurfMoniker* firstPart, CSurfMoniker* lastPart)
    : CInterface(parent, area), m_track(track)
{
    if (!area || !track || !background || !firstPart || !lastPart)
        throw CStringError(kCtorError);
    // The bar keeps clones, so it does not hold on to the caller's pictures.
    m_background.reset(background->Clone());
    m_firstPart.reset(firstPart->Clone());
    m_lastPart.reset(lastPart->Clone());
    Display* display = GetInterfaceHost() ? GetInterfaceHost()->GetDisplay() : nullptr;
    try {
        m_buffer = std::make_unique<CBufferSurfMoniker>(display,
                                                        SIZE{area->right - area->left, area->bottom - area->top});
    } catch (const CStringError&) {
        throw CStringError(kCtorError);
    }
}

CBmpScrollBarInterf::~CBmpScrollBarInterf() = default;

void CBmpScrollBarInterf::SetRange(int32_t total, int32_t first, int32_t last)
{
    if (total < 1)
        return;
    // This default comes first because last may fall back on it: with both at -1 the first part
    // fills the track.
    if (first == -1)
        first = total;
    if (last == -1)
        last = first;
    Surface* buffer = m_buffer->GetSurface();
    if (!buffer)
        return;
    const POINT origin{0, 0};
    BlitMoniker(buffer, m_background.get(), &origin, nullptr);
    const RECT& t = *m_track;
    const double width = double(t.right - t.left);
    // On a track from 10 to 210, total 100, first 25 and last 75 give firstEnd 10 + 50 = 60 and
    // lastStart 210 - 50 = 160, with background between them.
    const int32_t firstEnd = t.left + int32_t(double(first) / double(total) * width);
    const int32_t lastStart = t.right - int32_t(double(total - last) / double(total) * width);
    // A range given out of order still stays on the track.
    CopyPiece(buffer, m_firstPart.get(), t, t.left, std::min(firstEnd, t.right));
    CopyPiece(buffer, m_lastPart.get(), t, std::max(lastStart, t.left), t.right);
}

void CBmpScrollBarInterf::Draw(Surface* surface)
{
    const POINT corner{m_area.left, m_area.top};
    BlitMoniker(surface, m_buffer.get(), &corner, nullptr);
}
