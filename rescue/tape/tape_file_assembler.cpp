#include "rescue/tape/tape_file_assembler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel::rescue {
namespace {
constexpr std::size_t kTypeCopies = 10;
// At most this many bytes before a pilot tone goes on again are a glitch inside the tone.
constexpr std::size_t kGlitchBytes = 2;
// A body whose bytes stop goes on when they resume within this many byte lengths.
constexpr double kMaxGapBytes = 100;
// A byte is eleven bits of about four short half periods each.
constexpr double kShortHalvesPerByte = 44;

// Samples from `earlier` to `later`; none when a position was moved back past the other.
std::uint64_t Since(std::uint64_t earlier, std::uint64_t later) {
    return later > earlier ? later - earlier : 0;
}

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

std::optional<std::uint64_t> TapeFileAssembler::OpenSince(std::uint64_t read_to) const {
    switch (state_) {
    case State::WaitPilot:
    case State::SkipRest: return std::nullopt;
    case State::Header:
        if (header_.empty() && lost_ && read_to > lost_at_ + max_pause_) return std::nullopt;
        return file_.Position;
    default: return file_.Position;
    }
}

void TapeFileAssembler::ReadTo(std::uint64_t position, std::vector<TapeFile>& done) {
    if (state_ == State::WaitBodyPilot && Since(header_end_, position) > max_pause_) {
        DeliverLoneHeader(done);
    } else if (state_ == State::BodyStopped) {
        // As a byte or a pilot tone at `position` would.
        const bool block_overdue = file_.IsText() && Since(stopped_at_, position) > max_pause_;
        const bool gap_over = static_cast<double>(Since(last_byte_at_, position)) > kMaxGapBytes * byte_length_;
        if (gap_over && (!file_.IsText() || block_overdue)) FinishBody(false, done);
    }
}

void TapeFileAssembler::StartFile(const TapeEvent& pilot) {
    lost_ = false;
    file_ = TapeFile{};
    file_.Position = pilot.Position;
    file_.ShortHalf16 = pilot.ShortHalf16;
    file_.HeaderPosition = pilot.Position;
    header_.clear();
    header_end_ = pilot.Position;
    state_ = State::Header;
}

// Bytes from a tone that is no pilot tone frame wrong throughout, or give ten type copies
// that agree nowhere; a real header cut short or damaged still has a byte or two to show.
// Alone, with no body after it, a header must carry its type in most of its copies: a stretch
// of a damaged body taken for a pilot tone gives bytes that frame but agree on nothing.
bool TapeFileAssembler::MakesHeader(bool alone) const {
    const bool any_framed =
        std::any_of(header_.begin(), header_.end(), [](const HeaderByte& b) { return !b.FramingError; });
    if (!any_framed) return false;
    if (header_.size() < kTypeCopies) return true;
    std::array<std::uint8_t, kTypeCopies> copies{};
    for (std::size_t i = 0; i < kTypeCopies; ++i) copies[i] = header_[i].Value;
    const std::size_t votes = VoteType(copies).Votes;
    return alone ? votes * 2 >= kTypeCopies : votes >= 2;
}

// Fills the record from the header bytes read so far: the type by vote of its copies, the
// name bytes that came. The copies count as a framing error of the type only when no copy
// was read cleanly.
void TapeFileAssembler::CloseHeader() {
    const std::size_t copies = std::min(header_.size(), kTypeCopies);
    std::vector<std::uint8_t> all, clean;
    for (std::size_t i = 0; i < copies; ++i) {
        all.push_back(header_[i].Value);
        if (!header_[i].FramingError) clean.push_back(header_[i].Value);
    }
    const TypeVote vote = VoteType(clean.empty() ? std::span(all) : std::span(clean));
    file_.Type = vote.Type;
    file_.TypeVotes = vote.Votes;
    if (copies > 0 && clean.empty()) file_.FramingErrors.push_back(9);
    else if (copies > 0 && vote.Votes * 2 < kTypeCopies) file_.Doubtful.push_back(9);
    for (std::size_t i = kTypeCopies; i < header_.size(); ++i) {
        file_.Name[i - kTypeCopies] = header_[i].Value;
        if (header_[i].FramingError) file_.FramingErrors.push_back(static_cast<std::uint32_t>(i));
        else if (header_[i].Doubtful) file_.Doubtful.push_back(static_cast<std::uint32_t>(i));
    }
}

void TapeFileAssembler::EnterBody(const TapeEvent& pilot) {
    state_ = State::Body;
    segment_start_ = 0;
    segment_pilot_ = pilot;
    spacing_known_ = false;
    bridged_ = false;
    block_lead_ = 0;
    prev_block_last_ = 0;
    prev_block_whole_ = false;
    const std::uint32_t half16 = pilot.ShortHalf16 != 0 ? pilot.ShortHalf16 : file_.ShortHalf16;
    byte_length_ = kShortHalvesPerByte * half16 / 16.0;
}

// Bytes read after a "tone" found in music or speech before the files: every copy of the type
// framed wrong, saying nothing (most of them disagree, or they agree on what a line standing
// at one level reads as, 00 or FF), and most of the body after it framed wrong too. A real
// header hit by damage still has its body framed right after the body's own pilot tone, and a
// tape whose every stop bit is wrong still repeats its type.
bool TapeFileAssembler::FromNoTone() const {
    const bool type_unframed = std::find(file_.FramingErrors.begin(), file_.FramingErrors.end(),
                                         std::uint32_t{9}) != file_.FramingErrors.end();
    const bool says_nothing =
        file_.TypeVotes * 2 < kTypeCopies || file_.Type == 0x00 || file_.Type == 0xFF;
    if (!type_unframed || !says_nothing || file_.Marks.empty()) return false;
    const auto framed_wrong = std::count_if(file_.Marks.begin(), file_.Marks.end(), [](const ByteMark& mark) {
        return mark.Fault == ByteFault::Framing;
    });
    return 2 * static_cast<std::size_t>(framed_wrong) > file_.Marks.size();
}

void TapeFileAssembler::Deliver(bool complete, std::vector<TapeFile>& done) {
    if (FromNoTone()) {
        file_ = TapeFile{};
        state_ = State::WaitPilot;
        return;
    }
    // A placeholder is a byte nobody read: the file holds its length but is not whole.
    file_.Complete = complete && std::none_of(file_.Marks.begin(), file_.Marks.end(), [](const ByteMark& mark) {
        return mark.Fault == ByteFault::Missing;
    });
    file_.LastPosition = file_.Marks.empty() ? header_end_ : file_.Marks.back().Position;
    if (file_.IsBasic()) {
        // The loader rebuilds the links, so a wrong one loses nothing, but it shows a byte
        // that was misread.
        for (std::size_t i : file_.BasicWrongLinkBytes())
            file_.Marks[i].Margin = std::min(file_.Marks[i].Margin, kDoubtfulMargin / 2);
    }
    file_.ListBodyFaults();
    done.push_back(std::move(file_));
    file_ = TapeFile{};
    state_ = State::WaitPilot;
}

// A header no body followed: kept, incomplete, when its bytes make a header at all.
void TapeFileAssembler::DeliverLoneHeader(std::vector<TapeFile>& done) {
    if (MakesHeader(true)) Deliver(false, done);
    else state_ = State::WaitPilot;
}

// The bytes have stopped for good (a pilot tone, the end of the recording, or a silence
// longer than a gap): the type's rule says whether the file is whole.
void TapeFileAssembler::FinishBody(bool cut_inside_byte, std::vector<TapeFile>& done) {
    bool complete = false;
    if (file_.IsBinary()) {
        const std::optional<std::size_t> expected = file_.ExpectedBodyLength();
        complete = expected && file_.Body.size() >= *expected;
    } else if (file_.IsBasic()) {
        if (const std::optional<std::size_t> end = file_.BasicProgramEnd()) {
            // The pad is kept as far as it came; bytes after it are not the file's.
            const std::size_t keep = std::min(file_.Body.size(), *end + kBasicPadZeros);
            file_.Body.resize(keep);
            file_.Marks.resize(keep);
            complete = true;
        }
    } else if (file_.IsText()) {
        complete = file_.TextBlocksClosed();
    } else {
        // Nothing but a clean stop tells where such a body ends: damage inside it may have
        // swallowed or made bytes, and misframed bytes at its end may be noise after it.
        const bool damaged = std::any_of(file_.Marks.begin(), file_.Marks.end(),
                                         [](const ByteMark& mark) { return mark.Fault == ByteFault::Damaged; });
        complete = !file_.Body.empty() && !cut_inside_byte && !bridged_ && !damaged &&
                   file_.Marks.back().Fault == ByteFault::None;
    }
    Deliver(complete, done);
}

void TapeFileAssembler::AppendPlaceholders(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = last_byte_at_ + static_cast<std::uint64_t>(std::llround(byte_length_));
        file_.Body.push_back(0);
        file_.Marks.push_back({at, 0.0f, ByteFault::Missing});
        last_byte_at_ = at;
    }
    if (count > 0) bridged_ = true;
    spacing_known_ = false;
}

