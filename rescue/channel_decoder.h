#pragma once
// One channel through the decoding stages: front end, bits and bytes, tape files. Blocks of
// interleaved samples go in; the tape files found on the channel come out.
#include <cstddef>
#include <memory>
#include <vector>

#include "rescue/half_period_decoder.h"
#include "rescue/signal_front_end.h"
#include "rescue/tape_file.h"
#include "rescue/tape_file_assembler.h"

namespace korvel::rescue {

class ChannelDecoder {
public:
    ChannelDecoder(std::unique_ptr<SignalFrontEnd> front_end, std::uint64_t max_pause);

    // `frames` samples of this channel, `stride` apart from `samples` on.
    void Feed(const Sample* samples, std::size_t frames, std::size_t stride);
    // The recording has ended; every file found is in Files() from now on.
    void Finish();

    const std::vector<TapeFile>& Files() const { return files_; }
    std::vector<TapeFile> TakeFiles() { return std::move(files_); }

private:
    void Drain();

    std::unique_ptr<SignalFrontEnd> front_end_;
    HalfPeriodDecoder bytes_;
    TapeFileAssembler assembler_;
    std::vector<HalfPeriod> halves_;
    std::vector<TapeEvent> events_;
    std::vector<TapeFile> files_;
};

}  // namespace korvel::rescue
