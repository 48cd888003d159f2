#pragma once
// JSON text for the batch programs' reports: a string as a JSON string literal.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::console {

// `utf8` between double quotes, with '"' and '\' escaped and every byte below 20h as \uXXXX,
// so the literal is valid JSON whatever the text holds.
std::string JsonString(std::string_view utf8);

// A JSON array of such strings: ["a", "b"].
std::string JsonStringArray(const std::vector<std::string>& texts);

}  // namespace korvel::console
