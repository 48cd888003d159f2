#pragma once
// Length-prefixed texts of at most 255 characters in code page 866: the form every text of
// the tape conversion takes, one byte a character.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvel {

struct PText {
    std::uint8_t Length = 0;
    char Chars[255] = {};

    std::string_view view() const { return {Chars, Length}; }

    // Takes at most 255 bytes of the given text; a longer text is cut there.
    void assign(std::string_view s) {
        Length = static_cast<std::uint8_t>(s.size() > 255 ? 255 : s.size());
        std::memcpy(Chars, s.data(), Length);
    }
};
static_assert(sizeof(PText) == 256, "a text is a length byte and 255 characters");

// Code-page-866 literals of the program's own Russian texts are written in UTF-8 in the
// sources and converted once, at start-up, by Cp866(); see cp866.h.

}  // namespace korvel
