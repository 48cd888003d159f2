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
