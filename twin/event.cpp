/*
 * Translates between Latin letters and Alt key codes through one table of scan codes, indexed by
 * letter in one direction and searched in the other.
 */
#include "event.h"

namespace twin {
namespace {

// The PC keyboard's scan codes of the letters A..Z.
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

}  // namespace

std::uint8_t ScanCodeOfLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') return kLetterScan[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return kLetterScan[letter - 'A'];
    return 0;
}

std::uint16_t AltKey(char letter) {
    return static_cast<std::uint16_t>(ScanCodeOfLetter(letter) << 8);
}

char LetterOfAltKey(std::uint16_t keyCode) {
    // An Alt-letter code has character 0, so kbCtrlC (0x2E03) is turned away here while kbAltX
    // (0x2D00) goes on and gives 'X'.
    if ((keyCode & 0xFF) != 0 || keyCode == 0) return 0;
    const auto scan = static_cast<std::uint8_t>(keyCode >> 8);
    for (int i = 0; i < 26; ++i)
        if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
    return 0;
}

}  // namespace twin
