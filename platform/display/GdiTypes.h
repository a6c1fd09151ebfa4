#pragma once
// The plain records and codes of the Windows display interfaces that the game's code is written
// against: rectangles, points, colours, palette entries, bitmap headers, result codes and flags.
// Header only and free of SDL, so that code without a display (tools, tests) can use them.
#include "platform/sys/Color.h"

#include <cstdint>

typedef int32_t HRESULT;

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Palette entry flags.
constexpr uint8_t PC_RESERVED = 0x01;
constexpr uint8_t PC_EXPLICIT = 0x02;
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// The 40-byte header of a device-independent bitmap, field for field as in a BMP file.
struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header and a colour table of 256 entries: 1064 bytes.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO) == 1064);

constexpr uint32_t BI_RGB = 0;

// Result codes of the display layer, with the values of the DirectDraw results they stand for.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT MakeResult(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT DDERR_UNSUPPORTED = MakeResult(0x80004001u);
constexpr HRESULT DDERR_GENERIC = MakeResult(0x80004005u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT DDERR_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPARAMS = MakeResult(0x80070057u);
constexpr HRESULT DDERR_EXCEPTION = MakeResult(0x88760037u);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MakeResult(0x8876005Fu);
constexpr HRESULT DDERR_INVALIDCAPS = MakeResult(0x88760064u);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeResult(0x88760082u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeResult(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = MakeResult(0x88760096u);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeResult(0x887600D4u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeResult(0x887600E1u);
constexpr HRESULT DDERR_SURFACEBUSY = MakeResult(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = MakeResult(0x887601C2u);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeResult(0x88760231u);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MakeResult(0x88760232u);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeResult(0x88760234u);
constexpr HRESULT DDERR_NOBLTHW = MakeResult(0x8876023Fu);
inline bool FAILED(HRESULT r) { return r < 0; }
inline bool SUCCEEDED(HRESULT r) { return r >= 0; }

// Surface lock flags.
constexpr uint32_t DDLOCK_WAIT = 0x00000001;
constexpr uint32_t DDLOCK_READONLY = 0x00000010;
constexpr uint32_t DDLOCK_WRITEONLY = 0x00000020;
// Fast blit flags.
constexpr uint32_t DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr uint32_t DDBLTFAST_WAIT = 0x00000010;
// Blit flags.
constexpr uint32_t DDBLT_COLORFILL = 0x00000400;
constexpr uint32_t DDBLT_KEYSRC = 0x00008000;
constexpr uint32_t DDBLT_WAIT = 0x01000000;

// Text drawing flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_EXTERNALLEADING = 0x0200;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_NOPREFIX = 0x0800;
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t ETO_OPAQUE = 0x0002;
constexpr int OPAQUE = 2;
constexpr int TRANSPARENT = 1;

// Font weights.
constexpr int32_t FW_DONTCARE = 0;
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;

// The font request of the game: height in pixels (negative: the character height; positive: the
// cell height including the internal leading; 0: a default), weight, italic and face name.
struct LOGFONT {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
constexpr uint8_t DEFAULT_CHARSET = 1;
