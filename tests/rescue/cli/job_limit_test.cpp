#include "rescue/cli/job_limit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace korvel::rescue {
namespace {

TEST(JobsWithin, AsAskedWithinTheRecordingsAndTheOpenFileLimit) {
    const struct {
        std::size_t wanted, cores, recordings;
        std::uint64_t limit;
        std::size_t open_now, jobs;
    } cases[] = {
        {0, 15, 200, 1024, 3, 15},       // one per core
        {0, 0, 200, 1024, 3, 1},         // the core count unknown
        {4, 15, 200, 1024, 3, 4},        // as asked
        {8, 15, 3, 1024, 3, 3},          // no more than recordings
        {0, 15, 200, 16, 3, 2},          // ulimit -n 16: (16 - 3 - 2) / 4
        {0, 15, 200, 16, 10, 1},         // no room at all: one all the same
        {0, 15, 200, 3, 10, 1},          // fewer than open now
        {0, 15, 200, UINT64_MAX, 3, 15}, // no limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobsWithin(c.wanted, c.cores, c.recordings, c.limit, c.open_now), c.jobs)
            << c.wanted << " wanted, limit " << c.limit << ", " << c.open_now << " open";
}

TEST(OpenFilesNow, CountsWhatIsOpen) {
    const std::size_t before = OpenFilesNow();
    EXPECT_GE(before, 3u);
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(OpenFilesNow(), before + 1);
    ::close(fd);
    EXPECT_EQ(OpenFilesNow(), before);
    EXPECT_GT(OpenFileLimit(), before);
}

}  // namespace
}  // namespace korvel::rescue

namespace korvel::rescue {
namespace {

// A process held to some of the machine's cores (taskset, a container's cpuset) counts those.
TEST(UsableCores, CountsTheCoresTheAffinityAllows) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCores(), static_cast<std::size_t>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t held = UsableCores();
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace korvel::rescue
