#pragma once
// Tape events to tape files. A file is a pilot tone, the 16-byte name header, a second pilot
// tone within a few seconds, and the body: for a binary file the three address words and the
// data they announce, for every other type whatever comes until the bytes stop. A file cut off
// by the end of the recording, or by silence before its announced end, is kept as far as it
// goes and marked incomplete.
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/decode/tape_events.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

class TapeFileAssembler {
public:
    // `max_pause` is the longest stretch, in samples, between the end of a name header and
    // the start of the body's pilot tone; a pilot later than that begins a new file.
    explicit TapeFileAssembler(std::uint64_t max_pause) : max_pause_(max_pause) {}

    // Takes the events in order; files that are finished are appended to `done`.
    void Take(std::span<const TapeEvent> events, std::vector<TapeFile>& done);

private:
    enum class State : std::uint8_t { WaitPilot, Header, WaitBodyPilot, Body, SkipRest };

    void OnEvent(const TapeEvent& event, std::vector<TapeFile>& done);
    void StartFile(const TapeEvent& pilot);
    void CloseHeader();
    bool BodyComplete(bool cut_inside_byte) const;
    void Deliver(bool complete, std::vector<TapeFile>& done);

    std::uint64_t max_pause_;
    State state_ = State::WaitPilot;
    TapeFile file_;
    std::vector<std::uint8_t> header_;
    std::vector<bool> header_errors_;
    std::vector<bool> header_doubtful_;
    std::uint64_t header_end_ = 0;
    bool lost_ = false;            // a pilot tone broke off since the last byte
    std::uint64_t lost_at_ = 0;    // where it did
};

// The type byte most of the copies carry (the first such on a tie) and its count.
struct TypeVote {
    std::uint8_t Type = 0;
    std::uint8_t Votes = 0;
};
TypeVote VoteType(std::span<const std::uint8_t> copies);

}  // namespace korvel::rescue
