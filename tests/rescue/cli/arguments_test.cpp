/*
 * Checks how a list of command-line words becomes an Arguments, and how finished reports become
 * one exit status. The parsing tests go through Parse and look at the fields, or at Error, which
 * is empty when the words can be used. The status tests fill RecordingReport and MergeReport by
 * hand, so no sound is read and no file written, and compare ExitStatus with a constant. Between
 * the two groups, the help text is searched for the options and statuses a user may look up.
 */
#include "rescue/cli/arguments.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/terminal_text.h"
#include "rescue/cli/recording_job.h"

namespace korvel::rescue {
namespace {

// The words are the arguments alone, with no program name in front. The vector lives only for the
// call, while the words are string literals that last the whole run.
Arguments Parse(std::vector<const char*> args) { return ParseArguments(args); }

TEST(ParseArguments, OptionsAndTheirValues) {
    // Recordings stand between and after the options and must keep their order. Values come both
    // as the next word and after "=".
    const Arguments a = Parse({"-o", "out", "--list", "a.wav", "--json", "-j", "3",
                               "--channel=right", "--inverse", "--force", "b.flac", "--merge"});
    EXPECT_TRUE(a.Error.empty()) << a.Error;
    EXPECT_EQ(a.OutputDir, "out");
    EXPECT_TRUE(a.List && a.Json && a.Inverse && a.Force && a.Merge);
    EXPECT_EQ(a.Jobs, 3u);
    EXPECT_EQ(a.Channel, ChannelMode::Right);
    EXPECT_EQ(a.Recordings, (std::vector<std::string>{"a.wav", "b.flac"}));

    // The defaults. Since a typed "-j 0" is refused further down, Jobs at 0 can only mean that no
    // count was given.
    const Arguments d = Parse({"x.wav"});
    EXPECT_EQ(d.OutputDir, ".");
    EXPECT_EQ(d.Jobs, 0u);
    EXPECT_EQ(d.Channel, ChannelMode::Best);
    EXPECT_FALSE(d.List || d.Json || d.Inverse || d.Force || d.Merge);

    // After "--" a word is a recording even if it looks like an option, so "--list" here lands in
    // Recordings and List stays false.
    const Arguments names = Parse({"--", "-odd.wav", "--list"});
    EXPECT_TRUE(names.Error.empty());
    EXPECT_FALSE(names.List);
    EXPECT_EQ(names.Recordings, (std::vector<std::string>{"-odd.wav", "--list"}));
    // A lone "-" is a recording name too, not an option with its letter missing.
    EXPECT_EQ(Parse({"--channel", "mix", "-"}).Recordings, (std::vector<std::string>{"-"}));
}

TEST(ParseArguments, ListingForms) {
    // Where --listing is repeated the last one wins: raw, then utf8, gives Unicode. --no-listing
    // clears Listings and leaves the form at its default.
    const struct {
        std::vector<const char*> args;
        bool listings;
        formats::ListingForm form;
    } cases[] = {
        {{"a.wav"}, true, formats::ListingForm::Unicode},
        {{"--listing", "raw", "a.wav"}, true, formats::ListingForm::Raw},
        {{"--listing=raw", "--listing=utf8", "a.wav"}, true, formats::ListingForm::Unicode},
        {{"a.wav", "--no-listing"}, false, formats::ListingForm::Unicode},
    };
    for (const auto& c : cases) {
        const Arguments a = Parse(c.args);
        EXPECT_TRUE(a.Error.empty()) << a.Error;
        // The label reads args[0], so a case added here needs at least one word.
        EXPECT_EQ(a.Listings, c.listings) << c.args[0];
        EXPECT_EQ(a.ListingForm, c.form) << c.args[0];
    }
}

TEST(ParseArguments, WhatCannotBeUsed) {
    // The first two rows name no recording. The others fail on a value that is unknown, zero,
    // followed by stray letters, empty or absent, on an unknown option, or on an empty name. Most
    // of them also name a.wav, so that a missing recording cannot be what makes them fail.
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"--list"},
        {"--channel", "centre", "a.wav"},
        {"-j", "0", "a.wav"},
        {"-j", "2x", "a.wav"},
        {"-j"},
        {"a.wav", "-o"},
        {"-o", "", "a.wav"},
        {"--what", "a.wav"},
        {"--listing", "koi7", "a.wav"},
        {"a.wav", "--listing"},
        {""},
    };
    for (const auto& args : bad) {
        const Arguments a = Parse(args);
        EXPECT_FALSE(a.Error.empty()) << (args.empty() ? "(none)" : args[0]);
    }
    // The option carries ESC and BEL, which a terminal would act on. The search is for the four
    // printable characters \x1B, with a capital B, and not for the ESC byte.
    EXPECT_NE(Parse({"--bad\x1b]0;x\x07", "a.wav"}).Error.find("\\x1B"), std::string::npos)
        << "an unknown option is shown escaped";
    // --help clears the complaint even though the unknown option comes before it.
    EXPECT_TRUE(Parse({"--bogus", "--help"}).Error.empty()) << "--help wins";
    EXPECT_TRUE(Parse({"--version"}).Version);
}

