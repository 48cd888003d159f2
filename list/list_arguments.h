#pragma once
// The command line of `korvel-list [options] FILE.lvt...`.
#include <span>
#include <string>
#include <vector>

namespace korvel::list {

// Exit statuses; with several, the highest wins.
inline constexpr int kExitListed = 0;      // every file listed, each complete
inline constexpr int kExitIncomplete = 1;  // a file is incomplete or claims more than it holds
inline constexpr int kExitUsage = 2;       // the command line cannot be used
inline constexpr int kExitUnlistable = 3;  // a file cannot be read, is no LVT image or is cut in its header

struct ListArguments {
    bool Help = false;
    bool Version = false;
    bool Hex = false;
    bool Json = false;
    std::vector<std::string> Files;
    std::string Error;  // why the command line cannot be used (UTF-8); empty when it can
};

ListArguments ParseListArguments(std::span<const char* const> args);

std::string ListHelpText(const std::string& program);

}  // namespace korvel::list
