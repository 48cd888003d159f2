/*
 * Works out the number of parallel jobs from plain numbers in JobsWithin, while the other
 * functions ask the system for those numbers, each with a fallback when the first source fails.
 */
#include "rescue/cli/job_limit.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <thread>
#include <sys/resource.h>
#include <system_error>

namespace korvel::rescue {

std::size_t JobsWithin(std::size_t wanted, std::size_t cores, std::size_t recordings,
                       std::uint64_t open_limit, std::size_t open_now) {
    std::size_t jobs = wanted != 0 ? wanted : std::max<std::size_t>(cores, 1);
    jobs = std::min(jobs, recordings);
    // Room for the report and the messages besides the jobs.
    constexpr std::uint64_t kSpare = 2;
    // Compared before subtracting, since the unsigned difference would wrap round to a huge
    // number. With a limit of 20 and 3 open, 15 are free, enough for 3 jobs of 4.
    const std::uint64_t free_handles = open_limit > open_now + kSpare ? open_limit - open_now - kSpare : 0;
    // The minimum is taken in 64 bits, so an unlimited count isn't cut short by the cast.
    jobs = static_cast<std::size_t>(std::min<std::uint64_t>(jobs, free_handles / kHandlesPerJob));
    return std::max<std::size_t>(jobs, 1);
}

std::size_t UsableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Fails, for one, where the kernel's mask is larger than cpu_set_t.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

std::uint64_t OpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return limit.rlim_cur;
}

std::size_t OpenFilesNow() {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    // An error midway drops the partial count.
    if (!error && count > 0) return count - 1;  // less the one listing them
    // Without /proc: every descriptor below the first thousand that is open.
    count = 0;
    for (int fd = 0; fd < 1024; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) ++count;
    return count;
}

}  // namespace korvel::rescue
