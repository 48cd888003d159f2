/*
 * Builds half periods by hand and runs them through a ChannelDecoder, with an observer that
 * gathers the events it tells. The halves go in block by block through one reused FrontEndBlock,
 * and the gathered events are moved out at the end.
 */
#include "decode_halves.h"

#include <algorithm>

#include "rescue/decode/channel_decoder.h"
#include "rescue/decode/decode_observer.h"

namespace korvel::rescue::testing {

// The level turns before each half is stored, so the first half of a new object is high.
Halves& Halves::Run(std::uint64_t length, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) halves_.push_back({length, high_ = !high_});
    return *this;
}

// A zero bit, the value's bits from the lowest up, then two stop bits, of which only the first can
// be made wrong. Either bit lasts 60 samples, a byte 660.
Halves& Halves::Byte(std::uint8_t value, bool stop_one) {
    Run(30, 2);
    for (int i = 0; i < 8; ++i) Bit(((value >> i) & 1) != 0);
    return Bit(stop_one).Bit(true);
}

Halves& Halves::ByteAt(std::uint64_t s, std::uint8_t value) {
    Run(2 * s, 2);
    for (int i = 0; i < 8; ++i) ((value >> i) & 1) ? Run(s, 4) : Run(2 * s, 2);
    return Run(s, 8);
}

namespace {
class EventLog final : public DecodeObserver {
public:
    void Smoothed(const SmoothedSamples&) override {}
    void Events(std::span<const TapeEvent> events) override {
        events_.insert(events_.end(), events.begin(), events.end());
    }
    void Finished() override {}
    std::vector<TapeEvent> Take() { return std::move(events_); }

private:
    std::vector<TapeEvent> events_;
};
}  // namespace

std::vector<TapeEvent> EventsOfHalves(std::span<const HalfPeriod> halves, int rate, bool finish,
                                      std::size_t block) {
    ChannelDecoder decoder(1u << 30, rate);
    EventLog log;
    decoder.Observe(&log);
    FrontEndBlock handed;
    const std::size_t step = block == 0 ? std::max<std::size_t>(halves.size(), 1) : block;
    for (std::size_t at = 0; at < halves.size(); at += step) {
        const auto part = halves.subspan(at, std::min(step, halves.size() - at));
        handed.Halves.assign(part.begin(), part.end());
        // The end runs on across blocks: two blocks of two 15-sample halves give 30, then 60.
        for (const HalfPeriod& h : part) handed.HalvesEnd += h.Length;
        decoder.Decode(handed);
    }
    if (finish) {
        // Only the halves are cleared; HalvesEnd still says where the last one ended.
        handed.Halves.clear();
        decoder.Finish(handed);
    }
    return log.Take();
}

std::vector<std::uint8_t> BytesOf(std::span<const TapeEvent> events) {
    std::vector<std::uint8_t> bytes;
    for (const TapeEvent& e : events)
        if (e.Kind == TapeEventKind::Byte) bytes.push_back(e.Value);
    return bytes;
}

}  // namespace korvel::rescue::testing
