#pragma once
// What the bit and byte stage tells the tape-file stage: pilot tones found and lost, bytes
// with their framing, and where the stream of bytes stops.
#include <cstdint>

namespace korvel::rescue {

enum class TapeEventKind : std::uint8_t {
    PilotLocked,     // a pilot tone: Position is where it begins, ShortHalf16 its speed
    PilotLost,       // the pilot tone broke off into silence before any byte
    Byte,            // Position is where the start bit begins
    BytesEnded,      // the bytes stopped: the line went quiet, or a pilot tone followed
    RecordingEnded,  // no more samples; CutInsideByte when a byte was being read
};

struct TapeEvent {
    TapeEventKind Kind = TapeEventKind::Byte;
    std::uint64_t Position = 0;     // sample position in the channel
    std::uint8_t Value = 0;         // Byte: the value decoded
    bool FramingError = false;      // Byte: a start, data or stop bit was malformed
    bool PilotFollows = false;      // BytesEnded: a pilot tone, not silence, came after
    bool CutInsideByte = false;     // RecordingEnded
    std::uint32_t ShortHalf16 = 0;  // PilotLocked: a short half period, in 1/16 samples
    bool Doubtful = false;          // Byte: Margin below kDoubtfulMargin
    bool StartHigh = false;         // Byte: the level of its start bit's first half
    bool Damaged = false;           // Byte: read where the signal had all but gone (a
                                    // dropout); its value is the reader's best guess
    // Byte: how clear its weakest bit was, from 0 (at its decision point) to 1 (clear),
    // lowered where damage hid a bit's edges; 0 with a framing error. Both byte readers grade
    // every byte.
    float Margin = 1.0f;
};

}  // namespace korvel::rescue
