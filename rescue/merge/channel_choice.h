#pragma once
// Which channel of a recording to keep: the one whose files came out better. A dead or
// noise-only channel finds no file at all, so the other one wins.
#include <cstdint>
#include <span>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

enum class ChannelMode : std::uint8_t { Best, Left, Right, Mix };

// How good the files of one channel are, compared field by field in this order: more
// complete files, fewer framing errors, more files, more bytes.
struct ChannelScore {
    std::size_t Complete = 0;
    std::size_t FramingErrors = 0;
    std::size_t Files = 0;
    std::size_t Bytes = 0;
};

ChannelScore ScoreFiles(std::span<const TapeFile> files);

// True when `a` is better than `b`; false on a tie.
bool Better(const ChannelScore& a, const ChannelScore& b);

}  // namespace korvel::rescue
