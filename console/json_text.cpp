/*
 * Builds JSON string literals by walking the bytes one decoded character at a time, and arrays by
 * joining such literals.
 */
#include "console/json_text.h"

#include <cstdio>

#include "console/utf8_character.h"

namespace korvel::console {

std::string JsonString(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = DecodeUtf8(bytes, at, point);
        // Zero means no well-formed character starts here. Moving on by one byte tries again at
        // the next, so two stray bytes give two replacements.
        if (length == 0) {
            out += "\\uFFFD";
            ++at;
            continue;
        }
        if (point == '"' || point == '\\') {
            out += '\\';
            out += static_cast<char>(point);
        } else if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
            // Points here are at most 0x9F, so four digits suffice and the six characters fit with
            // their terminator.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(point));
            out += escape;
        } else {
            out.append(bytes.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

std::string JsonStringArray(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? "" : ", ") + JsonString(texts[i]);
    return out + "]";
}

}  // namespace korvel::console
