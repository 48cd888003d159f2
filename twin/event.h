#pragma once
// The event record, its kinds, the standard commands and the PC key codes.
#include <cstdint>

#include "geometry.h"

namespace twin {

// Event kinds.
enum : std::uint16_t {
    evNothing = 0x0000,
    evMouseDown = 0x0001,
    evMouseUp = 0x0002,
    evMouseMove = 0x0004,
    evMouseAuto = 0x0008,
    evMouse = 0x000F,
    evKeyDown = 0x0010,
    evKeyboard = 0x0010,
    evCommand = 0x0100,
    evBroadcast = 0x0200,
    evMessage = 0xFF00,
};

// Standard commands.
enum : std::uint16_t {
    cmValid = 0,
    cmQuit = 1,
    cmError = 2,
    cmMenu = 3,
    cmClose = 4,
    cmZoom = 5,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmHelp = 9,
    cmOK = 10,
    cmCancel = 11,
    cmYes = 12,
    cmNo = 13,
    cmDefault = 14,
    // Broadcasts of our own, above 50 and below 100.
    cmReceivedFocus = 51,
    cmReleasedFocus = 52,
    cmScreenResized = 53,
    cmGrabDefault = 61,
    cmReleaseDefault = 62,
    // Commands of the standard dialogs, 800 to 899.
    cmFileOpen = 800,
    cmFileReplace = 801,
    cmFileClear = 802,
    cmFileInit = 803,
    cmFileFocused = 804,
    cmFileDoubleClicked = 805,
};

// Mouse buttons.
enum : std::uint8_t { mbLeftButton = 0x01, mbRightButton = 0x02, mbMiddleButton = 0x04 };

// Key codes: scan code in the high byte, character in the low byte, as on a PC.
enum : std::uint16_t {
    kbNoKey = 0x0000,
    kbEsc = 0x011B,
    kbBack = 0x0E08,
    kbTab = 0x0F09,
    kbShiftTab = 0x0F00,
    kbEnter = 0x1C0D,
    kbSpace = 0x3920,
    kbF1 = 0x3B00, kbF2 = 0x3C00, kbF3 = 0x3D00, kbF4 = 0x3E00, kbF5 = 0x3F00,
    kbF6 = 0x4000, kbF7 = 0x4100, kbF8 = 0x4200, kbF9 = 0x4300, kbF10 = 0x4400,
    kbF11 = 0x8500, kbF12 = 0x8600,
    kbHome = 0x4700,
    kbUp = 0x4800,
    kbPgUp = 0x4900,
    kbLeft = 0x4B00,
    kbRight = 0x4D00,
    kbEnd = 0x4F00,
    kbDown = 0x5000,
    kbPgDn = 0x5100,
    kbIns = 0x5200,
    kbDel = 0x5300,
    kbAltX = 0x2D00,
    kbCtrlC = 0x2E03,
    kbCtrlK = 0x250B,
};

// The scan code of a Latin letter ('A'..'Z' or 'a'..'z'); 0 for anything else.
std::uint8_t ScanCodeOfLetter(char letter);
// Alt plus a letter: the letter's scan code and character 0.
std::uint16_t AltKey(char letter);
// The Latin letter of an Alt-letter key code, or 0.
char LetterOfAltKey(std::uint16_t keyCode);

struct MouseState {
    Point where;               // in screen cells
    std::uint8_t buttons = 0;  // mb* bits held
    bool doubleClick = false;  // a press that completes a double click
};

struct Event {
    std::uint16_t what = evNothing;
    // The command of command and broadcast events, the key code of key events. Clearing an
    // event leaves it as it was.
    std::uint16_t code = 0;
    void* info = nullptr;
    MouseState mouse;

    std::uint16_t command() const { return code; }
    std::uint16_t keyCode() const { return code; }
    std::uint8_t charCode() const { return static_cast<std::uint8_t>(code & 0xFF); }
    std::uint8_t scanCode() const { return static_cast<std::uint8_t>(code >> 8); }

    static Event Command(std::uint16_t command, void* info = nullptr) {
        Event e; e.what = evCommand; e.code = command; e.info = info; return e;
    }
    static Event Broadcast(std::uint16_t command, void* info = nullptr) {
        Event e; e.what = evBroadcast; e.code = command; e.info = info; return e;
    }
    static Event Key(std::uint16_t keyCode) {
        Event e; e.what = evKeyDown; e.code = keyCode; return e;
    }
    static Event Mouse(std::uint16_t kind, Point where, std::uint8_t buttons = mbLeftButton, bool dbl = false) {
        Event e; e.what = kind; e.mouse = {where, buttons, dbl}; return e;
    }
};

}  // namespace twin
