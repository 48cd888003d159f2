/*
 * Matches key events to the marked letter of a caption by comparing upper-case code page 866
 * bytes; 0 stands for no hot letter and matches nothing.
 */
#include "hot_key.h"

namespace twin {

char UpperCp866(char ch) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 'a' + 'A');
    if (b >= 0xA0 && b <= 0xAF) return static_cast<char>(b - 0x20);  // а..п
    // The small Cyrillic letters lie in two separate runs, hence a second offset: 0xE0 becomes
    // 0x90.
    if (b >= 0xE0 && b <= 0xEF) return static_cast<char>(b - 0x50);  // р..я
    if (b == 0xF1) return static_cast<char>(0xF0);                    // ё
    return ch;
}

char HotLetter(std::string_view caption) {
    const std::size_t tilde = caption.find('~');
    if (tilde == std::string_view::npos || tilde + 1 >= caption.size() || caption[tilde + 1] == '~')
        return 0;
    return UpperCp866(caption[tilde + 1]);
}

bool IsHotKey(const Event& event, char hot, bool plainAllowed) {
    if (event.what != evKeyDown || hot == 0) return false;
    if (LetterOfAltKey(event.keyCode()) != 0 && UpperCp866(LetterOfAltKey(event.keyCode())) == hot)
        return true;
    const char ch = static_cast<char>(event.charCode());
    // Without the unsigned cast, Cyrillic bytes could be negative as char and fail the
    // control-character test.
    return plainAllowed && static_cast<unsigned char>(ch) >= 0x20 && UpperCp866(ch) == hot;
}

}  // namespace twin
