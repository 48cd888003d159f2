/*
 * Builds tape images, turns them into sample recordings and plays these to the engine. Samples
 * that TapeSamples makes from an image go to StreamOver, which writes them to a WAV file and
 * starts the engine's stream on it. CastoolRecording takes another way to a recording, through
 * external programs that MissingConversionTools looks for.
 */
#include "engine_fixture.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/read_tape.h"
#include "engine/sample_stream.h"

namespace korvel::testing {

Bytes MakeBinaryLvt(const std::string& name, std::uint16_t start, std::uint16_t end,
                    std::uint16_t run) {
    Bytes data;
    // Counted in 32 bits because 0x0000 to 0xFFFF gives 65536, one more than 16 bits hold. `end`
    // must not lie below `start`.
    const std::uint32_t count = static_cast<std::uint32_t>(end) - start + 1;
    // The i >> 8 term keeps 256-byte pages from repeating: byte 0 is 0x5A, byte 256 is 0x51.
    for (std::uint32_t i = 0; i < count; ++i)
        data.push_back(static_cast<std::uint8_t>((i * 37u + (i >> 8) * 11u) ^ 0x5Au));
    return LvtImage(0xD0, name, start, end, run, data);
}

korvel::testsignal::Timing CompactTiming() {
    korvel::testsignal::Timing t;
    t.ShortHigh = 4;
    t.ShortLow = 4;
    t.LongHigh = 8;
    t.LongLow = 8;
    t.Pilot1Periods = 400;
    t.Pilot2Periods = 300;
    t.GapSamples = 500;
    return t;
}

Bytes TapeSamples(const Bytes& lvt, const korvel::testsignal::Timing& timing,
                  korvel::testsignal::Levels levels) {
    korvel::testsignal::SampleWriter writer(levels, timing);
    EXPECT_TRUE(writer.TapeFile(lvt));
    return writer.Samples();
}

void WriteRecording(const std::filesystem::path& path, Bytes samples, std::size_t min_samples) {
    // Longer recordings are never cut; 1000 samples with a minimum of 32768 gain 31768 zeros.
    if (samples.size() < min_samples) samples.resize(min_samples, 0);
    if (!korvel::testsignal::WriteWav(path.string(), samples)) ADD_FAILURE() << "cannot write " << path;
}

StreamOver::StreamOver(const Bytes& samples, std::size_t min_samples, std::uint16_t inverse) {
    EXPECT_TRUE(korvel::AllocateSampleBuffer());
    const auto path = dir_ / "stream.wav";
    WriteRecording(path, samples, min_samples);
    // This setting is global to the engine, so the destructor puts it back to 0 for the next test.
    korvel::SettingsData.InverseSignal = inverse;
    source_ = korvel::SystemFiles().OpenExisting(path.string());
    EXPECT_NE(source_, korvel::FileAccess::NoFile);
    started = korvel::StartSampleStream(korvel::SystemFiles(), source_);
}

StreamOver::~StreamOver() {
    if (source_ != korvel::FileAccess::NoFile) korvel::SystemFiles().Close(source_);
    korvel::SettingsData.InverseSignal = 0;
}

std::string MissingConversionTools() {
    std::string missing;
    if (std::system("command -v castool >/dev/null 2>&1") != 0) missing += "castool (mame-tools) ";
    if (std::system("command -v sox >/dev/null 2>&1") != 0) missing += "sox ";
    return missing;
}

std::string CastoolRecording(const std::filesystem::path& lvt, const std::filesystem::path& wav) {
    const std::string wide = wav.string() + ".castool.wav";
    const std::string convert = "castool convert lviv '" + lvt.string() + "' '" + wide + "' >/dev/null 2>&1";
    if (std::system(convert.c_str()) != 0) return convert;
    // -D turns off sox's dither, which could otherwise add noise when the samples are reduced to 8
    // bits.
    const std::string narrow =
        "sox -D '" + wide + "' -b 8 -e unsigned-integer -c 1 '" + wav.string() + "' 2>/dev/null";
    if (std::system(narrow.c_str()) != 0) return narrow;
    std::filesystem::remove(wide);
    return {};
}

}  // namespace korvel::testing
