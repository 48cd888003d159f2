#pragma once
// One tape file found on a recording, filled in as it is decoded: where it sits, how fast it
// was, its name header, its body as sent, and what went wrong.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/lvt.h"

namespace korvel::rescue {

using formats::kAddressBytes;
using formats::kBasicType;
using formats::kBinaryType;
using formats::kBodyOffset;
using formats::kHeaderBytes;
using formats::kTextType;

// A byte whose margin lies below this is doubtful.
inline constexpr float kDoubtfulMargin = 0.35f;

// What the decoder knew of one body byte: where its start bit begins in the recording and how
// clear its weakest bit was (0 at the decision point, 1 clear; 0 with a framing error or where
// damage hid it). Combining copies weighs bytes by it; "doubtful" is derived from it.
struct ByteMark {
    std::uint64_t Position = 0;
    float Margin = 1.0f;
};

// The channel of the recording a file was read from.
enum class ChannelUsed : std::uint8_t { Mono, Left, Right, Mix };

struct BinaryAddresses {
    std::uint16_t Start = 0;
    std::uint16_t End = 0;
    std::uint16_t Run = 0;
};

struct TapeFile {
    std::uint64_t Position = 0;       // the sample where its first pilot tone begins
    std::uint32_t ShortHalf16 = 0;    // a short half period of that pilot, in 1/16 samples
    std::uint8_t Type = 0;            // the type byte, as most of its ten copies say
    std::uint8_t TypeVotes = 0;       // how many of the copies say so
    std::uint8_t Name[6] = {};        // the six name bytes as read
    std::vector<std::uint8_t> Body;   // every byte after the second pilot tone, as decoded
    std::vector<ByteMark> Marks;      // one per body byte, in step with Body
    // One per name-header byte read, in tape order: the ten type copies, then the name bytes
    // (LVT offsets 10 to 15 are tape bytes 10 to 15).
    std::vector<ByteMark> HeaderMarks;
    std::uint64_t BodyPilotPosition = 0;  // where the body's pilot tone begins, once found
    ChannelUsed Channel = ChannelUsed::Mono;
    // LVT offsets of the bytes with framing errors, in order.
    std::vector<std::uint32_t> FramingErrors;
    // LVT offsets of the bytes that framed right but had a bit (or a half period) close to
    // its decision point, and of the type when fewer than half its copies agree.
    std::vector<std::uint32_t> Doubtful;
    bool Inverted = false;            // its first start bit began low: the recording is upside down
    bool Complete = false;            // the whole file was read

    bool HasDoubts() const { return !FramingErrors.empty() || !Doubtful.empty(); }

    bool IsBinary() const { return Type == kBinaryType; }
    // The three words of a binary body, once it has them.
    std::optional<BinaryAddresses> Addresses() const;
    // The body length a binary file announces (the address words and the data from start
    // to end); nothing for other types or before the words are read.
    std::optional<std::size_t> ExpectedBodyLength() const;

    bool IsBasic() const { return Type == kBasicType; }
    // A BASIC body holds its whole program: the lines (link word, line number word, text, a
    // zero byte) chain, each link the address of the line after it, up to a zero link.
    bool BasicProgramClosed() const;

    // The LVT image: signature, type, the six name bytes, the body.
    std::vector<std::uint8_t> LvtImage() const;
    std::size_t LvtSize() const { return kBodyOffset + Body.size(); }
};

}  // namespace korvel::rescue