// The next block of a text body begins: the one before it held 256 bytes. Where damage took
// some, they went at its start when its first byte came later than every whole block's did
// after the block before it, else at its end; with nothing to tell (the first block), every
// byte of it is doubtful, since they may stand one or more places off.
void TapeFileAssembler::CloseTextBlock() {
    const std::size_t size = file_.Body.size();
    const bool whole = size % kTextBlockBytes == 0;
    const bool has_bytes = size > segment_start_;
    const std::uint64_t first = has_bytes ? file_.Marks[segment_start_].Position : 0;
    const bool follows_block = has_bytes && segment_start_ > 0;
    if (!whole) {
        const std::size_t missing = kTextBlockBytes - size % kTextBlockBytes;
        std::size_t at_start = 0;
        if (follows_block && block_lead_ > 0 && byte_length_ > 0) {
            const double late = static_cast<double>(first) - static_cast<double>(prev_block_last_) - block_lead_;
            const double places = std::round(late / byte_length_);
            at_start = places > 0 ? std::min(missing, static_cast<std::size_t>(places)) : 0;
        } else {
            for (std::size_t i = segment_start_; i < size; ++i)
                file_.Marks[i].Margin = std::min(file_.Marks[i].Margin, kDoubtfulMargin / 2);
        }
        std::vector<ByteMark> lost(at_start);
        for (std::size_t i = 0; i < at_start; ++i) {
            const double back = static_cast<double>(at_start - i) * byte_length_;
            lost[i] = {Since(static_cast<std::uint64_t>(std::llround(back)), first), 0.0f, ByteFault::Missing};
        }
        const auto at = static_cast<std::ptrdiff_t>(segment_start_);
        file_.Body.insert(file_.Body.begin() + at, at_start, std::uint8_t{0});
        file_.Marks.insert(file_.Marks.begin() + at, lost.begin(), lost.end());
        last_byte_at_ = file_.Marks.empty() ? last_byte_at_ : file_.Marks.back().Position;
        AppendPlaceholders(missing - at_start);
        bridged_ = true;
    } else if (follows_block && prev_block_whole_) {
        const double lead = static_cast<double>(Since(prev_block_last_, first));
        block_lead_ = block_lead_ > 0 ? (3 * block_lead_ + lead) / 4 : lead;
    }
    if (!file_.Marks.empty()) prev_block_last_ = file_.Marks.back().Position;
    prev_block_whole_ = whole;
}

