#pragma once
// A surface that holds one frame of a Smacker file, drawn again from the file after a loss.
#include "engine/gfx/SurfMoniker.h"

#include <array>
#include <cstdint>
#include <string>

class CSmackAnim;

class CSmackSurfMoniker : public CSurfMoniker {
public:
    // Draws the frame of folder + file name, colours mapped onto the palette, into a new
    // surface of the size. With an open animation that one is used (and left open); without,
    // the file is opened for the drawing and closed again. Throws
    // "CSmackSurfMoniker ctor: surface error" or "CSmackSurfMoniker ctor: decompression error"
    // (or the player's text when the file cannot be opened).
    CSmackSurfMoniker(Display* display, const std::string& fileName, const std::string& folder,
                      const PALETTEENTRY* palette, int32_t frame, const SIZE& size, CSmackAnim* anim = nullptr);
    CSmackSurfMoniker(const CSmackSurfMoniker& other) = default;
    ~CSmackSurfMoniker() override = default;
    CSurfMoniker* Clone() const override { return new CSmackSurfMoniker(*this); }
    HRESULT Restore() override;

    int32_t GetFrame() const { return m_frame; }

private:
    bool DrawFrameInto(CSmackAnim& anim);

    std::string m_fileName;
    std::string m_folder;
    std::array<PALETTEENTRY, 256> m_palette{};
    bool m_hasPalette = false;
    // A refill after a loss failed: the pixels are not the frame's, so the surface is not
    // handed out until a later refill works.
    bool m_refillPending = false;
    int32_t m_frame;
    SIZE m_size;
};
