#pragma once
// One channel through the decoding stages after the front end: tones, bits and bytes, tape
// files. What the front end hands on for each block goes in (its halves and its smoothed
// samples); the tape files found on the channel come out. Nothing goes back to the front end.
//
// A driver of three parts: the tone hunter runs on the halves until it finds a pilot tone;
// the byte reader chosen for that tone reads on until it disarms; then the hunter hunts again
// from where that reader settled, or, where the reader handed back a tone that followed its
// bytes, a reader is chosen for that tone at once. Where the smoothed samples hold enough of
// each half (SampleByteReader::CanRead), the samples are read, which holds where hiss makes
// and swallows edges; below that the halves read the bytes too. Every hand-off happens at a
// position the signal sets, never at a block's edge: the files and their bytes do not depend
// on how the recording is split into blocks.
#include <cstddef>
#include <optional>
#include <vector>

#include "rescue/decode/byte_reader.h"
#include "rescue/decode/decode_observer.h"
#include "rescue/decode/half_period_reader.h"
#include "rescue/decode/sample_byte_reader.h"
#include "rescue/decode/tone_hunter.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/tape/tape_file.h"
#include "rescue/tape/tape_file_assembler.h"

namespace korvel::rescue {

class ChannelDecoder {
public:
    // `rate`, the channel's samples a second, bounds the tones that are pilots (0: any).
    explicit ChannelDecoder(std::uint64_t max_pause, int rate = 0);
    // The reader at work points into the decoder itself.
    ChannelDecoder(const ChannelDecoder&) = delete;
    ChannelDecoder& operator=(const ChannelDecoder&) = delete;

    // What the front end handed on for the next block of the channel.
    void Decode(const FrontEndBlock& block);
    // What the front end's Finish handed on: the recording has ended, and every file found is
    // in Files() from now on.
    void Finish(const FrontEndBlock& last);

    // Shows every block's smoothed samples and events to `observer` (none: nullptr), which
    // must outlive the decoder's feeding.
    void Observe(DecodeObserver* observer) { observer_ = observer; }

    const std::vector<TapeFile>& Files() const { return files_; }
    // Every event before `position` has been given out: files waiting only for time to pass
    // are finished (see TapeFileAssembler::ReadTo).
    void SettleTo(std::uint64_t position) { assembler_.ReadTo(position, files_); }
    // Where the file being put together begins, while one is (see TapeFileAssembler).
    std::optional<std::uint64_t> OpenFileSince(std::uint64_t read_to) const {
        return assembler_.OpenSince(read_to);
    }
    std::vector<TapeFile> TakeFiles() { return std::move(files_); }

private:
    void Drain(const FrontEndBlock& block, bool finished);
    void ReadAfter(const PilotTone& tone);

    ToneHunter hunter_;
    HalfPeriodReader halves_reader_;
    SampleByteReader samples_reader_;
    ByteReader* reading_ = nullptr;  // the reader armed, none while the hunter hunts
    TapeFileAssembler assembler_;
    std::vector<HalfPeriod> halves_;
    std::uint64_t halves_end_ = 0;  // where the last half handed on ends
    std::size_t halves_at_ = 0;      // the first of halves_ not yet passed on
    std::vector<TapeEvent> events_;  // what goes on to the assembler
    std::vector<TapeFile> files_;
    DecodeObserver* observer_ = nullptr;
};

}  // namespace korvel::rescue
