/*
 * Tells file names from options and words the complaint about an unusable list of names.
 */
#include "console/command_line.h"

#include <algorithm>

namespace korvel::console {

// An empty argument counts as a name, so NamesError can report it instead of it passing for an
// option.
bool IsOperand(std::string_view arg, bool options_done) {
    return options_done || arg.size() < 2 || arg[0] != '-';
}

std::string NamesError(const std::vector<std::string>& names, std::string_view none_given,
                       std::string_view empty_name) {
    if (names.empty()) return std::string(none_given);
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.empty(); }))
        return std::string(empty_name);
    return {};
}

}  // namespace korvel::console
