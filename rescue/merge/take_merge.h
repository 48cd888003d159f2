#pragma once
// Copies of programs from one run (several files on a side, the two channels of a stereo
// recording, several recordings) found among each other and combined: one merged program for
// every group of two or more copies. A program read once is left as it is.
#include <cstddef>
#include <span>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// Where a copy was read: the recording's place in the run (from 0), the file's number in the
// report of its channel (from 1), and that channel.
struct CopyLabel {
    std::size_t Recording = 0;
    std::size_t Index = 0;
    ChannelUsed Channel = ChannelUsed::Mono;
    bool operator==(const CopyLabel&) const = default;
};

struct TakeCopy {
    CopyLabel Label;
    const TapeFile* File = nullptr;
};

struct MergedProgram {
    TapeFile File;                   // as CombineCopies makes it
    std::vector<CopyLabel> From;     // the copies used, the first one first
    std::vector<std::size_t> Mended; // per copy in From: the bytes it mended
    std::vector<std::size_t> Lenders; // per body byte: the copy in From whose value it took
    bool AllThere = false;           // nothing missing, though some bytes may be doubtful
};

// The merged programs, in the order of their first copies. `copies` in run order: recording
// by recording, each recording's written files before the other channel's.
std::vector<MergedProgram> MergeTakes(std::span<const TakeCopy> copies);

}  // namespace korvel::rescue