// The bytes resume at `resumed_at` after a gap: placeholders for the bytes it must have
// held, as many as fit in the layout.
void TapeFileAssembler::Bridge(std::uint64_t resumed_at) {
    std::size_t missing = 0;
    if (byte_length_ > 0) {
        const std::uint64_t gap = Since(last_byte_at_, resumed_at);
        const double slots = std::round(static_cast<double>(gap) / byte_length_);
        missing = slots > 1 ? static_cast<std::size_t>(slots) - 1 : 0;
    }
    const std::size_t size = file_.Body.size();
    if (const std::optional<std::size_t> expected = file_.ExpectedBodyLength())
        missing = *expected > size ? std::min(missing, *expected - size - 1) : 0;
    if (file_.IsText() && size % kTextBlockBytes != 0)
        missing = std::min(missing, kTextBlockBytes - size % kTextBlockBytes - 1);
    AppendPlaceholders(missing);
    spacing_known_ = false;
}

void TapeFileAssembler::AppendByte(const TapeEvent& byte, std::vector<TapeFile>& done) {
    if (file_.Body.size() == segment_start_) segment_start_high_ = byte.StartHigh;
    if (spacing_known_ && byte.Position > last_byte_at_) {
        // The byte length follows the tape's speed. A byte a whole byte or more late came
        // after bytes the reader passed over without stopping: their places are kept.
        const auto spacing = static_cast<double>(byte.Position - last_byte_at_);
        if (byte_length_ <= 0) byte_length_ = spacing;
        else if (spacing >= 1.5 * byte_length_ && spacing <= kMaxGapBytes * byte_length_)
            Bridge(byte.Position);
        else if (spacing > 0.5 * byte_length_ && spacing < 1.5 * byte_length_)
            byte_length_ += (spacing - byte_length_) / 8;
    }
    spacing_known_ = true;
    last_byte_at_ = byte.Position;
    file_.Body.push_back(byte.Value);
    const ByteFault fault = byte.FramingError ? ByteFault::Framing
                            : byte.Damaged    ? ByteFault::Damaged
                                              : ByteFault::None;
    file_.Marks.push_back({byte.Position, ByteMargin(byte), fault});

    if (file_.IsBinary()) {
        const std::optional<std::size_t> expected = file_.ExpectedBodyLength();
        if (expected && file_.Body.size() >= *expected) {
            Deliver(true, done);
            state_ = State::SkipRest;
        }
    } else if (file_.IsBasic()) {
        // The program's end and the whole pad: the last line's zero, the zero link and seven
        // zeros. Looked for only then, since the walk goes over the whole body.
        const std::vector<std::uint8_t>& body = file_.Body;
        constexpr std::size_t kClosingZeros = 3 + kBasicPadZeros;
        if (body.size() >= kClosingZeros &&
            std::all_of(body.end() - kClosingZeros, body.end(), [](std::uint8_t b) { return b == 0; })) {
            const std::optional<std::size_t> end = file_.BasicProgramEnd();
            if (end && body.size() >= *end + kBasicPadZeros) {
                FinishBody(false, done);
                state_ = State::SkipRest;
            }
        }
    }
}