// A flag takes no value: "--force=no" must not force, nor "--inverse=no" invert.
TEST(ParseArguments, FlagsRefuseAValue) {
    for (const char* flag : {"--force=no", "--force=", "--inverse=no", "--list=yes", "--json=0",
                             "--help=1", "--version=x", "--merge=no"}) {
        const Arguments a = Parse({flag, "a.wav"});
        EXPECT_FALSE(a.Error.empty()) << flag;
        // The wording, "takes no value", is checked as well: an unknown option would also set
        // Error, and the test would then pass for the wrong reason.
        EXPECT_NE(a.Error.find("не принимает значения"), std::string::npos) << flag << ": " << a.Error;
    }
    EXPECT_TRUE(Parse({"--output=out", "--jobs=2", "--channel=left", "a.wav"}).Error.empty())
        << "options with values still take them after '='";
}

// The help is read in an 80-column terminal, and a status or option it leaves out is one a
// user cannot look up.
TEST(HelpText, FitsEightyColumnsAndNamesEveryOptionAndStatus) {
    const std::string help = HelpText("korvel-extract");
    std::istringstream lines(help);
    // Measured with Utf8Length and not line.size(), because a letter outside ASCII takes more than
    // one byte in UTF-8.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(console::Utf8Length(line), 80u) << line;
    for (const char* option : {"--output", "--jobs", "--list", "--json", "--html", "--channel",
                               "--inverse", "--force", "--merge", "--listing", "--no-listing",
                               "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The line break and the spaces tie each number to the start of a line, so a digit inside a
    // sentence does not count as an entry. They also fix the indent of the list.
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ", "\n  4  ", "\n  5  ",
                               "\n  6  ", "\n  7  ", "\n  128+N  "})
        EXPECT_NE(help.find(status), std::string::npos) << status;
}

// The exit status for a set of recordings: the worst thing that happened, in a fixed order.
TEST(ExitStatus, TheFirstReasonInItsOrderWins) {
    // Makes one file for each flag in complete, and beside it a WriteErrors entry at the same
    // index, where an empty string means no error. With write_error set, every file of the report
    // gets one.
    const auto report = [](Extraction::Outcome outcome, std::vector<bool> complete,
                           bool write_error = false) {
        RecordingReport r;
        r.Result.Result = outcome;
        for (bool c : complete) {
            TapeFile f;
            f.Complete = c;
            r.Result.Files.push_back(f);
            r.WriteErrors.push_back(write_error ? "failed" : "");
        }
        return r;
    };
    using O = Extraction::Outcome;
    const RecordingReport good = report(O::Read, {true, true});
    const RecordingReport partial = report(O::Read, {true, false});
    const RecordingReport empty = report(O::Read, {});
    const RecordingReport unwritten = report(O::Read, {true}, true);
    const RecordingReport unreadable = report(O::CannotOpen, {});
    // Complete stays true in the reports from here on, so what moves the status is the one field
    // set by hand.
    RecordingReport framing = report(O::Read, {true});
    framing.Result.Files[0].FramingErrors = {20};
    RecordingReport doubtful = report(O::Read, {true});
    doubtful.Result.Files[0].Doubtful = {30};
    RecordingReport doubtful_framing = doubtful;
    doubtful_framing.Result.Files[0].FramingErrors = {20};
    RecordingReport unchanged = report(O::Read, {true});
    unchanged.Unchanged = {true};
    RecordingReport report_unwritten = report(O::Read, {true});
    report_unwritten.FolderErrors = {"out/side/report.txt: exists"};
    // Read together, the rows give the order, worst first: unreadable, write failed, nothing
    // found, incomplete, doubtful, complete. For example, {empty, unwritten, partial} holds three
    // reasons and the failed write wins. One bad recording is enough, wherever it stands in the
    // list, and a read that failed counts as unreadable even with a whole file found before it.
    const struct {
        std::vector<RecordingReport> reports;
        int status;
    } cases[] = {
        {{good}, kExitComplete},
        {{good, good}, kExitComplete},
        {{partial}, kExitIncomplete},
        {{framing}, kExitIncomplete},
        {{empty}, kExitNothingFound},
        {{partial, empty}, kExitNothingFound},
        {{empty, unwritten, partial}, kExitWriteFailed},
        {{unwritten, unreadable}, kExitUnreadable},
        {{report(O::ReadFailed, {true})}, kExitUnreadable},
        {{doubtful}, kExitDoubtful},
        {{good, doubtful}, kExitDoubtful},
        {{doubtful, partial}, kExitIncomplete},
        {{doubtful_framing}, kExitIncomplete},
        {{unchanged}, kExitComplete},
        {{report_unwritten}, kExitWriteFailed},
        {{report_unwritten, empty}, kExitWriteFailed},
    };
    for (const auto& c : cases) EXPECT_EQ(ExitStatus(c.reports), c.status);
}

