/*
 * Checks that the versions of the front end's kernels are interchangeable, taking the last one
 * listed as the reference and demanding equal results with no tolerance. The first test calls each
 * kernel by itself on rough samples, over many lengths and settings; the second runs a whole front
 * end over a noisy two-channel tone and compares what it hands on. The reference's averaging is
 * also worked out again from its definition, so that an error shared by all versions would show
 * there. With a single version listed the comparing loops have nothing to do.
 */
#include "rescue/signal/front_end_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rescue/signal/adaptive_front_end.h"

namespace korvel::rescue {
namespace {

// The count reported is capped at the four places offered: a larger one would make resize add
// entries that nothing filled, and the tests take the last entry as their reference.
std::vector<FrontEndKernels> Versions() {
    std::vector<FrontEndKernels> all(4);
    all.resize(std::min<std::size_t>(FrontEndKernels::Available(all.data(), all.size()), all.size()));
    return all;
}

// Samples that reach full scale both ways and stand still now and then, where saturation and
// the zone edges are met exactly.
std::vector<Sample> Rough(std::size_t count, unsigned seed) {
    // The seed fixes the engine's numbers, but how a distribution uses them is up to the standard
    // library, so the samples may differ between libraries. Nothing here may depend on particular
    // values.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> small(-40, 40);
    std::vector<Sample> out(count);
    int level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // About one sample in seven jumps anywhere; the rest move by at most 40. The clamp makes
        // the level stand still at the ends: 32767 plus a step of 12 stays 32767.
        if (random() % 7 == 0) level = any(random);
        else level = std::clamp(level + small(random), -32768, 32767);
        out[i] = static_cast<Sample>(level);
    }
    return out;
}

// Every version against the plain loops: the same samples taken, the same means, the same
// centred samples, sums and marks, for lengths that end inside a vector and strides of one,
// two and three.
TEST(FrontEndKernels, EveryVersionGivesThePlainLoopsResultsToTheBit) {
    const std::vector<FrontEndKernels> versions = Versions();
    ASSERT_GE(versions.size(), 1u);
    // The loop over versions stops one short of the end, so the reference is not compared with
    // itself.
    const FrontEndKernels plain = versions.back();
    // One below and one above 16, 32 and 64, then whole multiples of 64 and lengths that leave a
    // longer tail, such as 300, which is 4 times 64 and 44 over.
    for (const std::size_t count : {std::size_t{1}, std::size_t{15}, std::size_t{17}, std::size_t{31},
                                    std::size_t{33}, std::size_t{63}, std::size_t{65}, std::size_t{128},
                                    std::size_t{200}, std::size_t{256}, std::size_t{300}}) {
        // Stride three reads up to place 3 * (count - 1). Smooth starts 16 samples in, which
        // leaves it 16 samples before its stretch and 2 * count + 48 after it.
        const std::vector<Sample> raw = Rough(3 * count + 64, static_cast<unsigned>(count));
        for (std::size_t v = 0; v + 1 < versions.size(); ++v) {
            const FrontEndKernels& k = versions[v];
            const std::string what = "version " + std::to_string(v) + ", " + std::to_string(count) + " samples";
            for (const std::size_t stride : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
                for (const unsigned shift : {0u, 3u, 4u}) {
                    std::vector<Sample> want(count), got(count);
                    plain.Take(raw.data(), count, stride, shift, shift > 0, -1234, want.data());
                    k.Take(raw.data(), count, stride, shift, shift > 0, -1234, got.data());
                    EXPECT_EQ(got, want) << what << ", stride " << stride << ", shift " << shift;
                }
            for (const unsigned shift : {0u, 1u, 2u, 3u, 4u}) {
                std::vector<Sample> want(count), got(count);
                plain.Smooth(shift, raw.data() + 16, count, want.data());
                k.Smooth(shift, raw.data() + 16, count, got.data());
                EXPECT_EQ(got, want) << what << ", shift " << shift;
            }
            // The middles come from the far end of raw, backwards, clear of the samples being
            // centred: for 300 samples, 39 middles from places 963 down to 925.
            std::vector<Sample> middles(count / 8 + 2);
            for (std::size_t m = 0; m < middles.size(); ++m)
                middles[m] = raw[raw.size() - 1 - m];
            for (const Sample h : {Sample{1}, Sample{300}, Sample{20000}})
                for (const bool marked : {false, true}) {
                    std::vector<Sample> want(count), got(count);
                    // One bit per sample, rounded up to whole words: 65 samples take two. The
                    // words start as all ones, so a kernel that fails to clear a bit, even one
                    // past the last sample, is found out.
                    std::vector<std::uint64_t> want_marks((count + 63) / 64, ~0ull), got_marks = want_marks;
                    std::vector<std::uint64_t> want_ups(want_marks.size(), ~0ull), got_ups = want_ups;
                    const CentreSums a = plain.Centre(raw.data(), want.data(), count, middles.data(), h, 17,
                                                      marked ? want_marks.data() : nullptr,
                                                      marked ? want_ups.data() : nullptr, 5);
                    const CentreSums b = k.Centre(raw.data(), got.data(), count, middles.data(), h, 17,
                                                  marked ? got_marks.data() : nullptr,
                                                  marked ? got_ups.data() : nullptr, 5);
                    EXPECT_EQ(got, want) << what << ", h " << h;
                    EXPECT_EQ(b.Distance, a.Distance) << what << ", h " << h;
                    EXPECT_EQ(b.Peak, a.Peak) << what << ", h " << h;
                    EXPECT_EQ(b.Entries, a.Entries) << what << ", h " << h;
                    // Without marks both sides keep their all-ones fill, so these two comparisons
                    // tell something only when marks were asked for.
                    EXPECT_EQ(got_marks, want_marks) << what << ", h " << h;
                    EXPECT_EQ(got_ups, want_ups) << what << ", h " << h;
                    // Sample 70 has its bit in word 1 at place 6; a centred sample of exactly 0 is
                    // not up.
                    if (marked) {
                        for (std::size_t i = 0; i < count; ++i)
                            ASSERT_EQ((got_ups[i / 64] >> (i % 64)) & 1, got[i] > 0 ? 1u : 0u)
                                << what << ": the ups are the samples above 0, at " << i;
                        std::uint32_t bits = 0;
                        // Whole words are counted, so bits past the last sample must be 0 for the
                        // sum to match.
                        for (std::uint64_t w : got_marks) bits += static_cast<std::uint32_t>(__builtin_popcountll(w));
                        EXPECT_EQ(b.Entries, bits) << what << ": the entries counted are the marks";
                    }
                }
            // The middle's triangle, for the boxes of every rate and some other.
            for (const auto& [box_a, box_b] : {std::pair<std::size_t, std::size_t>{8, 9}, {4, 5},
                                               {16, 17}, {1, 3}, {3, 2}}) {
                // The furthest mean the weights reach is at count + box_a + box_b - 3, inside this
                // length.
                std::vector<std::int32_t> means(count + box_a + box_b);
                // Every third mean has its sign turned, so -32768 can become 32768, which fits
                // these 32-bit means but not a Sample.
                for (std::size_t m = 0; m < means.size(); ++m)
                    means[m] = raw[m % raw.size()] * (m % 3 == 0 ? -1 : 1);
                // Working room for the kernel; what is left in it is not compared.
                std::vector<std::int32_t> boxes(count + box_a);
                std::vector<Sample> want(count), got(count);
                // The scale of a mean: 2^20 over the weights' sum.
                const auto scale = static_cast<std::int64_t>((1u << 20) / (box_a * box_b));
                plain.Middles(means.data(), count, box_a, box_b, scale, boxes.data(), want.data());
                k.Middles(means.data(), count, box_a, box_b, scale, boxes.data(), got.data());
                EXPECT_EQ(got, want) << what << ", boxes " << box_a << " and " << box_b;
                // The triangle as weights, one place at a time.
                for (std::size_t p = 0; p < count; p += 7) {
                    // A mean's weight is the number of pairs i, j that land on it: boxes 4 and 5
                    // give 1, 2, 3, 4, 4, 3, 2, 1, which add up to 20.
                    std::int64_t sum = 0;
                    for (std::size_t i = 0; i < box_a; ++i)
                        for (std::size_t j = 0; j < box_b; ++j) sum += means[p + i + j];
                    // The added half rounds to nearest and makes up for the scale being cut to a
                    // whole number. Boxes 1 and 3 have scale 349525: three means of 300 give 900 *
                    // 349525, which would shift down to 299 without the half and gives 300 with
                    // it.
                    EXPECT_EQ(want[p], static_cast<Sample>((sum * scale + (1 << 19)) >> 20))
                        << what << ", place " << p;
                }
            }
            // In place, as the first stretch of a recording is measured.
            std::vector<Sample> in_place(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(count));
            // The reference writes to a buffer apart, the other version over its own input; one
            // that read a sample after overwriting it would differ.
            std::vector<Sample> apart(count);
            plain.Centre(raw.data(), apart.data(), count, middles.data(), 300, 0, nullptr, nullptr, 0);
            k.Centre(in_place.data(), in_place.data(), count, middles.data(), 300, 0, nullptr, nullptr, 0);
            EXPECT_EQ(in_place, apart) << what << ", in place";
        }
    }
}

// A whole front end hands on the same halves and smoothed samples with any version.
TEST(FrontEndKernels, AFrontEndHandsOnTheSameWithAnyVersion) {
    std::mt19937 random(3);
    std::normal_distribution<double> hiss(0.0, 3000.0);
    std::vector<Sample> frames;
    for (int period = 0; period < 6000; ++period) {
        // Five periods hold one of 60 frames and four of 30, so 6000 periods make 216,000 frames.
        const int half = period % 5 == 0 ? 30 : 15;
        for (int i = 0; i < 2 * half; ++i) {
            const double v = (i < half ? 9000.0 : -9000.0) + 2000.0 * (period % 300 < 10);
            // Clamped before the cast, since converting a double outside the range of Sample is
            // undefined.
            frames.push_back(static_cast<Sample>(std::clamp(v + hiss(random), -32768.0, 32767.0)));
            frames.push_back(static_cast<Sample>(std::clamp(-v + hiss(random), -32768.0, 32767.0)));
        }
    }
    const auto run = [&](const FrontEndKernels& kernels, std::vector<HalfPeriod>& halves) {
        // A new front end for each run, so nothing learned from one version's run reaches the
        // next.
        AdaptiveFrontEnd front(44100, false, kernels);
        FrontEndBlock block;
        std::vector<Sample> smoothed;
        const std::size_t count = frames.size() / 2;
        for (std::size_t at = 0; at < count; at += 4099) {
            // The offset of 1 with stride 2 picks the second channel. Blocks of 4099 frames end
            // off any vector boundary, and the last holds the 2852 left over.
            front.Process(frames.data() + 2 * at + 1, std::min<std::size_t>(4099, count - at), 2, block);
            halves.insert(halves.end(), block.Halves.begin(), block.Halves.end());
            smoothed.insert(smoothed.end(), block.View().Data, block.View().Data + block.View().Count);
        }
        // The samples and halves still held back come out here; without them the end of the
        // recording would go uncompared.
        front.Finish(block);
        halves.insert(halves.end(), block.Halves.begin(), block.Halves.end());
        smoothed.insert(smoothed.end(), block.View().Data, block.View().Data + block.View().Count);
        return smoothed;
    };
    const std::vector<FrontEndKernels> versions = Versions();
    std::vector<HalfPeriod> want_halves;
    const std::vector<Sample> want = run(versions.back(), want_halves);
    // The 6000 periods have 12,000 halves before the hiss; the bound keeps the comparison from
    // passing on next to nothing.
    ASSERT_GT(want_halves.size(), 10000u);
    for (std::size_t v = 0; v + 1 < versions.size(); ++v) {
        std::vector<HalfPeriod> halves;
        EXPECT_EQ(run(versions[v], halves), want) << "version " << v;
        ASSERT_EQ(halves.size(), want_halves.size()) << "version " << v;
        for (std::size_t i = 0; i < halves.size(); ++i) {
            ASSERT_EQ(halves[i].Length, want_halves[i].Length) << "version " << v << ", half " << i;
            ASSERT_EQ(halves[i].High, want_halves[i].High) << "version " << v << ", half " << i;
        }
    }
}

}  // namespace
}  // namespace korvel::rescue
