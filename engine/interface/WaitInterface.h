#pragma once
// A screen that shows a centred picture on a filled display and takes all input while the
// program works.
#include "engine/interface/Interface.h"
#include "model/lists/RectList.h"

#include <memory>

class CSurfMoniker;

class CWaitInterface : public CTopInterface {
public:
    CWaitInterface(CSurfMoniker* picture, uint8_t fillColour);
    ~CWaitInterface() override;

    void Draw(Surface* surface) override;
    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;

    const RECT& GetPictureRect() const { return m_pictureRect; }
    const CRectList& GetFrameRects() const { return *m_frameRects; }

private:
    std::unique_ptr<CSurfMoniker> m_picture;
    RECT m_pictureRect;
    uint8_t m_fillColour;
    std::unique_ptr<CRectList> m_frameRects;
};
