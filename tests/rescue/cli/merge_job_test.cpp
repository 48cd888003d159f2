/*
 * Runs the merge on hand-made damaged copies in a temporary folder and checks the files written,
 * the copies each is credited to and the exit status that follows. Side holds the copies, and
 * RunMerge takes them with one folder per recording. Arguments decides whether it writes and
 * whether it may replace a file that differs. The first test reuses one folder for several runs,
 * so its steps depend on their order.
 */
#include "rescue/cli/merge_job.h"

#include <gtest/gtest.h>

#include "files/test_files.h"
#include "rescue/cli/recording_job.h"
#include "support/tape_copies.h"

namespace korvel::rescue {
namespace {

using testfiles::ReadBytes;
using testfiles::TempDir;
using testing::BinaryBody;
using testing::CleanCopy;
using testing::Cut;
using testing::Doubt;

// Two programs under one name: one saved twice on the channel kept, the other twice on the
// channel not kept, each copy damaged.
struct Side {
    std::vector<RecordingReport> reports;
    // Goes by the same index as reports: others[0] holds the files of recording 0 from the channel
    // that was not kept.
    std::vector<std::vector<TapeFile>> others;
    // The undamaged originals, which the merged files must equal byte for byte.
    TapeFile first, second;

    Side() : reports(1), others(1) {
        first = CleanCopy(kBinaryType, "GAME", BinaryBody(0x4000, 0x40FF, 0x4000));
        second = CleanCopy(kBinaryType, "GAME", BinaryBody(0x8000, 0x80FF, 0x8000));
        first.Channel = ChannelUsed::Left;
        second.Channel = ChannelUsed::Right;
        reports[0].Path = "side.wav";
        reports[0].Result.Channel = ChannelUsed::Left;
        reports[0].Result.Files = {first, first};
        // The damage is at different places, 20 in one copy and 50 in the other, so each can
        // supply what the other lacks.
        Doubt(reports[0].Result.Files[0], 20);
        Cut(reports[0].Result.Files[1], 50);
        reports[0].WriteErrors.assign(2, "");
        others[0] = {second, second};
        Doubt(others[0][0], 7);
        Doubt(others[0][1], 9);
    }
};

TEST(RunMerge, WritesEachMergedProgramBesideItsCopiesUnderAnUnusedName) {
    const TempDir dir;
    Side side;
    Arguments args;
    const std::vector<std::filesystem::path> folders = {dir.path()};
    const MergeReport merge = RunMerge(side.reports, side.others, folders, args);
    ASSERT_EQ(merge.Programs.size(), 2u);
    // Both programs would be called 01-GAME.lvt. The second takes "-2" instead of overwriting the
    // first.
    const std::vector<std::string> names = {(dir / "merged/01-GAME.lvt").string(),
                                            (dir / "merged/01-GAME-2.lvt").string()};
    EXPECT_EQ(merge.LvtNames, names);
    EXPECT_EQ(merge.WriteErrors, std::vector<std::string>(2));
    EXPECT_EQ(ReadBytes(names[0]), side.first.LvtImage());
    EXPECT_EQ(ReadBytes(names[1]), side.second.LvtImage());
    EXPECT_EQ(merge.Programs[0].From,
              (std::vector<CopyLabel>{{0, 1, ChannelUsed::Left}, {0, 2, ChannelUsed::Left}}));
    EXPECT_EQ(merge.Programs[1].From,
              (std::vector<CopyLabel>{{0, 1, ChannelUsed::Right}, {0, 2, ChannelUsed::Right}}));
    // One count per copy, in the order of From: 0 for the copy that was only doubtful, 1 for the
    // one that was cut.
    EXPECT_EQ(merge.Programs[0].Mended, (std::vector<std::size_t>{0, 1}));
    // Both written copies are mended by a whole merged file.
    EXPECT_EQ(ExitStatus(side.reports), kExitIncomplete);
    EXPECT_EQ(ExitStatus(side.reports, &merge), kExitComplete);

    // Again: the same files are there, which is no error; one changed since is kept, and only
    // --force replaces it.
    const MergeReport again = RunMerge(side.reports, side.others, folders, args);
    EXPECT_EQ(again.WriteErrors, std::vector<std::string>(2));
    EXPECT_EQ(ExitStatus(side.reports, &again), kExitComplete);
    testfiles::WriteBytes(names[0], {'m', 'i', 'n', 'e'});
    const MergeReport changed = RunMerge(side.reports, side.others, folders, args);
    EXPECT_NE(changed.WriteErrors[0].find("--force"), std::string::npos) << changed.WriteErrors[0];
    // The merge itself is still whole, but a refused file counts as a failed write.
    EXPECT_EQ(ExitStatus(side.reports, &changed), kExitWriteFailed);
    args.Force = true;
    EXPECT_EQ(RunMerge(side.reports, side.others, folders, args).WriteErrors,
              std::vector<std::string>(2));
    EXPECT_EQ(ReadBytes(names[0]), side.first.LvtImage());
}

TEST(RunMerge, ListsWithoutWriting) {
    const TempDir dir;
    Side side;
    Arguments args;
    args.List = true;
    // This folder does not exist beforehand, so its absence afterwards shows that not even a
    // directory was made.
    const std::vector<std::filesystem::path> folders = {dir / "side"};
    const MergeReport merge = RunMerge(side.reports, side.others, folders, args);
    EXPECT_EQ(merge.Programs.size(), 2u);
    EXPECT_TRUE(merge.LvtNames.empty()) << "a list names no file, as none is written";
    EXPECT_FALSE(std::filesystem::exists(dir / "side"));
}

}  // namespace
}  // namespace korvel::rescue
