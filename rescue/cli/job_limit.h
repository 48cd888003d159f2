#pragma once
// How many recordings a run reads at once: what was asked (or one per core), no more than
// there are recordings, and no more than the open-file limit leaves room for, so that a low
// `ulimit -n` slows a run down instead of failing recordings.
#include <cstddef>
#include <cstdint>

namespace korvel::rescue {

// The descriptors one job holds at most: the recording, its folder, the file being written or
// compared, and one to spare for the audio library.
inline constexpr std::size_t kHandlesPerJob = 4;

// `wanted` jobs (0: `cores`) for `recordings`, within `open_limit` descriptors of which
// `open_now` are taken already; never less than one.
std::size_t JobsWithin(std::size_t wanted, std::size_t cores, std::size_t recordings,
                       std::uint64_t open_limit, std::size_t open_now);

// The cores this process may run on: those its affinity allows (as taskset or a container's
// cpuset set it), else those online; at least one.
std::size_t UsableCores();

// The process's soft limit of open descriptors (a large number when it has none) and how
// many are open now.
std::uint64_t OpenFileLimit();
std::size_t OpenFilesNow();

}  // namespace korvel::rescue
