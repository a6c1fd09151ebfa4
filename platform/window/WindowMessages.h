#pragma once
// The window messages, virtual-key codes and mouse flags that the game's window handles, with
// the numbers Windows gives them.
#include <cstdint>

constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
// One typed character; its wParam is the character's Unicode code point.
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;

constexpr uint32_t SC_KEYMENU = 0xF100;

constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;

constexpr uint32_t VK_BACK = 8;
constexpr uint32_t VK_TAB = 9;
constexpr uint32_t VK_RETURN = 13;
constexpr uint32_t VK_SHIFT = 16;
constexpr uint32_t VK_CONTROL = 17;
constexpr uint32_t VK_MENU = 18;
constexpr uint32_t VK_ESCAPE = 27;
constexpr uint32_t VK_SPACE = 32;
constexpr uint32_t VK_PRIOR = 33;
constexpr uint32_t VK_NEXT = 34;
constexpr uint32_t VK_END = 35;
constexpr uint32_t VK_HOME = 36;
constexpr uint32_t VK_LEFT = 37;
constexpr uint32_t VK_UP = 38;
constexpr uint32_t VK_RIGHT = 39;
constexpr uint32_t VK_DOWN = 40;
constexpr uint32_t VK_INSERT = 45;
constexpr uint32_t VK_DELETE = 46;
constexpr uint32_t VK_ADD = 107;
constexpr uint32_t VK_SUBTRACT = 109;
constexpr uint32_t VK_F1 = 112;
constexpr uint32_t VK_F10 = 121;
constexpr uint32_t VK_F12 = 123;

// Bit 29 of a key message's data: the Alt key was held down.
constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29;
// Bit 30: the key was already down (auto-repeat).
constexpr uint32_t KF_REPEAT_BIT = 1u << 30;

// The mouse position of a mouse message's data.
constexpr int32_t MakeMouseData(int x, int y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}
constexpr int GetMouseX(int32_t data) { return static_cast<int16_t>(static_cast<uint32_t>(data) & 0xFFFF); }
constexpr int GetMouseY(int32_t data) { return static_cast<int16_t>(static_cast<uint32_t>(data) >> 16); }

struct WindowMsg {
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;
    // The timer's owner of a WM_TIMER message.
    const void* timerOwner = nullptr;
};
