#pragma once
// Which channel's copy of each file to keep. Both channels of a stereo recording are read; a
// file's copies on the two are the files whose first pilot tones overlap in time and whose
// headers agree. Of two copies the better is kept (complete first, then more bytes framed
// right, then fewer framing errors, then fewer doubtful bytes; see ChannelScore), and the
// other is handed on beside it; a file found on one channel only is kept as it is. A dead or
// noise-only channel finds no file at all, so the other one's are kept.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

enum class ChannelMode : std::uint8_t { Best, Left, Right, Mix };

// How good a set of files (or one file) is, compared field by field in this order: more
// complete files, more bytes read without a framing error, fewer framing errors, fewer
// doubtful bytes, more files, more bytes. Of whole copies (one length) the second field is
// the third turned round; of copies cut short it keeps the one that holds more of the file
// over one whose cut took its errors away.
struct ChannelScore {
    std::size_t Complete = 0;
    std::size_t FramedBytes = 0;
    std::size_t FramingErrors = 0;
    std::size_t Doubtful = 0;
    std::size_t Files = 0;
    std::size_t Bytes = 0;
};

ChannelScore ScoreFiles(std::span<const TapeFile> files);

// True when `a` is better than `b`; false on a tie.
bool Better(const ChannelScore& a, const ChannelScore& b);
bool Better(const TapeFile& a, const TapeFile& b);

// The copies on the two channels lie in one place: their first pilot tones overlap.
bool SamePlace(const TapeFile& a, const TapeFile& b);
// Their headers agree: the type and every name byte read clearly in both are the same. (Two
// channels may carry two programs at one time.)
bool SameHeader(const TapeFile& a, const TapeFile& b);

// A file as kept, and its copy on the other channel when there was one.
struct ChosenCopy {
    TapeFile Kept;
    std::optional<TapeFile> Other;
};

// Pairs the files of two channels as each channel's decoder finishes them, and gives each
// file out once it is final: once its copy on the other channel is in, or once the other
// channel has read past it with no file open that could be its copy. Files come out in
// recording order. Channel 0 wins a tie.
class CopyPairing {
public:
    // `settle` samples: how far past a file's last byte the other channel must have read
    // before a copy it has not opened yet is ruled out (its decoder's lag, at least).
    explicit CopyPairing(std::uint64_t settle) : settle_(settle) {}

    // Files channel `channel` (0 or 1) finished, in its recording order.
    void Add(std::size_t channel, std::vector<TapeFile> files);
    // How far channel `channel` has been read, and where the file it is putting together
    // begins, if it is.
    void Progress(std::size_t channel, std::uint64_t read_to, std::optional<std::uint64_t> open_since);
    // Channel `channel` has ended: it finishes no more files.
    void Finish(std::size_t channel);

    // The files that are final now, appended in order.
    void TakeFinal(std::vector<ChosenCopy>& out);

private:
    bool RuledOut(std::size_t channel, const TapeFile& file) const;

    std::uint64_t settle_;
    std::deque<TapeFile> waiting_[2];
    std::uint64_t read_to_[2] = {0, 0};
    std::optional<std::uint64_t> open_since_[2];
    bool finished_[2] = {false, false};
};

}  // namespace korvel::rescue
