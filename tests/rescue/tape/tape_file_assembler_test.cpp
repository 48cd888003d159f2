#include "rescue/tape/tape_file_assembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::rescue {
namespace {

// Tape events as the byte stage hands them out, one sample position apart each.
class Events {
public:
    Events& Pilot() { return Add({TapeEventKind::PilotLocked, pos_, 0, false, false, false, 240}); }
    Events& Lost() { return Add({TapeEventKind::PilotLost, pos_}); }
    Events& Byte(std::uint8_t value, bool error = false) {
        return Add({TapeEventKind::Byte, pos_, value, error});
    }
    // A byte as the byte stage marks one: doubtful, and the level its start bit began with.
    Events& Marked(std::uint8_t value, bool doubtful, bool error = false, bool start_high = true) {
        TapeEvent event{TapeEventKind::Byte, pos_, value, error};
        event.Doubtful = doubtful || error;
        event.StartHigh = start_high;
        return Add(event);
    }
    Events& Bytes(const std::vector<std::uint8_t>& values) {
        for (std::uint8_t v : values) Byte(v);
        return *this;
    }
    Events& Header(std::uint8_t type, const char (&name)[7]) {
        for (int i = 0; i < 10; ++i) Byte(type);
        for (int i = 0; i < 6; ++i) Byte(static_cast<std::uint8_t>(name[i]));
        return *this;
    }
    Events& Ended(bool pilot_follows = false) {
        return Add({TapeEventKind::BytesEnded, pos_, 0, false, pilot_follows});
    }
    Events& End(bool cut = false) {
        return Add({TapeEventKind::RecordingEnded, pos_, 0, false, false, cut});
    }
    Events& Wait(std::uint64_t samples) {
        pos_ += samples;
        return *this;
    }
    std::vector<TapeFile> Files(std::uint64_t max_pause = 100000) const {
        TapeFileAssembler assembler(max_pause);
        std::vector<TapeFile> files;
        assembler.Take(events_, files);
        return files;
    }

private:
    Events& Add(TapeEvent e) {
        events_.push_back(e);
        pos_ += 10;
        return *this;
    }
    std::vector<TapeEvent> events_;
    std::uint64_t pos_ = 0;
};

// A BASIC program of two lines loaded at 0x2409: each link the address of the next line,
// then the zero link and the closing zeros.
const std::vector<std::uint8_t> kProgram = {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00,
                                            0x16, 0x24, 0x14, 0x00, 0x80, 0x31, 0x00,
                                            0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};

// A binary body of one data byte at 0x4000: start, end, run, then the data.
const std::vector<std::uint8_t> kOneByteBody = {0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0xAA};

TEST(TapeFileAssembler, ABinaryFileEndsWhereItsAddressesSay) {
    Events e;
    e.Wait(500).Pilot().Header(0xD0, "GAME\0\0").Ended().Pilot().Bytes(kOneByteBody).Bytes({1, 2}).Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    const TapeFile& f = files[0];
    EXPECT_EQ(f.Position, 500u);
    EXPECT_EQ(f.Type, 0xD0);
    EXPECT_EQ(f.TypeVotes, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Name), 4), "GAME");
    EXPECT_EQ(f.Body, kOneByteBody) << "the bytes after the announced end are not the file's";
    EXPECT_TRUE(f.Complete);
    EXPECT_TRUE(f.FramingErrors.empty());
}

