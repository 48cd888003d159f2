#include "input_decoder.h"

#include <cstdint>

#include "common/cp866.h"

namespace twin::terminal {
namespace {

constexpr std::size_t kMaxSequence = 32;  // longer "sequences" are noise

// Scan codes of the US keyboard for ASCII 0x20..0x7E (shifted and unshifted share a key).
constexpr std::uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ' '..'/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                                      // '0'..'9'
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                                        // ':'..'@'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // 'A'..'M'
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // 'N'..'Z'
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // '['..'`'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // 'a'..'m'
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // 'n'..'z'
    0x1A, 0x2B, 0x1B, 0x29,                                                                          // '{'..'~'
};

std::uint16_t Key(std::uint8_t scan, std::uint8_t ch) { return static_cast<std::uint16_t>(scan << 8 | ch); }

void PushKey(std::deque<Event>& out, std::uint16_t code) {
    // A word below 0x20 would read as a command number; nothing here makes one, and this
    // keeps it so.
    if (code >= 0x20) out.push_back(Event::Key(code));
}

// A control byte 0x00..0x1F or 0x7F (not Esc) as the key a PC reports for it.
std::uint16_t ControlKey(unsigned char c) {
    switch (c) {
        case 0x0D: return kbEnter;
        case 0x09: return kbTab;
        case 0x08:
        case 0x7F: return kbBack;
        case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2)
        case 0x1C: return Key(0x2B, 0x1C);
        case 0x1D: return Key(0x1B, 0x1D);
        case 0x1E: return Key(0x07, 0x1E);
        case 0x1F: return Key(0x0C, 0x1F);
        default: break;
    }
    if (c >= 0x01 && c <= 0x1A) return Key(ScanCodeOfLetter(static_cast<char>('A' + c - 1)), c);
    return 0;
}

// Alt plus a printable ASCII character, as a PC reports it: the key's scan code and character
// 0 (letters, punctuation), or the codes of their own for the digits, '-' and '='. A shifted
// symbol is its key's Alt code.
std::uint16_t AltOf(unsigned char c) {
    static constexpr char kShifted[] = "!1@2#3$4%5^6&7*8(9)0_-+={[}]:;\"'<,>.?/|\\~`";
    for (std::size_t k = 0; k + 1 < sizeof kShifted; k += 2)
        if (c == static_cast<unsigned char>(kShifted[k])) c = static_cast<unsigned char>(kShifted[k + 1]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return AltKey(static_cast<char>(c));
    if (c >= '1' && c <= '9') return static_cast<std::uint16_t>((0x78 + (c - '1')) << 8);
    if (c == '0') return 0x8100;
    if (c == '-') return 0x8200;
    if (c == '=') return 0x8300;
    if (c >= 0x20 && c < 0x7F) return Key(kAsciiScan[c - 0x20], 0);
    return 0;
}

// Alt plus a control key the terminal sends as a control byte.
std::uint16_t AltOfControl(unsigned char c) {
    switch (c) {
        case 0x0D: return 0x1C00;  // Alt-Enter
        case 0x09: return 0xA500;  // Alt-Tab
        case 0x08:
        case 0x7F: return 0x0E00;  // Alt-Backspace
        default: return 0;
    }
}

// Alt plus a letter typed in a Cyrillic layout: the PC reports the key, not the letter, so
// Alt-Ч is Alt-X. The keys of the usual Russian and Ukrainian layouts, by their US letter.
std::uint16_t AltOfCyrillic(char32_t cp) {
    static constexpr char kRussian[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";  // а..я
    if (cp >= 0x0410 && cp <= 0x042F) cp += 0x20;  // upper case
    if (cp >= 0x0430 && cp <= 0x044F) return AltOf(static_cast<unsigned char>(kRussian[cp - 0x0430]));
    switch (cp) {
        case 0x0401: case 0x0451: return AltOf('`');  // Ё ё
        case 0x0406: case 0x0456: return AltOf('s');  // І і
        case 0x0407: case 0x0457: return AltOf(']');  // Ї ї
        case 0x0404: case 0x0454: return AltOf('\'');  // Є є
        case 0x0490: case 0x0491: return AltOf('`');  // Ґ ґ
        default: return 0;
    }
}

// xterm's modifier parameter: 2 shift, 3 alt, 5 ctrl (and sums).
enum Mod { kPlain, kShift, kAlt, kCtrl };
Mod ModOf(int param) {
    if (param < 2) return kPlain;
    const int m = param - 1;
    if (m & 4) return kCtrl;
    if (m & 2) return kAlt;
    if (m & 1) return kShift;
    return kPlain;
}

// F1..F12 as a PC reports them, plain and with a modifier.
std::uint16_t FunctionKey(int n, Mod mod) {
    if (n < 1 || n > 12) return 0;
    if (n <= 10) {
        const int i = n - 1;
        switch (mod) {
            case kShift: return static_cast<std::uint16_t>((0x54 + i) << 8);
            case kCtrl: return static_cast<std::uint16_t>((0x5E + i) << 8);
            case kAlt: return static_cast<std::uint16_t>((0x68 + i) << 8);
            default: return static_cast<std::uint16_t>((0x3B + i) << 8);
        }
    }
    const int i = n - 11;
    switch (mod) {
        case kShift: return static_cast<std::uint16_t>((0x87 + i) << 8);
        case kCtrl: return static_cast<std::uint16_t>((0x89 + i) << 8);
        case kAlt: return static_cast<std::uint16_t>((0x8B + i) << 8);
        default: return static_cast<std::uint16_t>((0x85 + i) << 8);
    }
}

// Cursor and editing keys by their plain code; Ctrl gives the PC's Ctrl variants.
std::uint16_t EditKey(std::uint16_t plain, Mod mod) {
    if (mod != kCtrl) return plain;
    switch (plain) {
        case kbLeft: return 0x7300;
        case kbRight: return 0x7400;
        case kbHome: return 0x7700;
        case kbEnd: return 0x7500;
        case kbPgUp: return 0x8400;
        case kbPgDn: return 0x7600;
        case kbUp: return 0x8D00;
        case kbDown: return 0x9100;
        case kbIns: return 0x9200;
        case kbDel: return 0x9300;
        default: return plain;
    }
}

std::uint16_t LetterFinal(char f, Mod mod) {
    switch (f) {
        case 'A': return EditKey(kbUp, mod);
        case 'B': return EditKey(kbDown, mod);
        case 'C': return EditKey(kbRight, mod);
        case 'D': return EditKey(kbLeft, mod);
        case 'H': return EditKey(kbHome, mod);
        case 'F': return EditKey(kbEnd, mod);
        case 'P': return FunctionKey(1, mod);
        case 'Q': return FunctionKey(2, mod);
        case 'R': return FunctionKey(3, mod);
        case 'S': return FunctionKey(4, mod);
        case 'Z': return kbShiftTab;
        default: return 0;
    }
}

std::uint16_t TildeKey(int n, Mod mod) {
    switch (n) {
        case 1: case 7: return EditKey(kbHome, mod);
        case 2: return EditKey(kbIns, mod);
        case 3: return EditKey(kbDel, mod);
        case 4: case 8: return EditKey(kbEnd, mod);
        case 5: return EditKey(kbPgUp, mod);
        case 6: return EditKey(kbPgDn, mod);
        case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10, mod);
        case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11, mod);
        case 23: case 24: return FunctionKey(n - 12, mod);
        default: return 0;
    }
}

