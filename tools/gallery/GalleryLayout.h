#pragma once
// Where the gallery puts its widgets and the colours it paints them in, so that a look at the
// dump (by a person or a test) knows what to find where.
#include "platform/display/GdiTypes.h"

#include <cstdint>

namespace gallery {

// Palette entries the gallery sets; the rest is a grey ramp (0 black, 255 white).
enum Colour : uint8_t {
    kBackground = 16,
    kButtonNormal = 17,
    kButtonHovered = 18,
    kButtonPressed = 19,
    kButtonDisabled = 20,
    kCheckedNormal = 21,
    kCheckedHovered = 22,
    kRow = 23,
    kRowSelected = 24,
    kScrollBack = 25,
    kScrollFirst = 26,
    kScrollLast = 27,
    kBoxFill = 28,
    kEditBack = 29,
    kTextBack = 30,
    kBorder = 31,
    kAreaBack = 32,
    kWhite = 255,
};

constexpr SIZE kButtonSize{100, 30};
// The four picture buttons, in the states normal, hovered, pressed, disabled.
constexpr POINT kStateButtons[4] = {{20, 40}, {130, 40}, {240, 40}, {350, 40}};
constexpr POINT kToggle{470, 40};
// The radio group: three buttons, the second selected.
constexpr POINT kRadio[3] = {{20, 90}, {130, 90}, {240, 90}};
constexpr int32_t kRadioSelected = 1;

constexpr POINT kList{20, 140};
constexpr SIZE kListElement{200, 20};
constexpr int32_t kListVisible = 4;
constexpr int32_t kListCount = 8;
constexpr int32_t kListSelected = 2;
constexpr SIZE kListButton{24, 16};

constexpr RECT kScrollBar{240, 140, 440, 156};
constexpr RECT kScrollTrack{4, 2, 196, 14};

constexpr RECT kEdit{240, 180, 440, 204};
constexpr RECT kMsgArea{20, 250, 440, 270};
constexpr RECT kTextBox{20, 290, 300, 400};

constexpr RECT kMsgBox{330, 280, 620, 460};
constexpr RECT kMsgBoxText{10, 10, 280, 110};
constexpr RECT kMsgBoxButton{425, 410, 525, 440};

}  // namespace gallery
