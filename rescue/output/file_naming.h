#pragma once
// The names korvel-extract gives what it writes: NN-NAME.lvt for a tape file, a subfolder per
// recording when there are several.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// The tape name up to its first zero byte, every byte outside A-Z a-z 0-9 _ - turned into
// '_'; "NONAME" when that leaves nothing.
std::string SafeTapeName(const std::uint8_t (&name)[6]);

// "NN-NAME.lvt", NN the index counted from 1, at least two digits.
std::string LvtFileName(std::size_t index, const TapeFile& file);

// The subfolder of each recording: its file name without directory and extension, with a
// "-2", "-3"... appended where two recordings would share one.
std::vector<std::string> RecordingFolders(std::span<const std::string> recordings);

}  // namespace korvel::rescue
