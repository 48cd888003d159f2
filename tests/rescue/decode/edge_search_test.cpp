#include "rescue/decode/edge_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korvel::rescue {
namespace {

std::vector<EdgeSearch> Versions() {
    std::vector<EdgeSearch> all(4);
    all.resize(std::min<std::size_t>(EdgeSearch::Available(all.data(), all.size()), all.size()));
    return all;
}

// The search as the samples reader first did it, written out on its own: every value of the
// window compared outwards from the centre, the earlier side first, a later one taken only
// when larger. What every version must find.
template <typename Value>
EdgeFound Outwards(std::size_t reach, Value value) {
    const auto far = static_cast<std::ptrdiff_t>(std::min(reach, kEdgeSearchMaxReach));
    EdgeFound best{0, value(0)};
    for (std::ptrdiff_t d = 1; d <= far; ++d)
        for (const std::ptrdiff_t at : {-d, d})
            if (value(at) > best.Strength) best = {at, value(at)};
    return best;
}

EdgeFound Outwards(const Sample* centre, std::size_t reach, const EdgeShape& shape, int sign) {
    return Outwards(reach, [&](std::ptrdiff_t d) { return (sign < 0 ? -1 : 1) * EdgeAt(centre + d, shape); });
}

// A window of samples with room before and after every read, the slack too. `kind` picks the
// values: any at full scale, a few levels only (so that many edges tie), or a line standing
// still with a few steps (ties everywhere but at the steps).
struct Window {
    static constexpr std::size_t kBefore = 256;
    std::vector<Sample> z;
    const Sample* Centre() const { return z.data() + kBefore + kEdgeSearchMaxReach; }

