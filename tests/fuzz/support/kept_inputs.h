#pragma once
// The inputs a fuzz target keeps in the source tree: its seeds and every input it ever broke a
// rule with, one file each under fuzz/<folder>.
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace korvel::fuzz {

// Every regular file in the named folders of fuzz/ (dot files left out), in a stable order. A
// folder that does not exist adds nothing.
std::vector<std::filesystem::path> KeptInputs(std::initializer_list<std::string_view> folders);

}  // namespace korvel::fuzz
