#pragma once
// JSON text for the batch programs' reports: a string as a JSON string literal.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::console {

// Bytes that should be UTF-8 between double quotes: '"' and '\' escaped, control characters
// (C0, DEL, C1) as \uXXXX, each byte outside well-formed UTF-8 as \uFFFD, so the literal is
// valid JSON whatever the bytes are and holds nothing a terminal would act on.
std::string JsonString(std::string_view bytes);

// A JSON array of such strings: ["a", "b"].
std::string JsonStringArray(const std::vector<std::string>& texts);

}  // namespace korvel::console
