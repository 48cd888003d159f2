#include "rescue/tape/tape_file_assembler.h"

#include <algorithm>
#include <array>

namespace korvel::rescue {
namespace {
constexpr std::size_t kTypeCopies = 10;
// At most this many bytes before a pilot tone goes on again are a glitch inside the tone.
constexpr std::size_t kGlitchBytes = 2;

// The byte readers grade every byte, framing errors at 0.
float ByteMargin(const TapeEvent& event) { return event.Margin; }
}  // namespace

TypeVote VoteType(std::span<const std::uint8_t> copies) {
    std::array<std::uint8_t, 256> counts{};
    TypeVote vote;
    for (std::uint8_t copy : copies) ++counts[copy];
    for (std::uint8_t copy : copies) {
        if (counts[copy] > vote.Votes) vote = {copy, counts[copy]};
    }
    return vote;
}

void TapeFileAssembler::Take(std::span<const TapeEvent> events, std::vector<TapeFile>& done) {
    for (const TapeEvent& event : events) OnEvent(event, done);
}

void TapeFileAssembler::StartFile(const TapeEvent& pilot) {
    lost_ = false;
    file_ = TapeFile{};
    file_.Position = pilot.Position;
    file_.ShortHalf16 = pilot.ShortHalf16;
    header_.clear();
    header_errors_.clear();
    header_doubtful_.clear();
    state_ = State::Header;
}

// Fills the record from the header bytes read so far: the type by vote of its copies, the
// name bytes that came. The copies count as a framing error of the type only when no copy
// was read cleanly.
void TapeFileAssembler::CloseHeader() {
    const std::size_t copies = header_.size() < kTypeCopies ? header_.size() : kTypeCopies;
    std::vector<std::uint8_t> clean;
    for (std::size_t i = 0; i < copies; ++i)
        if (!header_errors_[i]) clean.push_back(header_[i]);
    const TypeVote vote =
        VoteType(clean.empty() ? std::span(header_.data(), copies) : std::span(clean));
    file_.Type = vote.Type;
    file_.TypeVotes = vote.Votes;
    if (copies > 0 && clean.empty()) file_.FramingErrors.push_back(9);
    else if (copies > 0 && vote.Votes * 2 < kTypeCopies) file_.Doubtful.push_back(9);
    for (std::size_t i = kTypeCopies; i < header_.size(); ++i) {
        file_.Name[i - kTypeCopies] = header_[i];
        if (header_errors_[i]) file_.FramingErrors.push_back(static_cast<std::uint32_t>(i));
        else if (header_doubtful_[i]) file_.Doubtful.push_back(static_cast<std::uint32_t>(i));
    }
}

// A binary body is complete with all the bytes its addresses announce, a BASIC one when its
// line chain closes; any other with at least one byte, when the signal did not stop inside
// a byte.
bool TapeFileAssembler::BodyComplete(bool cut_inside_byte) const {
    if (file_.IsBinary()) {
        const std::optional<std::size_t> expected = file_.ExpectedBodyLength();
        return expected && file_.Body.size() >= *expected;
    }
    if (file_.Body.empty() || cut_inside_byte) return false;
    return !file_.IsBasic() || file_.BasicProgramClosed();
}

void TapeFileAssembler::Deliver(bool complete, std::vector<TapeFile>& done) {
    file_.Complete = complete;
    done.push_back(std::move(file_));
    file_ = TapeFile{};
    state_ = State::WaitPilot;
}

void TapeFileAssembler::OnEvent(const TapeEvent& event, std::vector<TapeFile>& done) {
    switch (event.Kind) {
    case TapeEventKind::PilotLocked:
        switch (state_) {
        case State::WaitPilot:
        case State::SkipRest: StartFile(event); break;
        case State::Header:
            // The same pilot tone again after a glitch or a dropout inside it: the file still
            // begins where the tone first did. A tone that broke off long ago was no file.
            if (lost_ && event.Position - lost_at_ > max_pause_) StartFile(event);
            break;
        case State::WaitBodyPilot:
            if (event.Position - header_end_ <= max_pause_) {
                state_ = State::Body;
            } else {
                Deliver(false, done);
                StartFile(event);
            }
            break;
        case State::Body:
            // The body's pilot tone again after a dropout inside it changes nothing; a pilot
            // tone after body bytes ends the body, and a new file begins.
            if (file_.Body.empty() && !(lost_ && event.Position - lost_at_ > max_pause_)) break;
            Deliver(BodyComplete(false), done);
            StartFile(event);
            break;
        }
        break;
    case TapeEventKind::PilotLost:
        // A tone that breaks off before any byte may be a dropout inside it: the file waits
        // for the tone to come back, for as long as a pause between header and body lasts.
        lost_ = true;
        lost_at_ = event.Position;
        break;
    case TapeEventKind::Byte:
        lost_ = false;
        if (state_ == State::Header) {
            if (header_.empty()) file_.Inverted = !event.StartHigh;
            header_.push_back(event.Value);
            header_errors_.push_back(event.FramingError);
            header_doubtful_.push_back(event.Doubtful);
            if (header_.size() == kHeaderBytes) {
                CloseHeader();
                header_end_ = event.Position;
                state_ = State::WaitBodyPilot;
            }
        } else if (state_ == State::Body) {
            const auto offset = static_cast<std::uint32_t>(kBodyOffset + file_.Body.size());
            if (event.FramingError) file_.FramingErrors.push_back(offset);
            else if (event.Doubtful) file_.Doubtful.push_back(offset);
            file_.Body.push_back(event.Value);
            file_.Marks.push_back({event.Position, ByteMargin(event)});
            const std::optional<std::size_t> expected = file_.ExpectedBodyLength();
            if (expected && file_.Body.size() >= *expected) {
                Deliver(true, done);
                state_ = State::SkipRest;
            }
        }
        break;
    case TapeEventKind::BytesEnded:
        if (state_ == State::Header) {
            // Bytes inside a pilot tone that goes on were a glitch, not a header.
            if (event.PilotFollows) {
                header_.clear();
                header_errors_.clear();
                header_doubtful_.clear();
            } else if (!header_.empty()) {
                CloseHeader();
                Deliver(false, done);
            }
        } else if (state_ == State::Body) {
            // A glitch inside the body's pilot tone reads as a byte or two, and the tone goes
            // on; a real body is longer than that before a pilot tone follows it.
            if (event.PilotFollows && file_.Body.size() <= kGlitchBytes) {
                file_.Body.clear();
                file_.Marks.clear();
                const auto in_body = [](std::uint32_t offset) { return offset >= kBodyOffset; };
                for (std::vector<std::uint32_t>* offsets : {&file_.FramingErrors, &file_.Doubtful})
                    offsets->erase(std::remove_if(offsets->begin(), offsets->end(), in_body),
                                   offsets->end());
            } else {
                Deliver(BodyComplete(false), done);
            }
        } else if (state_ == State::SkipRest) {
            state_ = State::WaitPilot;
        }
        break;
    case TapeEventKind::RecordingEnded:
        switch (state_) {
        case State::Header:
            if (!header_.empty()) {
                CloseHeader();
                Deliver(false, done);
            }
            break;
        case State::WaitBodyPilot: Deliver(false, done); break;
        case State::Body: Deliver(BodyComplete(event.CutInsideByte), done); break;
        default: break;
        }
        state_ = State::WaitPilot;
        break;
    }
}

}  // namespace korvel::rescue
