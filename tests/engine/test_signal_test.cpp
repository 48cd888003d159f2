// The test-signal writer: the WAV container as another program reads it, and the exact
// sample sequences of the tape elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/engine_fixture.h"
#include "tools/test_signal.h"

namespace korvel::testsignal {
namespace {

using korvel::testing::Bytes;

// Reads the header back with soxi, a program that shares no code with the writer, so an error
// common to writer and reader cannot hide.
TEST(TestSignal, SoxReadsTheWavFileAsEightBitMonoAtItsRate) {
    ASSERT_EQ(std::system("command -v sox >/dev/null 2>&1"), 0) << "sox is not installed";
    korvel::testing::TempDir dir;
    const auto path = dir / "t.wav";
    ASSERT_TRUE(WriteWav(path.string(), Bytes(1234, 200), 22050));
    // A 44-byte header, then one byte for each sample.
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 1234u);
    // Error output is merged in, so a failing soxi explains itself in the messages below.
    const std::string command = "soxi '" + path.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    EXPECT_NE(out.find("Channels       : 1"), std::string::npos) << out;
    EXPECT_NE(out.find("Sample Rate    : 22050"), std::string::npos) << out;
    EXPECT_NE(out.find("Precision      : 8-bit"), std::string::npos) << out;
    EXPECT_NE(out.find("1234 samples"), std::string::npos) << out;
}

// All four lengths differ, so swapping high with low or short with long changes the result. The
// value 0x01 has only its lowest bit set, which exposes a reversed bit order.
TEST(TestSignal, BytesAreAStartBitEightBitsLeastSignificantFirstAndTwoTrailingBits) {
    Timing t;
    t.ShortHigh = 1;
    t.ShortLow = 2;
    t.LongHigh = 3;
    t.LongLow = 4;
    SampleWriter w({.High = 200, .Low = 100}, t);
    w.Byte(0x01);
    const std::uint8_t H = 200, L = 100;
    Bytes expected;
    auto cycle = [&](int high, int low) {
        for (int i = 0; i < high; ++i) expected.push_back(H);
        for (int i = 0; i < low; ++i) expected.push_back(L);
    };
    // A 0 is one long period and a 1 is two short ones. The whole byte comes to 7 + 6 + 49 + 12 =
    // 74 samples.
    cycle(3, 4);                                 // start bit
    cycle(1, 2);                                 // bit 0 = 1
    cycle(1, 2);
    for (int i = 0; i < 7; ++i) cycle(3, 4);     // bits 1 to 7 = 0
    for (int i = 0; i < 4; ++i) cycle(1, 2);     // two trailing 1s
    EXPECT_EQ(w.Samples(), expected);
}

TEST(TestSignal, InversionSwapsTheLevelsAndATapeFileNeedsAnImage) {
    SampleWriter w({.High = 255, .Low = 0, .Inverted = true});
    w.Cycle(2, 1);
    // The two "high" samples come out as 0 and the "low" one as 255.
    EXPECT_EQ(w.Samples(), (Bytes{0, 0, 255}));
    // 15 bytes are too few for the 22 that LvtImage puts before the data; the 30 bytes below are
    // long enough but lack the signature.
    EXPECT_FALSE(w.TapeFile(Bytes(15, 0)));
    Bytes not_lvt(30, 'x');
    EXPECT_FALSE(w.TapeFile(not_lvt));
    // Still the three samples from Cycle: a refused image adds nothing.
    EXPECT_EQ(w.Size(), 3u);
}

}  // namespace
}  // namespace korvel::testsignal