// One SGR mouse report; wheel and unknown buttons give nothing.
void PushMouse(std::deque<Event>& out, int b, int x, int y, bool release) {
    if (x < 1 || y < 1 || (b & 64)) return;
    static constexpr std::uint8_t kButton[4] = {mbLeftButton, mbMiddleButton, mbRightButton, 0};
    const std::uint8_t button = kButton[b & 3];
    const Point where{x - 1, y - 1};
    if (release) out.push_back(Event::Mouse(evMouseUp, where, 0));
    else if (b & 32) out.push_back(Event::Mouse(evMouseMove, where, button));
    else if (button) out.push_back(Event::Mouse(evMouseDown, where, button));
}

enum class Parse { kDone, kIncomplete, kInvalid };

// A CSI sequence at s (s[0] = ESC, s[1] = '['); sets `used`.
Parse ParseCsi(std::string_view s, std::size_t& used, std::deque<Event>& out) {
    std::size_t i = 2;
    if (i < s.size() && s[i] == '[') {
        // The Linux console's F1..F5: ESC [ [ A..E.
        if (i + 1 >= s.size()) return Parse::kIncomplete;
        const char f = s[i + 1];
        used = i + 2;
        if (f >= 'A' && f <= 'E') PushKey(out, FunctionKey(f - 'A' + 1, kPlain));
        return Parse::kDone;
    }
    if (i < s.size() && s[i] == 'M') {
        // The old X10 mouse report, from terminals without SGR reporting: three bytes follow,
        // each offset by 32; button 3 means a release.
        if (s.size() < 6) return Parse::kIncomplete;
        const int b = static_cast<unsigned char>(s[3]) - 32;
        const int x = static_cast<unsigned char>(s[4]) - 32;
        const int y = static_cast<unsigned char>(s[5]) - 32;
        used = 6;
        if (b >= 0) PushMouse(out, b, x, y, (b & 3) == 3 && !(b & 32));
        return Parse::kDone;
    }
    char prefix = 0;
    if (i < s.size() && (s[i] == '<' || s[i] == '?' || s[i] == '>' || s[i] == '=')) prefix = s[i++];
    int params[8] = {};
    int count = 0;
    bool digits = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (count < 8 && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
            digits = true;
        } else if (c == ';' || c == ':') {
            if (count < 8) ++count;
            digits = false;
        } else if (c >= 0x20 && c <= 0x2F) {
            // intermediate bytes: allowed, ignored
        } else if (c >= 0x40 && c <= 0x7E) {
            if (digits || count > 0) ++count;
            used = i + 1;
            if (prefix == '<') {
                if ((c == 'M' || c == 'm') && count >= 3) PushMouse(out, params[0], params[1], params[2], c == 'm');
                return Parse::kDone;
            }
            if (prefix) return Parse::kDone;
            const Mod mod = ModOf(count >= 2 ? params[1] : 0);
            if (c == '~') PushKey(out, TildeKey(params[0], mod));
            else PushKey(out, LetterFinal(c, mod));
            return Parse::kDone;
        } else {
            return Parse::kInvalid;
        }
        if (i >= kMaxSequence) return Parse::kInvalid;
    }
    return Parse::kIncomplete;
}

