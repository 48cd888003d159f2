#pragma once
// The samples reader's searches for the clearest edge near a place, in vector code: the edges
// at consecutive places are sums of a few samples at consecutive addresses, so a vector holds
// the edges of eight or sixteen places at once, and the best of them is picked afterwards with
// the order of preference of the plain search (on a tie the place nearer the centre, and of
// two as near the earlier). Each comes in a plain version, one for 256-bit AVX2 vectors and
// one for 512-bit AVX-512 vectors, chosen once for the machine the program runs on; every
// version gives the same results to the bit.
//
// The vector versions read the samples of up to kEdgeSearchSlack places past the last place
// searched: the caller keeps that many readable samples past the last one a plain search
// reads (their values change nothing).
//
// All but the plain version order the places by a key: the edge times 256 plus the place's
// rank, 255 at the centre and one less for each place further in the order the plain search
// takes them (one before, one after, two before, ...). The largest key is the clearest edge,
// and of equal edges the one preferred. An edge of six samples lies within 19 bits, twice a
// rise and a middle edge within 21, so a key stays within 32 bits; the ranks of up to 193
// places stay above 0. A search within kEdgeSearchNarrowest, as a clean line asks for, is
// quicker in plain code inlined where it is called (NarrowClearest) than in any vector: the
// few keys are compared by a tree that waits on no branch and no memory, where a vector's
// horizontal maximum would take longer than the places it compares.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue {

// The farthest an edge is sought from its centre, in places.
constexpr std::size_t kEdgeSearchMaxReach = 96;
constexpr std::size_t kEdgeSearchSlack = 16;

// Where an edge is read from the smoothed samples: the level over the short half after a place
// less the level over the one before, each the sum of two means of `Taps` that together cover
// it, and, where `Middle` is not 0, a third mean `Middle` samples inside each half. With z the
// samples from the place on:
//   z[Taps-1] + z[Unit-1] - z[-1] - z[Taps-1-Unit] (+ z[Middle+Taps-1] - z[-Middle-1]).
struct EdgeShape {
    std::ptrdiff_t Unit = 0;
    std::ptrdiff_t Taps = 0;
    std::ptrdiff_t Middle = 0;
};

// The edge at the place `z` points at.
inline std::int64_t EdgeAt(const Sample* z, const EdgeShape& shape) {
    const std::int64_t edge = std::int64_t{z[shape.Taps - 1]} + z[shape.Unit - 1] - z[-1] -
                              z[shape.Taps - 1 - shape.Unit];
    if (shape.Middle == 0) return edge;
    return edge + z[shape.Middle + shape.Taps - 1] - z[-shape.Middle - 1];
}

// The clearest edge found: its place against the centre, and its size the way sought.
struct EdgeFound {
    std::ptrdiff_t Offset = 0;
    std::int64_t Strength = 0;
};

// A bit's end sought by its rise and its middle edge together: the clearest rise alone, and
// the places where twice the rise plus the middle edge (a middle that rises) and twice the
// rise less it (one that falls) are largest.
struct PairedEdges {
    EdgeFound Rise;
    std::ptrdiff_t WithRisingMiddle = 0;
    std::ptrdiff_t WithFallingMiddle = 0;
};

namespace edge_keys {

static_assert(2 * kEdgeSearchMaxReach < 256, "a place's rank fits below the edge in a key");
constexpr int kRankBits = 8;

// The place against the centre and the edge a key tells, without a branch: odd orders lie
// before the centre.
inline EdgeFound FoundBy(std::int32_t key) {
    const std::int32_t order = 255 - (key & 255);
    const std::int32_t before = -(order & 1);
    const std::int32_t far = (order + 1) >> 1;
    return {(far ^ before) - before, key >> kRankBits};
}

// The key of the place `d` from `centre`, its edge negated where `negate` is all ones.
inline std::int32_t KeyAt(const Sample* centre, const EdgeShape& shape, std::int32_t negate,
                          std::ptrdiff_t d) {
    const auto edge = static_cast<std::int32_t>(EdgeAt(centre + d, shape));
    const auto order = static_cast<std::int32_t>(d < 0 ? -2 * d - 1 : 2 * d);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>((edge ^ negate) - negate) << kRankBits) |
           (255 - order);
}

// The largest key of the places Lo to Lo + N - 1 from -Far on: of its halves, and theirs.
template <std::ptrdiff_t Far, std::ptrdiff_t Lo, std::ptrdiff_t N>
inline std::int32_t MostKey(const Sample* centre, const EdgeShape& shape, std::int32_t negate) {
    if constexpr (N == 1) {
        return KeyAt(centre, shape, negate, Lo - Far);
    } else {
        return std::max(MostKey<Far, Lo, N / 2>(centre, shape, negate),
                        MostKey<Far, Lo + N / 2, N - N / 2>(centre, shape, negate));
    }
}

template <std::ptrdiff_t Far>
inline EdgeFound NarrowOf(const Sample* centre, const EdgeShape& shape, std::int32_t negate) {
    return FoundBy(MostKey<Far, 0, 2 * Far + 1>(centre, shape, negate));
}

}  // namespace edge_keys

constexpr std::size_t kEdgeSearchNarrowest = 4;

// What EdgeSearch::Clearest finds, for a reach of at most kEdgeSearchNarrowest.
inline EdgeFound NarrowClearest(const Sample* centre, std::size_t reach, const EdgeShape& shape,
                                int sign) {
    const std::int32_t negate = sign < 0 ? -1 : 0;
    switch (reach) {
    case 0: return edge_keys::NarrowOf<0>(centre, shape, negate);
    case 1: return edge_keys::NarrowOf<1>(centre, shape, negate);
    case 2: return edge_keys::NarrowOf<2>(centre, shape, negate);
    case 3: return edge_keys::NarrowOf<3>(centre, shape, negate);
    default: return edge_keys::NarrowOf<4>(centre, shape, negate);
    }
}

struct EdgeSearch {
    // The clearest edge of `sign` (+1 rising, -1 falling) among the places within `reach`
    // (at most kEdgeSearchMaxReach) of the one `centre` points at.
    EdgeFound (*Clearest)(const Sample* centre, std::size_t reach, const EdgeShape& shape,
                          int sign);
    // The same with each place's middle edge, `back` places before it, paired in.
    PairedEdges (*Paired)(const Sample* centre, std::size_t reach, std::ptrdiff_t back,
                          const EdgeShape& shape, int sign);

    // The widest version this machine runs.
    static EdgeSearch Best();
    // Every version this machine runs, the widest first, the plain one last, for tests and
    // benchmarks that compare them; how many there are (those past `room` are not given).
    static std::size_t Available(EdgeSearch* out, std::size_t room);
};

}  // namespace korvel::rescue
