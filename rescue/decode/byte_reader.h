#pragma once
// What the channel decoder asks of a byte reader, the one that reads by half periods and the
// one that reads the smoothed samples alike. Armed at a pilot tone, a reader is fed what the
// front end hands on, block by block (the halves and the smoothed samples), appends the tape
// events it reads after the tone, and at some position the signal sets disarms, telling how
// far it has settled; the tone hunter goes on from there. It reads on its own, so what it
// tells depends on the signal alone, never on how the channel was split into blocks.
//
// An abstract class rather than a variant of the two: both readers live as long as the
// channel, since the one of the samples keeps the samples before the last ones taken (a tone
// is armed a little before them) and what it learnt of the hiss, and takes samples while the
// halves read; and every call here is one per block or per tone, so the virtual call costs
// the loops over samples and halves, which run inside each reader, nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rescue/decode/pilot_tone.h"
#include "rescue/decode/tape_events.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class ByteReader {
public:
    virtual ~ByteReader() = default;

    // Reads after this tone, from tone.ReadFrom on, where the next half handed to Read
    // begins. Ignored while armed.
    virtual void Arm(const PilotTone& tone) = 0;
    virtual bool Armed() const = 0;
    // Takes the next block's smoothed samples, armed or not; they follow those taken before.
    virtual void Take(const SmoothedSamples& samples) = 0;
    // While armed, reads on through these halves, which follow those it was done with and end
    // at channel position `halves_end`, and the samples taken; appends the events it reads
    // (Byte, BytesEnded, PilotLocked where it follows a tone after bytes itself, PilotLost).
    // Stops where it disarms. Returns how many of the halves it is done with: they end by
    // HalvesTo() and are not handed to it again. Once disarmed it reads nothing more, and is
    // done only with the halves that end by HalvesTo(): so halves handed to it in two calls
    // are read as they would be in one.
    virtual std::size_t Read(std::span<const HalfPeriod> halves, std::uint64_t halves_end,
                             std::vector<TapeEvent>& out) = 0;
    // Where the halves it is done with end: what it read is settled up to here.
    virtual std::uint64_t HalvesTo() const = 0;
    // Once disarmed: whether it looked into the half after HalvesTo(), which then counts
    // towards no tone the hunter finds.
    virtual bool LookedPastHalves() const = 0;
    // Once disarmed: the tone it found after bytes and left to the channel decoder, which
    // chooses the reader for it, or none (the hunter goes on).
    virtual std::optional<PilotTone> ToneFollowing() const = 0;
    // The recording has ended: appends what the last halves and samples complete, and
    // disarms. True when it ended inside a byte.
    virtual bool Finish(std::vector<TapeEvent>& out) = 0;
};

}  // namespace korvel::rescue
