#pragma once
// Shared ground for the engine's tests: temporary directories with real files, LVT images,
// recordings made with the test-signal writer, and a sample stream set up over a recording.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_access.h"
#include "files/test_files.h"
#include "tools/test_signal.h"

namespace korvel::testing {

using testfiles::Bytes;
using testfiles::LvtImage;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

// A binary image whose data holds end - start + 1 bytes of a varied pattern.
Bytes MakeBinaryLvt(const std::string& name, std::uint16_t start, std::uint16_t end,
                    std::uint16_t run = 0);

// A compact timing for tests: short periods of 4 high and 4 low samples (threshold 12),
// long ones of 8 and 8, short pilots and gap.
korvel::testsignal::Timing CompactTiming();

// Samples of a whole tape file, with the given timing.
Bytes TapeSamples(const Bytes& lvt, const korvel::testsignal::Timing& timing = CompactTiming(),
                  korvel::testsignal::Levels levels = {});

// Writes `samples` as a WAV file; samples are padded with low ones (value 0) up to
// `min_samples`, so that the first block can be read in full.
void WriteRecording(const std::filesystem::path& path, Bytes samples,
                    std::size_t min_samples = 32768);

// The sample stream over a recording on disk, set up as a run would; the source is closed
// when the object goes.
class StreamOver {
public:
    // Writes `samples` (padded as WriteRecording does) into a temporary file and starts the
    // stream on it. `started` tells whether StartSampleStream succeeded.
    explicit StreamOver(const Bytes& samples, std::size_t min_samples = 32768,
                        std::uint16_t inverse = 0);
    ~StreamOver();
    StreamOver(const StreamOver&) = delete;
    StreamOver& operator=(const StreamOver&) = delete;
    bool started = false;

private:
    TempDir dir_;
    korvel::FileAccess::Handle source_ = korvel::FileAccess::NoFile;
};

// The tools the castool round trips need; empty when present, else what is missing.
std::string MissingConversionTools();

// Records an LVT image with MAME's castool and makes it 8-bit unsigned mono with sox. Empty
// on success, else the failing command.
std::string CastoolRecording(const std::filesystem::path& lvt, const std::filesystem::path& wav);

}  // namespace korvel::testing
