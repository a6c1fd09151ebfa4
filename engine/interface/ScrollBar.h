#pragma once
// A small picture bar showing which part of a range is in view: the part before the first
// shown element and the part after the last are drawn with pictures of their own over the
// track, the part in view with the background.
#include "engine/interface/Interface.h"

#include <memory>

class CBufferSurfMoniker;
class CSurfMoniker;

class CBmpScrollBarInterf : public CInterface {
public:
    // The track is in the bar's own pixels and is not copied: it must outlive the bar.
    CBmpScrollBarInterf(CInterface* parent, const RECT* area, const RECT* track, CSurfMoniker* background,
                        CSurfMoniker* firstPart, CSurfMoniker* lastPart);
    ~CBmpScrollBarInterf() override;

    // first = -1 means total; last = -1 means first. A total below 1 changes nothing.
    void SetRange(int32_t total, int32_t first = -1, int32_t last = -1);
    void Draw(Surface* surface) override;

private:
    const RECT* m_track;
    std::unique_ptr<CBufferSurfMoniker> m_buffer;
    std::unique_ptr<CSurfMoniker> m_background;
    std::unique_ptr<CSurfMoniker> m_firstPart;
    std::unique_ptr<CSurfMoniker> m_lastPart;
};
