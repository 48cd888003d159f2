#pragma once
// One tape file found on a recording, filled in as it is decoded: where it sits, how fast it
// was, its name header, its body as sent, what the decoder knew of every body byte, and what
// went wrong. The framing-error and doubtful offsets of the body are derived from the marks
// (ListBodyFaults), so whoever changes bytes or marks derives them again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/basic_program.h"
#include "formats/lvt.h"

namespace korvel::rescue {

using formats::kAddressBytes;
using formats::kBasicPadZeros;
using formats::kBasicTextAddress;
using formats::kBasicType;
using formats::kBinaryType;
using formats::kBodyOffset;
using formats::kHeaderBytes;
using formats::kTextBlockBytes;
using formats::kTextEnd;
using formats::kTextType;

// A byte whose margin lies below this is doubtful.
inline constexpr float kDoubtfulMargin = 0.35f;

// What went wrong with one body byte beyond a low margin.
enum class ByteFault : std::uint8_t {
    None,
    Framing,  // a start, data or stop bit was malformed: written as decoded
    Damaged,  // read where the signal had all but gone (a dropout): the reader's best guess
    Missing,  // no byte was read here (damage the reader could not bridge): a placeholder
};

// What the decoder knew of one body byte: where its start bit begins in the recording and how
// clear its weakest bit was (0 at the decision point, 1 clear; 0 with a fault). Combining
// copies weighs bytes by it; "doubtful" is derived from it.
struct ByteMark {
    std::uint64_t Position = 0;
    float Margin = 1.0f;
    ByteFault Fault = ByteFault::None;

    bool Clear() const { return Fault == ByteFault::None && Margin >= kDoubtfulMargin; }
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
    std::uint64_t HeaderPosition = 0; // where that tone ends: its header's first start bit
    std::uint64_t LastPosition = 0;   // where the file's last byte (of body or header) begins
    std::uint32_t ShortHalf16 = 0;    // a short half period of that pilot, in 1/16 samples
    std::uint8_t Type = 0;            // the type byte, as most of its ten copies say
    std::uint8_t TypeVotes = 0;       // how many of the copies say so
    std::uint8_t Name[6] = {};        // the six name bytes as read
    std::vector<std::uint8_t> Body;   // every byte after the second pilot tone, as decoded
    std::vector<ByteMark> Marks;      // one per body byte, in step with Body
    ChannelUsed Channel = ChannelUsed::Mono;
    // LVT offsets of the bytes with framing errors (and of the placeholders written where no
    // byte was read), in order.
    std::vector<std::uint32_t> FramingErrors;
    // LVT offsets of the bytes that framed right but had a bit (or a half period) close to
    // its decision point, were read under damage, or are a BASIC link that does not point at
    // the next line, and of the type when fewer than half its copies agree.
    std::vector<std::uint32_t> Doubtful;
    bool Inverted = false;            // its first start bit began low: the recording is upside down
    // The type's rule proves the whole file was read: a binary file holds every byte its
    // addresses announce, a BASIC one reaches its zero link, a text one ends a whole block
    // with 1Ah, any other stopped cleanly with no damage in it (no byte read under damage,
    // its last byte framed right); and no byte is a placeholder.
    // Bytes read with framing errors or doubts may still be wrong: the offsets above say which.
    bool Complete = false;

    bool HasDoubts() const { return !FramingErrors.empty() || !Doubtful.empty(); }

    bool IsBinary() const { return Type == kBinaryType; }
    // The three words of a binary body, once it has them.
    std::optional<BinaryAddresses> Addresses() const;
    // The body length a binary file announces (the address words and the data from start
    // to end); nothing for other types or before the words are read.
    std::optional<std::size_t> ExpectedBodyLength() const;

    bool IsBasic() const { return Type == kBasicType; }
    // The body length through a BASIC program's zero link, as the machine's loader finds it:
    // the lines (link word, line number word, text, a zero byte) are walked up to a zero link.
    // A zero link followed, within the pad, by a clear byte that is not zero was made by
    // damage and is walked past, and so is one of placeholders. Nothing while no zero link
    // is reached.
    std::optional<std::size_t> BasicProgramEnd() const;
    // A BASIC body holds its whole program (up to its zero link; the pad zeros not needed).
    bool BasicProgramClosed() const { return BasicProgramEnd().has_value(); }
    // Body indices of the link bytes, up to the program's end, that do not hold the address
    // of the next line (the program at kBasicTextAddress); placeholders are not listed.
    std::vector<std::size_t> BasicWrongLinkBytes() const;

    bool IsText() const { return Type == kTextType; }
    // A text body of whole blocks whose last byte is 1Ah.
    bool TextBlocksClosed() const;

    // Lists the body's framing errors and doubtful bytes afresh from its marks, after the
    // header's own, which are kept.
    void ListBodyFaults();

    // The LVT image: signature, type, the six name bytes, the body.
    std::vector<std::uint8_t> LvtImage() const;
    std::size_t LvtSize() const { return kBodyOffset + Body.size(); }
};

}  // namespace korvel::rescue
