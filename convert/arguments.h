#pragma once
// The converter's command line: `[--inverse] SOURCE.WAV TARGET.LVT`, or `--help`.
#include <span>
#include <string>

namespace korvel::convert {

struct Arguments {
    bool Help = false;
    bool Inverse = false;
    // The names exactly as given: the bytes the file system knows them by.
    std::string Source;
    std::string Target;
    // Why the command line cannot be used (UTF-8); empty when it can.
    std::string Error;
};

// Parses the arguments after the program name. Options may stand anywhere before "--", after
// which every argument is a name (so a file called "-x.wav" can be given).
Arguments ParseArguments(std::span<const char* const> args);

// The text of --help (UTF-8), with the program name as invoked.
std::string HelpText(const std::string& program);

}  // namespace korvel::convert
