#pragma once
// The converter's command line: `[--inverse] SOURCE.WAV TARGET.LVT`, or `--help`, or
// `--version`.
#include <span>
#include <string>

namespace korvel::convert {

struct Arguments {
    bool Help = false;
    bool Version = false;
    bool Inverse = false;
    // The names exactly as given: the bytes the file system knows them by.
    std::string Source;
    std::string Target;
    // Why the command line cannot be used (UTF-8); empty when it can.
    std::string Error;
};

// Parses the arguments after the program name. Options may stand anywhere before "--", after
// which every argument is a name (so a file called "-x.wav" can be given). --help, and after it
// --version, win over every other argument and over any fault of the command line.
Arguments ParseArguments(std::span<const char* const> args);

// The text of --help (UTF-8), with the program name as invoked.
std::string HelpText(const std::string& program);

// The line of --version: the program's name and the project's version number.
std::string VersionText();

}  // namespace korvel::convert