// How a file ends decides whether it is complete.
TEST(TapeFileAssembler, CompletenessByTypeAndByHowTheBytesStop) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::vector<std::uint8_t> body;
        bool cut_inside_byte;  // the recording ends; else silence ends the bytes
        bool recording_ends;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"binary, the recording ends short", 0xD0, {0x00, 0x40, 0x02, 0x40, 0, 0, 1}, false, true, false},
        {"binary, silence before the end", 0xD0, {0x00, 0x40, 0x02, 0x40, 0, 0, 1}, false, false, false},
        {"binary, end below start: no data", 0xD0, {0x05, 0x40, 0x00, 0x40, 0, 0}, false, true, true},
        {"BASIC up to the silence", 0xD3, kProgram, false, false, true},
        {"BASIC up to the end of the recording", 0xD3, kProgram, false, true, true},
        {"BASIC cut inside a byte", 0xD3, kProgram, true, true, false},
        {"BASIC cut at a byte inside its text", 0xD3, {0x0F, 0x24, 0x0A, 0x00, 0x95}, false, true, false},
        {"BASIC broken off by silence before its zero link", 0xD3,
         {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00, 0x16}, false, false, false},
        {"unknown type up to the silence", 0x42, {9, 9}, false, false, true},
    };
    for (const Case& c : cases) {
        Events e;
        e.Pilot().Header(c.type, "NAME\0\0").Ended().Pilot().Bytes(c.body);
        if (c.recording_ends) {
            e.End(c.cut_inside_byte);
        } else {
            e.Ended().End();
        }
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u) << c.what;
        EXPECT_EQ(files[0].Complete, c.complete) << c.what;
        EXPECT_EQ(files[0].Body, c.body) << c.what << ": kept as far as it goes";
    }
}

TEST(TapeFileAssembler, TheTypeCopiesVoteAndANameErrorIsReportedAtItsOffset) {
    Events e;
    e.Pilot();
    for (int copy : {0xD3, 0x53, 0xD3, 0xD3, 0xD2, 0xD3, 0xD3, 0xD3, 0xD3, 0x13}) e.Byte(static_cast<std::uint8_t>(copy));
    e.Byte('A').Byte('B', true).Byte('C').Byte(0).Byte(0).Byte(0).Ended();
    e.Pilot().Byte(5).Byte(6, true).Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Type, 0xD3);
    EXPECT_EQ(files[0].TypeVotes, 7);
    EXPECT_EQ(files[0].FramingErrors, (std::vector<std::uint32_t>{11, 17}));
}

TEST(VoteType, MajorityWinsAndATieGoesToTheFirst) {
    const std::uint8_t majority[] = {1, 2, 2, 3, 2};
    const std::uint8_t tie[] = {7, 8, 8, 7};
    EXPECT_EQ(VoteType(majority).Type, 2);
    EXPECT_EQ(VoteType(majority).Votes, 3);
    EXPECT_EQ(VoteType(tie).Type, 7);
}

// Bytes inside a pilot tone that goes on are a glitch, in the header's tone and in the
// body's; the header starts where the tone ends, and the file still begins where the tone
// first did.
TEST(TapeFileAssembler, BytesInsideAPilotAreNoHeader) {
    Events e;
    e.Wait(100).Pilot().Byte(0xFF).Ended(true).Pilot().Header(0xD3, "PROG\0\0").Ended();
    e.Pilot().Byte(0xFF, true).Ended(true).Pilot().Bytes(kProgram).Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Position, 100u);
    EXPECT_TRUE(files[0].FramingErrors.empty()) << "the glitch's byte is gone with its error";
    EXPECT_EQ(files[0].Type, 0xD3);
    EXPECT_EQ(files[0].Body, kProgram);
    EXPECT_TRUE(files[0].Complete);
}

// The same program saved twice is two files; a body pilot that comes too late after its header
// is the start of the next file, and the lone header is kept, incomplete.
TEST(TapeFileAssembler, FileAfterFile) {
    Events e;
    e.Pilot().Header(0xD3, "TWICE\0").Ended().Pilot().Bytes(kProgram).Ended().Wait(5000);
    e.Pilot().Header(0xD3, "TWICE\0").Ended().Pilot().Bytes(kProgram).Ended().Wait(5000);
    e.Pilot().Header(0xD0, "LONELY").Ended().Wait(200000);
    e.Pilot().Header(0xD0, "LAST\0\0").Ended().Pilot().Bytes(kOneByteBody).End();
    const auto files = e.Files(100000);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].Body, files[1].Body);
    EXPECT_TRUE(files[0].Complete && files[1].Complete);
    EXPECT_EQ(files[2].Name[0], 'L');
    EXPECT_FALSE(files[2].Complete);
    EXPECT_TRUE(files[2].Body.empty());
    EXPECT_TRUE(files[3].Complete);
    EXPECT_LT(files[2].Position, files[3].Position);
}