// A name header right after a block's pilot tone: the text file before it ended there, and
// the tone was a new file's.
bool TapeFileAssembler::SplitTextHeader(std::vector<TapeFile>& done) {
    if (segment_start_ == 0 || file_.Body.size() - segment_start_ != kHeaderBytes) return false;
    std::vector<HeaderByte> header;
    for (std::size_t i = segment_start_; i < file_.Body.size(); ++i) {
        const ByteMark& mark = file_.Marks[i];
        header.push_back({file_.Body[i], mark.Fault != ByteFault::None, !mark.Clear()});
    }
    std::array<std::uint8_t, kTypeCopies> copies{};
    for (std::size_t i = 0; i < kTypeCopies; ++i) copies[i] = header[i].Value;
    if (VoteType(copies).Votes * 2 < kTypeCopies) return false;

    const TapeEvent pilot = segment_pilot_;
    const bool start_high = segment_start_high_;
    const std::uint64_t header_start = file_.Marks[segment_start_].Position;
    const std::uint64_t header_end = last_byte_at_;
    file_.Body.resize(segment_start_);
    file_.Marks.resize(segment_start_);
    FinishBody(false, done);
    StartFile(pilot);
    header_ = std::move(header);
    file_.Inverted = !start_high;
    file_.HeaderPosition = header_start;
    CloseHeader();
    header_end_ = header_end;
    state_ = State::WaitBodyPilot;
    return true;
}

// The bytes of the body stopped at `at`: a glitch in a pilot tone that goes on, a block or
// the whole body done, or damage that the body may go on after.
void TapeFileAssembler::StopBytes(std::uint64_t at, bool pilot_follows, std::vector<TapeFile>& done) {
    const std::size_t segment = file_.Body.size() - segment_start_;
    if (pilot_follows && segment <= kGlitchBytes) {
        file_.Body.resize(segment_start_);
        file_.Marks.resize(segment_start_);
        spacing_known_ = false;
        return;
    }
    if (file_.IsText() && SplitTextHeader(done)) return;
    stopped_at_ = at;
    state_ = State::BodyStopped;
    if (file_.IsBasic() && file_.BasicProgramClosed()) FinishBody(false, done);
    else if (file_.IsText() && file_.TextBlocksClosed()) FinishBody(false, done);
}

