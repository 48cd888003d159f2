#include "rescue/audio/pcm_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::rescue {
namespace {

struct PcmCase {
    const char* what;
    PcmLayout layout;
    std::vector<std::uint8_t> raw;
    std::vector<Sample> expected;
};

// Every layout on the same scale: full negative, the middle, a small positive value, and full
// positive, with the low bytes of wide samples dropped.
TEST(ConvertPcm, EveryLayoutReachesTheSameScale) {
    const std::vector<PcmCase> cases = {
        {"unsigned 8-bit", PcmLayout::U8, {0x00, 0x80, 0x81, 0xFF}, {-32768, 0, 256, 32512}},
        {"signed 8-bit", PcmLayout::S8, {0x80, 0x00, 0x01, 0x7F}, {-32768, 0, 256, 32512}},
        {"16-bit little", PcmLayout::S16LE, {0x00, 0x80, 0x00, 0x00, 0x01, 0x01, 0xFF, 0x7F},
         {-32768, 0, 257, 32767}},
        {"16-bit big", PcmLayout::S16BE, {0x80, 0x00, 0x00, 0x00, 0x01, 0x01, 0x7F, 0xFF},
         {-32768, 0, 257, 32767}},
        {"24-bit little", PcmLayout::S24LE,
         {0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xAA, 0x01, 0x01, 0xFF, 0xFF, 0x7F},
         {-32768, 0, 257, 32767}},
        {"24-bit big", PcmLayout::S24BE,
         {0x80, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x01, 0xAA, 0x7F, 0xFF, 0xFF},
         {-32768, 0, 257, 32767}},
        {"32-bit little", PcmLayout::S32LE,
         {0, 0, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0x7F},
         {-32768, 0, 257, 32767}},
        {"32-bit big", PcmLayout::S32BE,
         {0x80, 0x00, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x01, 0x34, 0x12, 0x7F, 0xFF, 0xFF, 0xFF},
         {-32768, 0, 257, 32767}},
    };
    for (const PcmCase& c : cases) {
        ASSERT_EQ(c.raw.size(), c.expected.size() * PcmBytes(c.layout)) << c.what;
        std::vector<Sample> out(c.expected.size(), 1234);
        ConvertPcm(c.layout, c.raw.data(), c.expected.size(), out.data());
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// A negative 24-bit sample just below zero must stay negative, not turn into a large value.
TEST(ConvertPcm, SmallNegativeWideSamplesKeepTheirSign) {
    const std::uint8_t raw24[] = {0xFF, 0xFF, 0xFF};
    const std::uint8_t raw32[] = {0xFF, 0xFF, 0xFF, 0xFF};
    Sample out = 0;
    ConvertPcm(PcmLayout::S24LE, raw24, 1, &out);
    EXPECT_EQ(out, -1);
    ConvertPcm(PcmLayout::S32LE, raw32, 1, &out);
    EXPECT_EQ(out, -1);
}

}  // namespace
}  // namespace korvel::rescue
