#pragma once
// Tape events to tape files. A file is a pilot tone, the 16-byte name header, a second pilot
// tone within a few seconds, and the body, whose end and completeness its type decides:
//   D0  the three address words and the data they announce; bytes after them are not the file's
//   D3  the program up to its zero link, and the machine's pad zeros after it when present
//   EA  blocks of 256 bytes, each after a pilot tone of its own, up to a block ending in 1Ah;
//       a block's pilot is no new file, unless a name header follows it
//   any other: whatever comes until the bytes stop and the line stays quiet
// Where the bytes of a body stop and resume, with no pilot tone between, within a short time,
// or come a whole byte or more late, the body goes on: the bytes the gap must have held (by
// the byte length learnt from the body; for D0 and EA no more than the layout leaves room
// for; a text block cut short is filled to its 256 bytes) are written as placeholders,
// margin 0; a file with placeholders is never complete. A file cut off by the end of the
// recording, or by silence before its end, is kept as far as it goes and marked incomplete.
// Bytes after a pilot tone that make no name header (every one a framing error, or ten type
// copies no two of which agree, or, with no body after them, fewer than half) are no file; a
// header cut short that does make one is kept, incomplete.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rescue/decode/tape_events.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

class TapeFileAssembler {
public:
    // `max_pause` is the longest stretch, in samples, between the end of a name header and
    // the start of the body's pilot tone (and between the blocks of a text body); a pilot
    // later than that begins a new file.
    explicit TapeFileAssembler(std::uint64_t max_pause) : max_pause_(max_pause) {}

    // Takes the events in order; files that are finished are appended to `done`, in order.
    void Take(std::span<const TapeEvent> events, std::vector<TapeFile>& done);

    // Every event before `position` has been taken: a body whose bytes stopped longer ago
    // than any gap, or a header whose body's pilot is overdue, is finished now rather than at
    // the next pilot tone. The files are the same whenever this is called.
    void ReadTo(std::uint64_t position, std::vector<TapeFile>& done);

    // Where the file being put together begins (its first pilot tone), while one is; a tone
    // that broke off before any byte and stayed away for a pause up to `read_to` is none.
    std::optional<std::uint64_t> OpenSince(std::uint64_t read_to) const;

private:
    enum class State : std::uint8_t { WaitPilot, Header, WaitBodyPilot, Body, BodyStopped, SkipRest };

    struct HeaderByte {
        std::uint8_t Value = 0;
        bool FramingError = false;
        bool Doubtful = false;
    };

    void OnEvent(const TapeEvent& event, std::vector<TapeFile>& done);
    void OnPilot(const TapeEvent& pilot, std::vector<TapeFile>& done);
    void OnByte(const TapeEvent& byte, std::vector<TapeFile>& done);
    void StartFile(const TapeEvent& pilot);
    bool MakesHeader(bool alone) const;
    bool FromNoTone() const;
    void CloseHeader();
    void EnterBody(const TapeEvent& pilot);
    void AppendByte(const TapeEvent& byte, std::vector<TapeFile>& done);
    void AppendPlaceholders(std::size_t count);
    void Bridge(std::uint64_t resumed_at);
    void StopBytes(std::uint64_t at, bool pilot_follows, std::vector<TapeFile>& done);
    bool SplitTextHeader(std::vector<TapeFile>& done);
    void CloseTextBlock();
    void FinishBody(bool cut_inside_byte, std::vector<TapeFile>& done);
    void DeliverLoneHeader(std::vector<TapeFile>& done);
    void Deliver(bool complete, std::vector<TapeFile>& done);

    std::uint64_t max_pause_;
    State state_ = State::WaitPilot;
    TapeFile file_;
    std::vector<HeaderByte> header_;
    std::uint64_t header_end_ = 0; // where the header's last byte so far begins
    bool lost_ = false;            // a pilot tone broke off since the last byte
    std::uint64_t lost_at_ = 0;    // where it did

    // The body: the bytes since the latest pilot tone form its current segment.
    std::size_t segment_start_ = 0;
    TapeEvent segment_pilot_;
    bool segment_start_high_ = false;
    std::uint64_t last_byte_at_ = 0;
    bool spacing_known_ = false;   // the byte before the last one was read right before it
    double byte_length_ = 0;       // samples from one start bit to the next
    std::uint64_t stopped_at_ = 0; // where the bytes stopped
    bool bridged_ = false;         // a gap in the body was filled with placeholders
    // A text body's blocks: from the last byte of one whole block to the first of the next,
    // in samples (0 while unknown), and the block before the current one.
    double block_lead_ = 0;
    std::uint64_t prev_block_last_ = 0;
    bool prev_block_whole_ = false;
};

// The type byte most of the copies carry (the first such on a tie) and its count.
struct TypeVote {
    std::uint8_t Type = 0;
    std::uint8_t Votes = 0;
};
TypeVote VoteType(std::span<const std::uint8_t> copies);

}  // namespace korvel::rescue
