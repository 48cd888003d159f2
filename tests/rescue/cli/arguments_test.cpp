#include "rescue/cli/arguments.h"

#include <gtest/gtest.h>

#include "rescue/cli/recording_job.h"

namespace korvel::rescue {
namespace {

Arguments Parse(std::vector<const char*> args) { return ParseArguments(args); }

TEST(ParseArguments, OptionsAndTheirValues) {
    const Arguments a = Parse({"-o", "out", "--list", "a.wav", "--json", "-j", "3",
                               "--channel=right", "--inverse", "--force", "b.flac"});
    EXPECT_TRUE(a.Error.empty()) << a.Error;
    EXPECT_EQ(a.OutputDir, "out");
    EXPECT_TRUE(a.List && a.Json && a.Inverse && a.Force);
    EXPECT_EQ(a.Jobs, 3u);
    EXPECT_EQ(a.Channel, ChannelMode::Right);
    EXPECT_EQ(a.Recordings, (std::vector<std::string>{"a.wav", "b.flac"}));

    const Arguments d = Parse({"x.wav"});
    EXPECT_EQ(d.OutputDir, ".");
    EXPECT_EQ(d.Jobs, 0u);
    EXPECT_EQ(d.Channel, ChannelMode::Best);
    EXPECT_FALSE(d.List || d.Json || d.Inverse || d.Force);

    const Arguments names = Parse({"--", "-odd.wav", "--list"});
    EXPECT_TRUE(names.Error.empty());
    EXPECT_FALSE(names.List);
    EXPECT_EQ(names.Recordings, (std::vector<std::string>{"-odd.wav", "--list"}));
    EXPECT_EQ(Parse({"--channel", "mix", "-"}).Recordings, (std::vector<std::string>{"-"}));
}

TEST(ParseArguments, ListingForms) {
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
        EXPECT_EQ(a.Listings, c.listings) << c.args[0];
        EXPECT_EQ(a.ListingForm, c.form) << c.args[0];
    }
}

TEST(ParseArguments, WhatCannotBeUsed) {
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
    EXPECT_NE(Parse({"--bad\x1b]0;x\x07", "a.wav"}).Error.find("\\x1B"), std::string::npos)
        << "an unknown option is shown escaped";
    EXPECT_TRUE(Parse({"--bogus", "--help"}).Error.empty()) << "--help wins";
    EXPECT_TRUE(Parse({"--version"}).Version);
}

// The exit status for a set of recordings: the worst thing that happened, in a fixed order.
TEST(ExitStatus, TheFirstReasonInItsOrderWins) {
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
    RecordingReport framing = report(O::Read, {true});
    framing.Result.Files[0].FramingErrors = {20};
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
    };
    for (const auto& c : cases) EXPECT_EQ(ExitStatus(c.reports), c.status);
}

}  // namespace
}  // namespace korvel::rescue