// The length of the UTF-8 sequence that lead byte c starts, 0 for a byte that starts none.
int Utf8Length(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The character of a whole UTF-8 sequence of `len` bytes at the start of `s`; false when it
// is cut short or malformed.
bool DecodeUtf8(std::string_view s, int len, char32_t& cp) {
    if (len <= 0 || s.size() < static_cast<std::size_t>(len)) return false;
    const auto lead = static_cast<unsigned char>(s[0]);
    cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    return true;
}

}  // namespace

std::uint16_t KeyOfChar(unsigned char ch) {
    if (ch >= 0x20 && ch <= 0x7E) return Key(kAsciiScan[ch - 0x20], ch);
    return ch;
}

std::size_t DecodeInput(std::string_view s, bool final, std::deque<Event>& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::string_view rest = s.substr(i);
        if (c == 0x1B) {
            if (rest.size() == 1) {
                if (!final) return i;
                PushKey(out, kbEsc);
                ++i;
                continue;
            }
            const auto c1 = static_cast<unsigned char>(rest[1]);
            if (c1 == '[' || c1 == 'O') {
                std::size_t used = 0;
                Parse p = Parse::kInvalid;
                if (c1 == '[') {
                    p = ParseCsi(rest, used, out);
                } else if (rest.size() < 3) {
                    p = Parse::kIncomplete;
                } else {
                    // SS3: F1..F4, arrows, Home, End and the keypad's Enter.
                    used = 3;
                    p = Parse::kDone;
                    if (rest[2] == 'M') PushKey(out, kbEnter);
                    else PushKey(out, LetterFinal(rest[2], kPlain));
                }
                if (p == Parse::kDone) {
                    i += used;
                    continue;
                }
                if (p == Parse::kIncomplete && !final) return i;
                // A broken sequence: the Esc was a key of its own, the rest is typed text.
                PushKey(out, kbEsc);
                ++i;
                continue;
            }
            if (c1 == 0x1B) {
                PushKey(out, kbEsc);
                ++i;
                continue;
            }
            // Alt plus a key. A lone Esc must not come of it: in a dialog it cancels.
            const std::uint16_t alt = c1 < 0x80 ? (c1 >= 0x20 && c1 < 0x7F ? AltOf(c1) : AltOfControl(c1)) : 0;
            if (alt) {
                PushKey(out, alt);
                i += 2;
                continue;
            }
            if (c1 >= 0x80) {
                const int len = Utf8Length(c1);
                const std::string_view ch = rest.substr(1);
                if (len > 0 && ch.size() < static_cast<std::size_t>(len) && !final) return i;
                char32_t cp = 0;
                if (len > 0 && DecodeUtf8(ch, len, cp)) {
                    // An Alt letter of another layout; one the PC has no code for is dropped.
                    PushKey(out, AltOfCyrillic(cp));
                    i += 1 + static_cast<std::size_t>(len);
                    continue;
                }
            }
            PushKey(out, kbEsc);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            PushKey(out, ControlKey(c));
            ++i;
            continue;
        }
        if (c < 0x7F) {
            PushKey(out, KeyOfChar(c));
            ++i;
            continue;
        }
        const int len = Utf8Length(c);
        if (len == 0) {
            ++i;  // a stray continuation byte or an invalid lead
            continue;
        }
        if (rest.size() < static_cast<std::size_t>(len)) {
            bool prefixOk = true;
            for (std::size_t k = 1; k < rest.size(); ++k)
                if ((static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) prefixOk = false;
            if (prefixOk && !final) return i;
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (!DecodeUtf8(rest, len, cp)) {
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        unsigned char byte = 0;
        // The code page's glyphs for bytes below 0x20 are not typed text: they would read as
        // control characters.
        if (cp >= 0x80 && cp866::FromUnicode(cp, byte) && byte >= 0x20 && byte != 0x7F) PushKey(out, KeyOfChar(byte));
    }
    return i;
}

}  // namespace twin::terminal