void TapeFileAssembler::OnPilot(const TapeEvent& pilot, std::vector<TapeFile>& done) {
    switch (state_) {
    case State::WaitPilot:
    case State::SkipRest: StartFile(pilot); break;
    case State::Header:
        // The same pilot tone again after a glitch or a dropout inside it: the file still
        // begins where the tone first did. A tone that broke off long ago was no file.
        if (lost_ && Since(lost_at_, pilot.Position) > max_pause_) StartFile(pilot);
        break;
    case State::WaitBodyPilot:
        if (Since(header_end_, pilot.Position) <= max_pause_) {
            EnterBody(pilot);
        } else {
            DeliverLoneHeader(done);
            StartFile(pilot);
        }
        break;
    case State::Body:
        // The tone again after a dropout inside it changes nothing; a tone after bytes stops
        // them. A body's tone that broke off before any byte and stayed away for longer than
        // a pause was none: the header was alone, and this tone begins a file of its own.
        if (file_.Body.size() == segment_start_ &&
            !(lost_ && Since(lost_at_, pilot.Position) > max_pause_))
            break;
        if (file_.Body.empty()) {
            DeliverLoneHeader(done);
            StartFile(pilot);
            break;
        }
        StopBytes(pilot.Position, true, done);
        if (state_ != State::Body) OnPilot(pilot, done);
        break;
    case State::BodyStopped:
        if (file_.IsText() && Since(stopped_at_, pilot.Position) <= max_pause_) {
            CloseTextBlock();
            segment_start_ = file_.Body.size();
            segment_pilot_ = pilot;
            spacing_known_ = false;
            state_ = State::Body;
        } else {
            FinishBody(false, done);
            StartFile(pilot);
        }
        break;
    }
}

void TapeFileAssembler::OnByte(const TapeEvent& byte, std::vector<TapeFile>& done) {
    switch (state_) {
    case State::Header:
        if (header_.empty()) {
            file_.Inverted = !byte.StartHigh;
            file_.HeaderPosition = byte.Position;
        }
        header_.push_back({byte.Value, byte.FramingError, byte.Doubtful});
        header_end_ = byte.Position;
        if (header_.size() == kHeaderBytes) {
            CloseHeader();
            state_ = State::WaitBodyPilot;
        }
        break;
    case State::Body: AppendByte(byte, done); break;
    case State::BodyStopped: {
        const std::uint64_t gap = Since(last_byte_at_, byte.Position);
        if (byte_length_ > 0 && static_cast<double>(gap) <= kMaxGapBytes * byte_length_) {
            Bridge(byte.Position);
            state_ = State::Body;
            AppendByte(byte, done);
        } else {
            // Bytes long after the body, with no pilot tone before them, belong to no file.
            FinishBody(false, done);
            state_ = State::SkipRest;
        }
        break;
    }
    default: break;
    }
}

void TapeFileAssembler::OnEvent(const TapeEvent& event, std::vector<TapeFile>& done) {
    switch (event.Kind) {
    case TapeEventKind::PilotLocked: OnPilot(event, done); break;
    case TapeEventKind::PilotLost:
        // A tone that breaks off before any byte may be a dropout inside it: the file waits
        // for the tone to come back, for as long as a pause between header and body lasts.
        lost_ = true;
        lost_at_ = event.Position;
        break;
    case TapeEventKind::Byte:
        lost_ = false;
        OnByte(event, done);
        break;
    case TapeEventKind::BytesEnded:
        switch (state_) {
        case State::Header:
            // Bytes inside a pilot tone that goes on were a glitch, not a header.
            if (event.PilotFollows) {
                header_.clear();
            } else if (!header_.empty()) {
                CloseHeader();
                DeliverLoneHeader(done);
            }
            break;
        case State::Body: StopBytes(event.Position, event.PilotFollows, done); break;
        case State::SkipRest: state_ = State::WaitPilot; break;
        default: break;
        }
        break;
    case TapeEventKind::RecordingEnded:
        switch (state_) {
        case State::Header:
            if (!header_.empty()) {
                CloseHeader();
                DeliverLoneHeader(done);
            }
            break;
        case State::WaitBodyPilot: DeliverLoneHeader(done); break;
        case State::Body: FinishBody(event.CutInsideByte, done); break;
        case State::BodyStopped: FinishBody(false, done); break;
        default: break;
        }
        state_ = State::WaitPilot;
        break;
    }
}

}  // namespace korvel::rescue
