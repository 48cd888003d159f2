/*
 * Writes images into real temporary folders, then checks the outcome, the bytes under the name and
 * the names left in the folder. The Folder fixture opens a fresh OutputFolder for each case, so no
 * case sees another's files. A file, link, pipe or folder is put at the target name before Write()
 * is called, and the disk is looked at again afterwards, not just the outcome. WriteLvt() is
 * tested by path, in one folder shared by calls that build on each other.
 */
#include "rescue/output/output_folder.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "files/test_files.h"
#include "rescue/output/lvt_output.h"

namespace korvel::rescue {
namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testfiles::TempDir;

// The names in a folder, to show that no temporary is left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // The directory iterator promises no order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

struct Folder {
    TempDir dir;
    std::unique_ptr<OutputFolder> out;
    // Members are initialised in the order they are declared, so dir must stay above path, which
    // is built from it.
    fs::path path = dir / "side";

    Folder() {
        std::string error;
        out = OutputFolder::Open(dir.path(), "side", error);
        EXPECT_TRUE(out) << error;
    }
};

const Bytes kImage = {'L', 'V', 'O', 'V', 1, 2, 3};
const Bytes kOther = {'o', 'l', 'd'};

TEST(OutputFolder, WhatStandsAtTheNameDecides) {
    // Holds all seven bytes of kImage and one more, so a comparison that stopped at the image's
    // length would wrongly find them the same.
    const Bytes longer = {'L', 'V', 'O', 'V', 1, 2, 3, 4};
    struct Case {
        const char* what;
        std::optional<Bytes> there;  // the file at the name beforehand
        bool replace;
        WriteOutcome outcome;
        Bytes after;  // the bytes under the name afterwards
    };
    // Asking to replace matters only when the bytes differ: kImage gives Unchanged either way,
    // kOther gives Exists without it and Written with it. No value means no file, while Bytes{} is
    // a file of length zero, which still counts as something there.
    const Case cases[] = {
        {"nothing there", std::nullopt, false, WriteOutcome::Written, kImage},
        {"the same bytes", kImage, false, WriteOutcome::Unchanged, kImage},
        {"the same bytes, replacing asked", kImage, true, WriteOutcome::Unchanged, kImage},
        {"other bytes", kOther, false, WriteOutcome::Exists, kOther},
        {"other bytes, replaced", kOther, true, WriteOutcome::Written, kImage},
        {"a longer file with the same start", longer, false, WriteOutcome::Exists, longer},
        {"an empty file", Bytes{}, false, WriteOutcome::Exists, Bytes{}},
    };
    for (const Case& c : cases) {
        Folder f;
        const fs::path target = f.path / "01-X.lvt";
        if (c.there) testfiles::WriteBytes(target, *c.there);
        // Stays zero when nothing is at the name; it is used only for the Unchanged cases, where
        // the file was there beforehand.
        struct stat before {};
        ::stat(target.c_str(), &before);

        const WriteResult result = f.out->Write("01-X.lvt", kImage, c.replace);
        EXPECT_EQ(result.Outcome, c.outcome) << c.what;
        EXPECT_EQ(testfiles::ReadBytes(target), c.after) << c.what;
        EXPECT_EQ(Names(f.path), std::vector<std::string>{"01-X.lvt"}) << c.what;
        // A new file renamed over the name would bring another inode, and a rewrite in place
        // another time, so both are compared.
        if (c.outcome == WriteOutcome::Unchanged) {
            struct stat after {};
            ::stat(target.c_str(), &after);
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": an unchanged file is not rewritten";
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
        }
        EXPECT_EQ(WriteErrorText(result).empty(),
                  c.outcome == WriteOutcome::Written || c.outcome == WriteOutcome::Unchanged) << c.what;
    }
    EXPECT_NE(WriteErrorText({WriteOutcome::Exists}).find("--force"), std::string::npos);
}

// A symlink at the name is never followed: kept without replacing, replaced itself with it,
// and what it points to (outside the folder) is never written.
TEST(OutputFolder, ASymlinkAtTheNameIsNeverFollowed) {
    for (const bool replace : {false, true}) {
        Folder f;
        const fs::path victim = f.dir / "victim.txt";
        testfiles::WriteBytes(victim, kOther);
        fs::create_symlink(victim, f.path / "01-X.lvt");
        // The target does not exist, so a check that follows links would report nothing there, and
        // an open that creates would make the file at the far end.
        fs::create_symlink(f.dir / "nowhere", f.path / "02-X.lvt");

        EXPECT_EQ(f.out->Write("01-X.lvt", kImage, replace).Outcome,
                  replace ? WriteOutcome::Written : WriteOutcome::Exists);
        EXPECT_EQ(f.out->Write("02-X.lvt", kImage, replace).Outcome,
                  replace ? WriteOutcome::Written : WriteOutcome::Exists);
        EXPECT_EQ(testfiles::ReadBytes(victim), kOther) << "the link's target was written";
        EXPECT_FALSE(fs::exists(f.dir / "nowhere")) << "a dangling link's target was made";
        // is_symlink() looks at the link itself: without replacing it is still there, with
        // replacing a regular file has taken its name.
        EXPECT_EQ(fs::is_symlink(f.path / "01-X.lvt"), !replace);
        if (replace) {
            EXPECT_EQ(testfiles::ReadBytes(f.path / "01-X.lvt"), kImage);
        }
        EXPECT_EQ(Names(f.path), (std::vector<std::string>{"01-X.lvt", "02-X.lvt"}));
    }
}

// A pipe (which would hang an open for writing) or a folder at the name is refused, with or
// without replacing, and left as it is.
TEST(OutputFolder, APipeOrAFolderAtTheNameIsRefused) {
    for (const bool replace : {false, true}) {
        Folder f;
        ASSERT_EQ(::mkfifo((f.path / "01-X.lvt").c_str(), 0600), 0);
        fs::create_directory(f.path / "02-X.lvt");
        EXPECT_EQ(f.out->Write("01-X.lvt", kImage, replace).Outcome, WriteOutcome::NotRegular);
        EXPECT_EQ(f.out->Write("02-X.lvt", kImage, replace).Outcome, WriteOutcome::NotRegular);
        EXPECT_TRUE(fs::is_fifo(f.path / "01-X.lvt"));
        EXPECT_TRUE(fs::is_directory(f.path / "02-X.lvt"));
        EXPECT_EQ(Names(f.path), (std::vector<std::string>{"01-X.lvt", "02-X.lvt"}));
        EXPECT_FALSE(WriteErrorText({WriteOutcome::NotRegular}).empty());
    }
}

// Past a file-size limit the write fails with EFBIG and leaves nothing: neither the final name
// nor the temporary. Run in a child, which the limit and the ignored signal do not outlive.
TEST(OutputFolder, AFileSizeLimitLeavesNothingBehind) {
    Folder f;
    // Sixteen times the 4096-byte limit set in the child, so the write cannot fit.
    const Bytes big(64 * 1024, 0x55);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends the process; with it ignored the write returns EFBIG, which the
        // child can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The verdict goes back as an exit status, since a gtest failure recorded in the child's
        // copy of memory would not reach the parent. _exit() also runs no destructors, so the
        // child does not tear down the folder the parent still inspects.
        const WriteResult result = f.out->Write("01-BIG.lvt", big, false);
        ::_exit(result.Outcome == WriteOutcome::Failed && result.Errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not a failed write with EFBIG";
    // The streamed front() is evaluated only when the expectation fails, so only when there is a
    // name to show.
    EXPECT_TRUE(Names(f.path).empty()) << Names(f.path).front();
    EXPECT_NE(WriteErrorText({WriteOutcome::Failed, EFBIG}).find("предел"), std::string::npos);
    EXPECT_NE(WriteErrorText({WriteOutcome::Failed, ENOSPC}).find("нет места"), std::string::npos);
}

TEST(OutputFolder, TheFolderIsMadeButNeverALinkOrAFile) {
    TempDir dir;
    std::string error;
    EXPECT_TRUE(OutputFolder::Open(dir / "a" / "b", "side", error)) << error;
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "side"));
    EXPECT_TRUE(OutputFolder::Open(dir / "a" / "b", "side", error)) << "an existing folder is used";

    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    testfiles::WriteBytes(dir / "plain", kOther);
    for (const char* name : {"linked", "plain"}) {
        // Cleared so that the message for the first name cannot pass for the second's.
        error.clear();
        EXPECT_FALSE(OutputFolder::Open(dir.path(), name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_FALSE(OutputFolder::Open(dir / "plain", "side", error)) << "a file as the parent";
}

// The same by path, for files beside a recording's folder: never overwrites unless asked, and
// makes the folder it goes in.
TEST(WriteLvt, NeverOverwritesUnlessAsked) {
    TempDir dir;
    TapeFile file;
    file.Type = 0xD3;
    file.Name[0] = 'P';
    file.Body = {9, 8, 7};
    const Bytes image = file.LvtImage();
    testfiles::WriteBytes(dir / "old.lvt", kOther);
    // The order of these calls matters: refused, then replaced, and then the same call as the
    // first gives Unchanged because the bytes now match.
    EXPECT_EQ(WriteLvt(dir / "old.lvt", file, false).Outcome, WriteOutcome::Exists);
    EXPECT_EQ(testfiles::ReadBytes(dir / "old.lvt"), kOther);
    EXPECT_EQ(WriteLvt(dir / "old.lvt", file, true).Outcome, WriteOutcome::Written);
    EXPECT_EQ(testfiles::ReadBytes(dir / "old.lvt"), image);
    EXPECT_EQ(WriteLvt(dir / "old.lvt", file, false).Outcome, WriteOutcome::Unchanged);
    EXPECT_EQ(WriteLvt(dir / "merged" / "new.lvt", file, false).Outcome, WriteOutcome::Written);
    EXPECT_EQ(testfiles::ReadBytes(dir / "merged" / "new.lvt"), image);
    testfiles::WriteBytes(dir / "plain", kOther);
    // The parent is a plain file, so no folder can be made there, and asking to replace does not
    // help.
    const WriteResult failed = WriteLvt(dir / "plain" / "such.lvt", file, true);
    EXPECT_EQ(failed.Outcome, WriteOutcome::Failed);
    EXPECT_NE(failed.Errno, 0);
}

}  // namespace
}  // namespace korvel::rescue
