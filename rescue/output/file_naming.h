#pragma once
// The names korvel-extract gives what it writes: NN-NAME.lvt for a tape file, and a subfolder
// per recording. No name it makes is hidden, looks like an option, starts with '~' or holds a
// control character, a byte outside well-formed UTF-8 or a path separator.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// The tape name up to its first zero byte, every byte outside A-Z a-z 0-9 _ - turned into
// '_'; "NONAME" when that leaves nothing.
std::string SafeTapeName(const std::uint8_t (&name)[6]);

// "NN-NAME.lvt", NN the index counted from 1, at least two digits.
std::string LvtFileName(std::size_t index, const TapeFile& file);

// A recording's file name without its extension as a folder name: A-Z a-z 0-9 '_' '-' '.'
// and the letters of other scripts (from U+00C0, no invisible format character) are kept; every other character, each byte that is not part of a
// well-formed character, and a leading '.', '-' or '~' become '_'. "recording" when nothing
// is left.
std::string SafeFolderName(std::string_view stem);

// The subfolder of each recording: SafeFolderName of its file name without directory and
// extension ("stdin" for "-", standard input), with a "-2", "-3"... appended where two
// recordings would share one.
std::vector<std::string> RecordingFolders(std::span<const std::string> recordings);

}  // namespace korvel::rescue
