#pragma once
// The adaptive front end's loops over every sample, in vector code: taking one channel's
// samples in, the running mean, the middle's triangle over the steps' means, and centring
// with the zone entries marked. Each comes in a version for 128-bit vectors, which every x86-64
// has, one for 256-bit AVX2 vectors and one for 512-bit AVX-512BW vectors, the widest the
// machine runs chosen once; elsewhere plain loops do the same. Every version gives the same
// results to the bit, so a recording reads the same on any machine.
#include <cstddef>
#include <cstdint>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue {

// What centring a stretch measured.
struct CentreSums {
    std::int32_t Distance = 0;  // the samples' distances from the middle, added
    std::int32_t Peak = 0;      // the largest distance, or the one given if larger
    std::uint32_t Entries = 0;  // the zone entries marked (none when not marking)
};

struct FrontEndKernels {
    // `count` samples of one channel, `stride` apart from `samples` on, each shifted down by
    // `shift` and, when `pairs`, added to the one before it shifted alike (`before` comes
    // before the first), into `to`.
    void (*Take)(const Sample* samples, std::size_t count, std::size_t stride, unsigned shift,
                 bool pairs, Sample before, Sample* to);
    // The running mean over 2^shift samples (shift 0 to 4) ending at each of `count` places of
    // `x`, which holds what Take made, with the 2^shift - 1 places before it in place, into
    // `z`: with more than one tap every other place makes the sum. Taken scaled down by
    // 2^shift, a mean stays in 16 bits and the vectors hold eight or sixteen samples; the bits
    // lost are the recording's own lowest ones.
    void (*Smooth)(unsigned shift, const Sample* x, std::size_t count, Sample* z);
    // Moves `count` samples of `q` by their middle (saturating at full scale) into `z`, which
    // may be `q` itself: `middles` holds one per step of eight from the first on, and one
    // after, and a sample's middle lies on the line from its step's to the next one's. When
    // `marks` is given it also sets bit i % 64 of marks[i / 64] for every i where the moved
    // sample enters the zone above h or the one below -h from the one before (for the first,
    // `before0`, already moved), and clears the others of those words; and in `ups`, as many
    // words, the bits of the moved samples above 0. `count` is at most a
    // stretch's 256 samples and a little more (the vector versions keep the way between
    // middles on the stack).
    CentreSums (*Centre)(const Sample* q, Sample* z, std::size_t count, const Sample* middles,
                         Sample h, Sample before0, std::uint64_t* marks, std::uint64_t* ups,
                         std::int32_t peak);
    // The middles of `count` places, the first on the means from m[0] on: the sum over
    // `box_a` places of the sums of `box_b` means, times `scale` in 1/2^20 rounded, into `to`;
    // `boxes` has room for count + box_a - 1 sums on their way.
    void (*Middles)(const std::int32_t* m, std::size_t count, std::size_t box_a,
                    std::size_t box_b, std::int64_t scale, std::int32_t* boxes, Sample* to);

    // The widest version this machine runs.
    static FrontEndKernels Best();
    // Every version this machine runs, the widest first, for tests that compare them.
    static std::size_t Available(FrontEndKernels* out, std::size_t room);
};

}  // namespace korvel::rescue