    Window(std::mt19937& random, int kind) : z(2 * kBefore + 2 * kEdgeSearchMaxReach + kEdgeSearchSlack) {
        std::uniform_int_distribution<int> any(-32768, 32767);
        std::uniform_int_distribution<int> few(-2, 2);
        Sample level = 0;
        for (Sample& s : z) {
            if (kind == 0) s = static_cast<Sample>(any(random));
            else if (kind == 1) s = static_cast<Sample>(few(random) * 16384 - (few(random) == 2 ? 1 : 0));
            else s = level = random() % 23 == 0 ? static_cast<Sample>(any(random)) : level;
        }
    }
};

// Shapes of the rates read: taps and a short half as at 32 to 96 kHz, a middle mean or none;
// and the largest a sum can be (six full-scale samples) at every place.
const EdgeShape kShapes[] = {{6, 2, 0}, {9, 4, 0}, {9, 2, 3}, {15, 8, 0}, {15, 2, 6}, {30, 16, 7}, {60, 16, 22}};

TEST(EdgeSearch, EveryVersionFindsWhatThePlainSearchFinds) {
    const std::vector<EdgeSearch> versions = Versions();
    ASSERT_GE(versions.size(), 1u);
    std::mt19937 random(5);
    std::size_t windows = 0;
    for (int kind = 0; kind < 3; ++kind)
        for (int trial = 0; trial < 150; ++trial) {
            const Window w(random, kind);
            const EdgeShape& shape = kShapes[static_cast<std::size_t>(trial) % std::size(kShapes)];
            for (std::size_t reach = 0; reach <= kEdgeSearchMaxReach + 4; reach += 1 + reach / 8)
                for (const int sign : {1, -1}) {
                    ++windows;
                    const EdgeFound want = Outwards(w.Centre(), reach, shape, sign);
                    for (std::size_t v = 0; v < versions.size(); ++v) {
                        const std::string what = "version " + std::to_string(v) + " of " +
                                                 std::to_string(versions.size()) + ", kind " +
                                                 std::to_string(kind) + ", reach " + std::to_string(reach);
                        const EdgeFound got = versions[v].Clearest(w.Centre(), reach, shape, sign);
                        ASSERT_EQ(got.Offset, want.Offset) << what;
                        ASSERT_EQ(got.Strength, want.Strength) << what;
                    }
                }
        }
    EXPECT_GT(windows, 10000u);
}

// Ties planted on a line flat but for single samples: with a short half as long as the
// smoothing, a sample stands out only in the edges at two places, rising at the one it ends
// the mean after (`Taps` - 1 before it) and falling at the one after it. The same edge at two
// places as near the centre on either side (the earlier wins), at two on one side (the nearer
// wins), at the centre and beside it, and at the ends of the reach.
TEST(EdgeSearch, OnATieEveryVersionTakesTheNearerAndOfTwoAsNearTheEarlier) {
    const EdgeShape shape{4, 4, 0};
    struct Case {
        std::vector<std::ptrdiff_t> rises;  // where an edge of 2000 lies, against the centre
        std::size_t reach;
        std::ptrdiff_t want;
        std::int64_t strength = 2000;
    };
    for (const Case& c : {Case{{-3, 3}, 5, -3}, Case{{3, -3}, 5, -3}, Case{{2, 4}, 6, 2},
                          Case{{-4, -2}, 6, -2}, Case{{0, -1, 1}, 3, 0}, Case{{-7, 7}, 7, -7},
                          Case{{7, 9}, 9, 7}, Case{{-96, 96}, 96, -96}, Case{{95, -96}, 96, 95},
                          Case{{-40, 41}, 50, -40}, Case{{-41, 40}, 50, 40}, Case{{-5, 5}, 4, 0, 0}}) {
        std::vector<Sample> z(1024, 0);
        const std::ptrdiff_t centre = 512;
        for (const std::ptrdiff_t rise : c.rises) z[static_cast<std::size_t>(centre + rise + shape.Taps - 1)] = 1000;
        for (const EdgeSearch& version : Versions()) {
            const EdgeFound got = version.Clearest(z.data() + centre, c.reach, shape, 1);
            EXPECT_EQ(got.Offset, c.want) << "reach " << c.reach << ", first rise " << c.rises[0];
            // Rises beyond the reach are not seen: the centre is as good as any there.
            EXPECT_EQ(got.Strength, c.strength) << "reach " << c.reach << ", first rise " << c.rises[0];
        }
    }
}

TEST(EdgeSearch, EveryVersionPairsTheMiddleEdgeAsThePlainSearch) {
    const std::vector<EdgeSearch> versions = Versions();
    const EdgeSearch plain = versions.back();
    std::mt19937 random(11);
    for (int kind = 0; kind < 3; ++kind)
        for (int trial = 0; trial < 150; ++trial) {
            const Window w(random, kind);
            const EdgeShape& shape = kShapes[static_cast<std::size_t>(trial) % std::size(kShapes)];
            // The middle edge two short halves back, and for some windows nearer than the
            // reach, where the places of rise and middle overlap.
            const std::ptrdiff_t back = trial % 3 == 0 ? 5 : 2 * shape.Unit;
            for (std::size_t reach = 0; reach <= kEdgeSearchMaxReach + 4; reach += 1 + reach / 8)
                for (const int sign : {1, -1}) {
                    const PairedEdges want = plain.Paired(w.Centre(), reach, back, shape, sign);
                    // The rise alone is the plain search's; the pairs the places where twice the
                    // rise and the middle edge, either way, are largest.
                    const auto edge = [&](std::ptrdiff_t d) { return (sign < 0 ? -1 : 1) * EdgeAt(w.Centre() + d, shape); };
                    const EdgeFound alone = Outwards(w.Centre(), reach, shape, sign);
                    ASSERT_EQ(want.Rise.Offset, alone.Offset);
                    ASSERT_EQ(want.Rise.Strength, alone.Strength);
                    ASSERT_EQ(want.WithRisingMiddle,
                              Outwards(reach, [&](std::ptrdiff_t d) { return 2 * edge(d) + edge(d - back); }).Offset);
                    ASSERT_EQ(want.WithFallingMiddle,
                              Outwards(reach, [&](std::ptrdiff_t d) { return 2 * edge(d) - edge(d - back); }).Offset);
                    for (std::size_t v = 0; v + 1 < versions.size(); ++v) {
                        const std::string what = "version " + std::to_string(v) + ", kind " +
                                                 std::to_string(kind) + ", reach " + std::to_string(reach);
                        const PairedEdges got = versions[v].Paired(w.Centre(), reach, back, shape, sign);
                        ASSERT_EQ(got.Rise.Offset, want.Rise.Offset) << what;
                        ASSERT_EQ(got.Rise.Strength, want.Rise.Strength) << what;
                        ASSERT_EQ(got.WithRisingMiddle, want.WithRisingMiddle) << what;
                        ASSERT_EQ(got.WithFallingMiddle, want.WithFallingMiddle) << what;
                    }
                }
        }
}

}  // namespace
}  // namespace korvel::rescue
