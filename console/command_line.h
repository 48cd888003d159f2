#pragma once
// What the command lines of korvel-extract and korvel-list share: which arguments name files,
// and what is wrong with the names given. Messages are Russian UTF-8, as the programs print.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::console {

// An argument names a file, not an option: everything after "--", "-" alone (standard input)
// and whatever does not begin with '-'.
bool IsOperand(std::string_view arg, bool options_done);

// Why `names` cannot be used: `none_given` when there is none, `empty_name` when one is
// empty; empty when they can.
std::string NamesError(const std::vector<std::string>& names, std::string_view none_given,
                       std::string_view empty_name);

}  // namespace korvel::console