// A dropout breaks a pilot tone off for a moment: the tone locks again, and the file goes on
// as if nothing had happened. A tone that breaks off for good and a later one are two tones.
TEST(TapeFileAssembler, ADropoutInsideAPilotChangesNothing) {
    Events e;
    e.Wait(100).Pilot().Wait(3000).Lost().Wait(50).Pilot().Header(0xD3, "DROP\0\0").Ended();
    e.Wait(20000).Pilot().Wait(900).Lost().Wait(50).Pilot().Bytes(kProgram).Ended().End();
    const auto files = e.Files(100000);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Position, 100u);
    EXPECT_EQ(files[0].Body, kProgram);
    EXPECT_TRUE(files[0].Complete);

    Events stray;
    stray.Wait(100).Pilot().Wait(10).Lost().Wait(500000).Pilot().Header(0xD3, "LATER\0").Ended();
    stray.Pilot().Bytes({1}).Ended().End();
    const auto later = stray.Files(100000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(later[0].Position, 500000u) << "the file begins at the tone that carries it";
}

TEST(TapeFileAssembler, AHeaderCutByTheEndIsKeptIncomplete) {
    Events e;
    e.Pilot().Bytes({0xD0, 0xD0, 0xD0}).End(true);
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Type, 0xD0);
    EXPECT_FALSE(files[0].Complete);
    Events lone_pilot;
    lone_pilot.Pilot().Lost().End();
    EXPECT_TRUE(lone_pilot.Files().empty()) << "a pilot tone alone is no file";
}

// Doubtful bytes are listed at their LVT offsets apart from the framing errors (a byte with
// both counts as a framing error); the type is doubtful when under half its copies agree, and
// the polarity comes from the first start bit of the header.
TEST(TapeFileAssembler, DoubtfulBytesAndPolarity) {
    for (bool high : {true, false}) {
        Events e;
        e.Pilot().Marked(0xD0, false, false, high);
        for (int i = 1; i < 10; ++i) e.Byte(0xD0);
        e.Bytes({'N', 'A'}).Marked('M', true).Bytes({'E', 0, 0}).Ended();
        e.Pilot().Bytes({0x00, 0x40}).Marked(0x01, true).Bytes({0x40, 0x00, 0x40});
        e.Marked(0x11, true, true).Marked(0x22, true).Ended().End();
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].Doubtful, (std::vector<std::uint32_t>{12, 18, 23}));
        EXPECT_EQ(files[0].FramingErrors, (std::vector<std::uint32_t>{22}));
        EXPECT_EQ(files[0].Inverted, !high);
        EXPECT_TRUE(files[0].HasDoubts());
    }

    Events split;
    split.Pilot();
    for (int i = 0; i < 4; ++i) split.Byte(0xD3);
    for (int i = 0; i < 3; ++i) split.Byte(0xD0);
    for (int i = 0; i < 3; ++i) split.Byte(0xEA);
    split.Bytes({'X', 0, 0, 0, 0, 0}).Ended().Pilot().Bytes({1, 2, 3}).Ended().End();
    const auto files = split.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Type, 0xD3);
    EXPECT_EQ(files[0].Doubtful, (std::vector<std::uint32_t>{9})) << "four copies in ten";
    EXPECT_TRUE(files[0].FramingErrors.empty());
}

}  // namespace
}  // namespace korvel::rescue

namespace korvel::rescue {
namespace {

TEST(BasicProgramClosed, TheLineChainMustReachItsZeroLink) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> body;
        bool closed;
    } cases[] = {
        {"two lines, zero link, closing zeros", kProgram, true},
        {"an empty program", {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0}, true},
        {"cut inside the second line", {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00, 0x16, 0x24, 0x14}, false},
        {"cut before the zero link", {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00}, false},
        {"a second link pointing elsewhere",
         {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00, 0x17, 0x24, 0x14, 0x00, 0x80, 0x31, 0x00, 0, 0}, false},
        {"a first link below its own line", {0x02, 0x00, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00}, false},
        {"nothing at all", {}, false},
    };
    for (const auto& c : cases) {
        TapeFile file;
        file.Type = kBasicType;
        file.Body = c.body;
        EXPECT_EQ(file.BasicProgramClosed(), c.closed) << c.what;
    }
}

}  // namespace
}  // namespace korvel::rescue
