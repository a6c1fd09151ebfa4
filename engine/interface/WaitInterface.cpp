/*
 * Covers the display with one picture in the middle and a plain colour around it, and answers 1 to
 * every mouse and key message so that they count as handled. The layout is worked out once, in the
 * constructor; Draw only replays it.
 */
#include "engine/interface/WaitInterface.h"

#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/sys/Error.h"

CWaitInterface::CWaitInterface(CSurfMoniker* picture, uint8_t fillColour)
    : m_fillColour(fillColour), m_frameRects(std::make_unique<CRectList>())
{
    if (!picture)
        throw CStringError("CWaitInterface ctor");
    m_picture.reset(picture->Clone());
    Surface* surface = m_picture->GetSurface();
    const int32_t width = surface ? surface->Width() : 0;
    const int32_t height = surface ? surface->Height() : 0;
    const int32_t areaWidth = m_area.right - m_area.left;
    const int32_t areaHeight = m_area.bottom - m_area.top;
    // A 200 x 100 picture in a 640 x 480 area gets left 220 and top 190, so its rectangle is 220,
    // 190, 420, 290. Without a surface the size is 0 and the rectangle is empty.
    const int32_t left = (areaWidth - width) / 2;
    const int32_t top = (areaHeight - height) / 2;
    m_pictureRect = RECT{left, top, left + width, top + height};
    RectDifference(*m_frameRects, CRect(m_area.left, m_area.top, m_area.right, m_area.bottom),
                   CRect(m_pictureRect.left, m_pictureRect.top, m_pictureRect.right, m_pictureRect.bottom));
    m_cursor = HCURSOR::Wait;
}

CWaitInterface::~CWaitInterface() = default;

void CWaitInterface::Draw(Surface* surface)
{
    const POINT corner{m_pictureRect.left, m_pictureRect.top};
    BlitMoniker(surface, m_picture.get(), &corner, nullptr);
    for (const CRect& r : *m_frameRects) {
        const RECT rect{r.left, r.top, r.right, r.bottom};
        FillSurface(surface, m_fillColour, &rect);
    }
    CInterface::Draw(surface);
}

int CWaitInterface::OnMouse(uint32_t, const POINT*) { return 1; }

int CWaitInterface::OnKey(uint32_t, uint32_t) { return 1; }