// With --merge, a merged file that has every byte counts in place of its copies: as whole, or
// as doubtful where it is not sure of some; one that lacks bytes counts beside them.
TEST(ExitStatus, AWholeMergedFileStandsForItsCopies) {
    // Three copies: the first complete but with a framing error, the second lacking bytes, the
    // third clean. Either of the first two alone makes the side incomplete.
    RecordingReport side;
    side.Result.Channel = ChannelUsed::Left;
    for (int i = 0; i < 3; ++i) {
        TapeFile file;
        file.Channel = ChannelUsed::Left;
        file.Complete = i != 1;
        if (i == 0) file.FramingErrors = {40};
        side.Result.Files.push_back(file);
        side.WriteErrors.emplace_back();
    }
    const std::vector<RecordingReport> reports = {side};
    // The middle number counts files from 1, so first is Files[0], the one with the framing error.
    const CopyLabel first{0, 1, ChannelUsed::Left}, second{0, 2, ChannelUsed::Left},
        third{0, 3, ChannelUsed::Left};
    // Complete and AllThere are set apart, because a file can have every byte and still not be
    // sure of some. Mended only has to be as long as From.
    const auto merged = [](std::vector<CopyLabel> from, bool complete, bool all_there,
                           std::vector<std::uint32_t> doubtful = {}) {
        MergedProgram program;
        program.From = std::move(from);
        program.Mended.assign(program.From.size(), 0);
        program.File.Complete = complete;
        program.File.Doubtful = std::move(doubtful);
        program.AllThere = all_there;
        return program;
    };
    // A merge of first and third leaves the second copy's missing bytes uncovered, so the side
    // stays incomplete. The labels on the right channel match no file of this left-channel report
    // and excuse nothing. A merged file that could not be written outranks the copies it mends.
    const struct {
        const char* name;
        std::vector<MergedProgram> programs;
        std::string write_error;
        int status;
    } cases[] = {
        {"nothing merged", {}, "", kExitIncomplete},
        {"both damaged copies mended", {merged({first, second}, true, true)}, "", kExitComplete},
        {"one damaged copy left out", {merged({first, third}, true, true)}, "", kExitIncomplete},
        {"the merged file only doubtful", {merged({first, second}, false, true, {30})}, "",
         kExitDoubtful},
        {"the merged file whole but its name doubtful", {merged({first, second}, true, true, {12})},
         "", kExitDoubtful},
        {"the merged file lacking bytes", {merged({first, second}, false, false)}, "",
         kExitIncomplete},
        {"copies of another channel", {merged({{0, 1, ChannelUsed::Right}, {0, 2, ChannelUsed::Right}}, true, true)},
         "", kExitIncomplete},
        {"the merged file not written", {merged({first, second}, true, true)}, "failed",
         kExitWriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeReport merge;
        merge.Programs = c.programs;
        // LvtNames and WriteErrors run parallel to Programs, so each gets one entry per program,
        // and none where nothing was merged.
        merge.LvtNames.assign(c.programs.size(), "merged/01-X.lvt");
        merge.WriteErrors.assign(c.programs.size(), c.write_error);
        EXPECT_EQ(ExitStatus(reports, &merge), c.status);
    }
    // Without a merge report the same copies are incomplete, which shows that the better statuses
    // above come from the merge.
    EXPECT_EQ(ExitStatus(reports), kExitIncomplete);
}

}  // namespace
}  // namespace korvel::rescue
