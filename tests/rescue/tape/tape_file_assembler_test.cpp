#include "rescue/tape/tape_file_assembler.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvel::rescue {
namespace {

// Tape events as the byte stage hands them out, one sample position apart each.
class Events {
public:
    Events& Pilot() { return Add({TapeEventKind::PilotLocked, pos_, 0, false, false, false, 240}); }
    Events& Lost() { return Add({TapeEventKind::PilotLost, pos_}); }
    Events& Byte(std::uint8_t value, bool error = false) {
        TapeEvent event{TapeEventKind::Byte, pos_, value, error};
        event.Margin = error ? 0.0f : 1.0f;
        return Add(event);
    }
    // A byte as the byte stage marks one: doubtful (a low margin), read under damage, and the
    // level its start bit began with.
    Events& Marked(std::uint8_t value, bool doubtful, bool error = false, bool start_high = true,
                   bool damaged = false) {
        TapeEvent event{TapeEventKind::Byte, pos_, value, error};
        event.Doubtful = doubtful || error || damaged;
        event.Margin = error || damaged ? 0.0f : doubtful ? 0.2f : 1.0f;
        event.Damaged = damaged;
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
    // The samples from one event to the next from now on.
    Events& Every(std::uint64_t samples) {
        step_ = samples;
        return *this;
    }
    const std::vector<TapeEvent>& All() const { return events_; }
    std::vector<TapeFile> Files(std::uint64_t max_pause = 100000) const {
        TapeFileAssembler assembler(max_pause);
        std::vector<TapeFile> files;
        assembler.Take(events_, files);
        return files;
    }

private:
    Events& Add(TapeEvent e) {
        events_.push_back(e);
        pos_ += step_;
        return *this;
    }
    std::vector<TapeEvent> events_;
    std::uint64_t pos_ = 0;
    std::uint64_t step_ = 10;
};

// A BASIC program of two lines where the machine keeps it (1723h): each link the address of
// the next line, then the zero link and the machine's seven pad zeros.
const std::vector<std::uint8_t> kProgram = {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00,
                                            0x30, 0x17, 0x14, 0x00, 0x80, 0x31, 0x00,
                                            0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};
// The same program as castool sends it: no pad.
const std::vector<std::uint8_t> kProgramWithoutPad(kProgram.begin(), kProgram.end() - 7);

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

// Text bodies for the type EA: `blocks` blocks of 256 bytes, the last ending in 1Ah.
std::vector<std::uint8_t> TextBlocks(std::size_t blocks, std::uint8_t last = kTextEnd) {
    std::vector<std::uint8_t> text(blocks * kTextBlockBytes, 'A');
    for (std::size_t i = 0; i < text.size(); i += 40) text[i] = 0x0D;
    text.back() = last;
    return text;
}

// How a body's bytes stop, and what its type says of them, decide whether it is complete.
TEST(TapeFileAssembler, CompletenessByTypeAndByHowTheBytesStop) {
    enum class Stop { Silence, RecordingEnds, CutInsideByte };
    struct Case {
        const char* what;
        std::uint8_t type;
        std::vector<std::uint8_t> body;
        Stop stop;
        bool complete;
        std::vector<std::uint8_t> kept;  // the body kept, when not all of `body`
        bool last_misframed = false;     // its last byte has a framing error
    };
    std::vector<std::uint8_t> program_and_more = kProgram;
    program_and_more.insert(program_and_more.end(), {0x41, 0x42});
    const std::vector<std::uint8_t> program_and_three_pads(kProgram.begin(), kProgram.end() - 4);
    const std::vector<std::uint8_t> one_block = TextBlocks(1);
    const std::vector<std::uint8_t> block_cut_short(one_block.begin(), one_block.begin() + 78);
    const std::vector<Case> cases = {
        {"binary, every byte its addresses announce", 0xD0, kOneByteBody, Stop::Silence, true, {}},
        {"binary, the recording ends short", 0xD0, {0x00, 0x40, 0x02, 0x40, 0, 0, 1}, Stop::RecordingEnds, false, {}},
        {"binary, silence before the end", 0xD0, {0x00, 0x40, 0x02, 0x40, 0, 0, 1}, Stop::Silence, false, {}},
        {"binary, end below start: no data", 0xD0, {0x05, 0x40, 0x00, 0x40, 0, 0}, Stop::RecordingEnds, true, {}},
        {"binary, cut inside its addresses", 0xD0, {0x05, 0x40, 0x00}, Stop::CutInsideByte, false, {}},
        {"BASIC with the machine's pad", 0xD3, kProgram, Stop::Silence, true, {}},
        {"BASIC without a pad", 0xD3, kProgramWithoutPad, Stop::Silence, true, {}},
        {"BASIC without a pad, up to the end of the recording", 0xD3, kProgramWithoutPad, Stop::RecordingEnds, true, {}},
        {"BASIC cut inside its pad", 0xD3, program_and_three_pads, Stop::CutInsideByte, true, {}},
        {"BASIC: what follows the pad is not the file's", 0xD3, program_and_more, Stop::Silence, true, kProgram},
        {"BASIC cut inside a byte before its zero link", 0xD3,
         std::vector<std::uint8_t>(kProgram.begin(), kProgram.begin() + 12), Stop::CutInsideByte, false, {}},
        {"BASIC cut at a byte inside its text", 0xD3, {0x29, 0x17, 0x0A, 0x00, 0x95}, Stop::RecordingEnds, false, {}},
        {"BASIC broken off by silence before its zero link", 0xD3,
         {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x30}, Stop::Silence, false, {}},
        {"text, one block ending in 1Ah", 0xEA, TextBlocks(1), Stop::Silence, true, {}},
        {"text, its block not ending in 1Ah", 0xEA, TextBlocks(1, 'A'), Stop::Silence, false, {}},
        {"text, a block cut short", 0xEA, block_cut_short, Stop::Silence, false, {}},
        {"text, ending in 1Ah off a block's end", 0xEA, {'1', '0', ' ', 0x1A}, Stop::Silence, false, {}},
        {"unknown type up to the silence", 0x42, {9, 9}, Stop::Silence, true, {}},
        {"unknown type up to the end of the recording", 0x42, {9, 9}, Stop::RecordingEnds, true, {}},
        {"unknown type cut inside a byte", 0x42, {9, 9}, Stop::CutInsideByte, false, {}},
        {"unknown type ending in a misframed byte", 0x42, {9, 9}, Stop::Silence, false, {}, true},
        {"binary ending in a misframed byte", 0xD0, kOneByteBody, Stop::Silence, true, {}, true},
    };
    for (const Case& c : cases) {
        Events e;
        e.Pilot().Header(c.type, "NAME\0\0").Ended().Pilot();
        for (std::size_t i = 0; i < c.body.size(); ++i) e.Byte(c.body[i], c.last_misframed && i + 1 == c.body.size());
        if (c.stop == Stop::Silence) e.Ended().End();
        else e.End(c.stop == Stop::CutInsideByte);
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u) << c.what;
        EXPECT_EQ(files[0].Complete, c.complete) << c.what;
        EXPECT_EQ(files[0].Body, c.kept.empty() ? c.body : c.kept) << c.what << ": kept as far as it goes";
        EXPECT_EQ(files[0].Marks.size(), files[0].Body.size()) << c.what;
        EXPECT_EQ(files[0].FramingErrors.size(), c.last_misframed ? 1u : 0u) << c.what;
        EXPECT_TRUE(files[0].Doubtful.empty()) << c.what;
    }
}

// The machine's SAVE sends a text file as one header and then its blocks, each after a pilot
// tone of its own and a pause: one file, complete once a block ends in 1Ah.
TEST(TapeFileAssembler, ATextFileIsOneHeaderAndItsBlocks) {
    const struct {
        std::size_t blocks;
        std::uint8_t last;
        bool complete;
    } cases[] = {{1, kTextEnd, true}, {3, kTextEnd, true}, {8, kTextEnd, true}, {3, 'A', false}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> text = TextBlocks(c.blocks, c.last);
        Events e;
        e.Wait(100).Pilot().Header(0xEA, "LIST\0\0").Ended().Wait(60000);
        for (std::size_t b = 0; b < c.blocks; ++b) {
            const auto block = text.begin() + static_cast<std::ptrdiff_t>(b * kTextBlockBytes);
            e.Pilot().Wait(3000).Bytes({block, block + kTextBlockBytes}).Ended().Wait(60000);
        }
        e.End();
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u) << c.blocks << " blocks: a block's pilot is no new file";
        EXPECT_EQ(files[0].Position, 100u);
        EXPECT_EQ(files[0].Type, 0xEA);
        EXPECT_EQ(files[0].Body, text) << c.blocks << " blocks, one after another";
        EXPECT_EQ(files[0].Complete, c.complete) << c.blocks << " blocks";
        EXPECT_TRUE(files[0].FramingErrors.empty());
    }
}

// After a block that does not end the text, a pilot tone followed by a name header is the next
// file's: the text file ends, incomplete, and the new file is whole.
TEST(TapeFileAssembler, ANameHeaderAfterABlocksPilotIsANewFile) {
    const std::vector<std::uint8_t> text = TextBlocks(2);
    Events e;
    e.Pilot().Header(0xEA, "CUT\0\0\0").Ended().Wait(60000);
    e.Pilot().Bytes({text.begin(), text.begin() + 256}).Ended().Wait(60000);
    const std::uint64_t next = 200000;
    e.Wait(next - 200000);
    e.Pilot().Header(0xD0, "NEXT\0\0").Ended().Wait(60000).Pilot().Bytes(kOneByteBody).Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Type, 0xEA);
    EXPECT_EQ(files[0].Body, std::vector<std::uint8_t>(text.begin(), text.begin() + 256));
    EXPECT_FALSE(files[0].Complete) << "its last block did not end in 1Ah";
    EXPECT_EQ(files[1].Type, 0xD0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[1].Name), 4), "NEXT");
    EXPECT_EQ(files[1].Body, kOneByteBody);
    EXPECT_TRUE(files[1].Complete);
    EXPECT_GT(files[1].Position, files[0].LastPosition);
    EXPECT_LT(files[1].Position, files[1].HeaderPosition);
}

// Bytes that stop at damage and resume with no pilot tone between: the body goes on, and the
// bytes the gap must have held (by the byte length) are placeholders, reported as framing
// errors; the file keeps its length but is not complete. A gap far longer than any damage
// ends the body.
TEST(TapeFileAssembler, TheBodyGoesOnThroughAGap) {
    constexpr std::uint64_t kByte = 660;  // a byte's length at 15 samples a short half
    const std::vector<std::uint8_t> data = {0x00, 0x40, 0x09, 0x40, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        const char* what;
        std::uint8_t type;
        std::vector<std::uint8_t> body;
        std::size_t cut_at;       // the bytes stop after this many
        std::size_t lost;         // bytes the gap swallows
        std::vector<std::uint8_t> expected;
    };
    std::vector<std::uint8_t> with_holes = data;
    for (std::size_t i = 8; i < 11; ++i) with_holes[i] = 0;
    std::vector<std::uint8_t> program_with_hole = kProgram;
    program_with_hole[2] = 0;
    program_with_hole[3] = 0;
    std::vector<std::uint8_t> binary_tail_lost(data.begin(), data.begin() + 8);
    const std::vector<Case> cases = {
        {"binary: the addresses tell how many bytes", 0xD0, data, 8, 3, with_holes},
        {"BASIC: the chain still closes after the gap", 0xD3, kProgram, 2, 2, program_with_hole},
        {"unknown type: the bytes' spacing tells", 0x42, data, 8, 3, with_holes},
    };
    for (const Case& c : cases) {
        Events e;
        e.Pilot().Header(c.type, "GAP\0\0\0").Ended().Wait(60000).Pilot().Every(kByte);
        for (std::size_t i = 0; i < c.body.size(); ++i) {
            // The bytes end where the first lost one would begin.
            if (i == c.cut_at) e.Ended().Wait((c.lost - 1) * kByte);
            if (i >= c.cut_at && i < c.cut_at + c.lost) continue;
            // The reader marks the first byte after the gap a third of a byte late.
            if (i == c.cut_at + c.lost) e.Wait(kByte / 3).Every(2 * kByte / 3);
            e.Byte(c.body[i]);
            e.Every(kByte);
        }
        e.Ended().Wait(200000).End();
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u) << c.what;
        const TapeFile& f = files[0];
        EXPECT_EQ(f.Body, c.expected) << c.what;
        EXPECT_FALSE(f.Complete) << c.what;
        ASSERT_EQ(f.Marks.size(), f.Body.size()) << c.what;
        std::vector<std::uint32_t> holes;
        for (std::size_t i = c.cut_at; i < c.cut_at + c.lost; ++i) {
            holes.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
            EXPECT_EQ(f.Marks[i].Fault, ByteFault::Missing) << c.what;
            EXPECT_EQ(f.Marks[i].Margin, 0.0f) << c.what;
        }
        EXPECT_EQ(f.FramingErrors, holes) << c.what;
        for (std::size_t i = 1; i < f.Marks.size(); ++i)
            EXPECT_LT(f.Marks[i - 1].Position, f.Marks[i].Position) << c.what << " at " << i;
    }

    Events late;
    late.Pilot().Header(0xD0, "LATE\0\0").Ended().Wait(60000).Pilot().Every(kByte);
    late.Bytes(binary_tail_lost).Ended().Wait(500 * kByte).Bytes({9, 10}).Ended().End();
    const auto files = late.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Body, binary_tail_lost) << "bytes long after the body are not the file's";
    EXPECT_FALSE(files[0].Complete);
    EXPECT_TRUE(files[0].FramingErrors.empty());
}

// Bytes the reader read on through a dropout are its best guess: doubtful at their offsets.
// A type whose layout proves its length is still complete; any other is not, since damage may
// have swallowed or made bytes.
TEST(TapeFileAssembler, BytesReadUnderDamageAreDoubtful) {
    const struct {
        std::uint8_t type;
        std::vector<std::uint8_t> body;
        bool complete;
    } cases[] = {
        {0xD0, kOneByteBody, true},
        {0xD3, kProgram, true},
        {0x42, {1, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const auto& c : cases) {
        Events e;
        e.Pilot().Header(c.type, "HURT\0\0").Ended().Pilot();
        for (std::size_t i = 0; i < c.body.size(); ++i) e.Marked(c.body[i], false, false, true, i == 4 || i == 5);
        e.Ended().End();
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].Body, c.body);
        EXPECT_EQ(files[0].Complete, c.complete) << int(c.type);
        EXPECT_EQ(files[0].Doubtful, (std::vector<std::uint32_t>{kBodyOffset + 4, kBodyOffset + 5})) << int(c.type);
        EXPECT_TRUE(files[0].FramingErrors.empty());
        EXPECT_EQ(files[0].Marks[4].Fault, ByteFault::Damaged);
    }
}

// A text block that damage cut short, and the next block's pilot: the block held 256 bytes.
// The bytes lost go where the timing puts them: at the block's start when its first byte came
// late against the whole blocks before it, else at its end; in the first block nothing tells,
// and its bytes are doubtful.
TEST(TapeFileAssembler, ATextBlockCutShortKeepsItsLength) {
    constexpr std::uint64_t kByte = 660;
    const struct {
        const char* what;
        std::size_t block;      // the block damaged
        std::size_t lost_from;  // the bytes of it lost, from its start
        std::size_t lost;
        bool doubtful_block;    // its bytes read are doubtful
    } cases[] = {
        {"the end of the third block", 2, 200, 56, false},
        {"the start of the third block", 2, 0, 3, false},
        {"the end of the first block", 0, 250, 6, true},
    };
    const std::vector<std::uint8_t> text = TextBlocks(4);
    for (const auto& c : cases) {
        Events e;
        e.Pilot().Header(0xEA, "DAMAGE").Ended().Wait(60000).Every(kByte);
        for (std::size_t block = 0; block < 4; ++block) {
            e.Pilot().Wait(3000);
            for (std::size_t i = 0; i < kTextBlockBytes; ++i) {
                const bool lost = block == c.block && i >= c.lost_from && i < c.lost_from + c.lost;
                if (lost) e.Wait(kByte);
                else e.Byte(text[block * kTextBlockBytes + i]);
            }
            e.Ended().Wait(60000);
        }
        e.End();
        const auto files = e.Files();
        ASSERT_EQ(files.size(), 1u) << c.what;
        const TapeFile& f = files[0];
        ASSERT_EQ(f.Body.size(), text.size()) << c.what;
        std::vector<std::uint32_t> holes;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t block = i / kTextBlockBytes, at = i % kTextBlockBytes;
            if (block == c.block && at >= c.lost_from && at < c.lost_from + c.lost)
                holes.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
            else
                EXPECT_EQ(f.Body[i], text[i]) << c.what << ": byte " << i << " in its place";
        }
        EXPECT_EQ(f.FramingErrors, holes) << c.what;
        EXPECT_EQ(f.Doubtful.size(), c.doubtful_block ? kTextBlockBytes - c.lost : 0u) << c.what;
        EXPECT_FALSE(f.Complete) << c.what << ": bytes were never read";
    }
}

// Bytes the reader passed over without saying the bytes stopped: a byte whole bytes late
// keeps the places of those it missed.
TEST(TapeFileAssembler, ABytesLateArrivalKeepsThePlacesOfTheMissedOnes) {
    constexpr std::uint64_t kByte = 660;
    const std::vector<std::uint8_t> data = {0x00, 0x40, 0x07, 0x40, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8};
    Events e;
    e.Pilot().Header(0xD0, "SKIP\0\0").Ended().Wait(60000).Pilot().Every(kByte);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i == 9 || i == 10) e.Wait(kByte);
        else e.Byte(data[i]);
    }
    e.Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::uint8_t> expected = data;
    expected[9] = expected[10] = 0;
    EXPECT_EQ(files[0].Body, expected);
    EXPECT_EQ(files[0].FramingErrors, (std::vector<std::uint32_t>{kBodyOffset + 9, kBodyOffset + 10}));
    EXPECT_FALSE(files[0].Complete);
}

// A "pilot" that is a test tone, and bytes after it that make no header, give no file; a real
// header cut short is still kept, and so is one of framing errors throughout that a body
// follows (every stop bit misread, but a file).
TEST(TapeFileAssembler, BytesThatMakeNoHeaderAreNoFile) {
    const auto framing_errors = [](Events& e, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) e.Byte(0x00, true);
    };
    Events tone;
    tone.Pilot();
    framing_errors(tone, 16);
    tone.Ended().Wait(300000).End();
    EXPECT_TRUE(tone.Files().empty()) << "every byte a framing error";

    Events short_tone;
    short_tone.Pilot();
    framing_errors(short_tone, 5);
    short_tone.Ended().End();
    EXPECT_TRUE(short_tone.Files().empty()) << "a few bytes, every one a framing error";

    Events scattered;
    scattered.Pilot().Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 'A', 'B', 0, 0, 0, 0}).Ended().Wait(300000).End();
    EXPECT_TRUE(scattered.Files().empty()) << "ten type copies, no two alike";

    // A stretch of a damaged body taken for a pilot: bytes that frame, a few alike.
    const std::vector<std::uint8_t> body_bytes = {7, 7, 7, 0x20, 0x41, 0x41, 0x0D, 0x0A, 7, 0x31, 'A', 'B', 0, 0, 0, 0};
    Events alone;
    alone.Pilot().Bytes(body_bytes).Ended().Wait(300000).End();
    EXPECT_TRUE(alone.Files().empty()) << "three type copies in ten, and no body";
    Events with_body;
    with_body.Pilot().Bytes(body_bytes).Ended().Wait(60000).Pilot().Bytes({1, 2, 3}).Ended().End();
    ASSERT_EQ(with_body.Files().size(), 1u) << "a body followed: a damaged header";
    EXPECT_EQ(with_body.Files()[0].Doubtful, (std::vector<std::uint32_t>{9}));
    Events lone_real;
    lone_real.Pilot().Bytes({0xD0, 0xD0, 0x50, 0xD0, 0xD0, 0xD0, 0x12, 0xD0, 0x90, 0x33, 'A', 0, 0, 0, 0, 0});
    lone_real.Ended().Wait(300000).End();
    EXPECT_EQ(lone_real.Files().size(), 1u) << "most copies agree: a header whose body was lost";

    Events cut;
    cut.Pilot().Bytes({0xD0, 0xD0, 0xD0, 0xD0}).Ended().End();
    const auto cut_files = cut.Files();
    ASSERT_EQ(cut_files.size(), 1u) << "a header cut short";
    EXPECT_FALSE(cut_files[0].Complete);

    Events misframed;
    misframed.Pilot();
    for (int i = 0; i < 10; ++i) misframed.Byte(0xD0, true);
    for (char c : {'E', 'R', 'R', '\0', '\0', '\0'}) misframed.Byte(static_cast<std::uint8_t>(c), true);
    misframed.Ended().Wait(60000).Pilot();
    for (std::uint8_t b : kOneByteBody) misframed.Byte(b, true);
    misframed.Ended().End();
    const auto misframed_files = misframed.Files();
    ASSERT_EQ(misframed_files.size(), 1u) << "a body follows";
    EXPECT_EQ(misframed_files[0].Body, kOneByteBody);
    EXPECT_EQ(misframed_files[0].FramingErrors.size(), 1u + 6u + kOneByteBody.size());
}

// Music or speech before the files can hold a "tone" and bytes after it: every copy of the
// type framed wrong and saying nothing (zeros, as a line at one level reads, or no two alike
// in five), and a body framed wrong after another such tone. That is no file; the same with
// most of the body framed right, or with a type the copies repeat, is one.
TEST(TapeFileAssembler, BytesFromNoToneAreNoFile) {
    const auto side = [](std::uint8_t (*type)(int), int body_wrong) {
        Events events;
        events.Pilot();
        for (int i = 0; i < 10; ++i) events.Byte(type(i), true);
        for (int i = 0; i < 6; ++i) events.Byte(0, true);
        events.Ended().Wait(60000).Pilot();
        for (int i = 0; i < 12; ++i) events.Byte(static_cast<std::uint8_t>(i * 7), i < body_wrong);
        events.Ended().End();
        return events.Files().size();
    };
    const auto zeros = [](int) -> std::uint8_t { return 0x00; };
    const auto scattered = [](int i) -> std::uint8_t { return static_cast<std::uint8_t>(i * 29 + 3); };
    const auto odd_type = [](int) -> std::uint8_t { return 0x41; };
    EXPECT_EQ(side(zeros, 10), 0u) << "zeros framed wrong, a body framed wrong";
    EXPECT_EQ(side(scattered, 10), 0u) << "copies that agree nowhere";
    EXPECT_EQ(side(zeros, 4), 1u) << "most of the body framed right: a damaged header";
    EXPECT_EQ(side(odd_type, 12), 1u) << "a type repeated ten times: a tape with wrong stop bits";
}

// A link that does not point at the next line shows a misread byte: it is doubtful, at its
// LVT offset, and the program is still complete.
TEST(TapeFileAssembler, AWrongLinkIsADoubtfulByte) {
    std::vector<std::uint8_t> program = kProgram;
    program[6] = 0x31;
    Events e;
    e.Pilot().Header(0xD3, "LINKS\0").Ended().Pilot().Bytes(program).Ended().End();
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].Complete);
    EXPECT_EQ(files[0].Doubtful, (std::vector<std::uint32_t>{kBodyOffset + 6}));
    EXPECT_LT(files[0].Marks[6].Margin, kDoubtfulMargin);
    EXPECT_TRUE(files[0].FramingErrors.empty());
}

// While a file is being put together the assembler says since where (so that the other
// channel's copy can wait for it); a tone that broke off long ago holds nothing open.
TEST(TapeFileAssembler, SaysSinceWhereAFileIsOpen) {
    TapeFileAssembler assembler(1000);
    std::vector<TapeFile> done;
    Events header;
    header.Wait(500).Pilot().Header(0xD0, "OPEN\0\0").Ended();
    assembler.Take(header.All(), done);
    EXPECT_EQ(assembler.OpenSince(1000), std::optional<std::uint64_t>(500)) << "waiting for its body";
    Events body;
    body.Wait(1500).Pilot().Bytes(kOneByteBody);
    assembler.Take(body.All(), done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(assembler.OpenSince(3000), std::nullopt) << "delivered";

    Events tone;
    tone.Wait(5000).Pilot().Wait(100).Lost();
    assembler.Take(tone.All(), done);
    EXPECT_EQ(assembler.OpenSince(5500), std::optional<std::uint64_t>(5000)) << "a dropout in its tone, maybe";
    EXPECT_EQ(assembler.OpenSince(8000), std::nullopt) << "the tone stayed away";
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

    // A body's tone that breaks off for good: the next file's tone, long after, is not
    // the body's come back, and the next file's header is not the body.
    Events gone;
    gone.Pilot().Header(0xD0, "FIRST\0").Ended().Wait(1000).Pilot().Wait(10).Lost();
    gone.Wait(500000).Pilot().Header(0xD0, "NEXT\0\0").Ended().Pilot().Bytes(kOneByteBody).Ended().End();
    const auto next = gone.Files(100000);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_TRUE(next[0].Body.empty());
    EXPECT_EQ(next[1].Body, kOneByteBody);
    EXPECT_TRUE(next[1].Complete);

    Events stray;
    stray.Wait(100).Pilot().Wait(10).Lost().Wait(500000).Pilot().Header(0xD3, "LATER\0").Ended();
    stray.Pilot().Bytes({1}).Ended().End();
    const auto later = stray.Files(100000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_GT(later[0].Position, 500000u) << "the file begins at the tone that carries it";
}

TEST(TapeFileAssembler, AHeaderCutByTheEndIsKeptIncomplete) {
    Events e;
    e.Pilot().Header(0xD0, "FIRST\0").Ended().Pilot().Bytes(kOneByteBody).Ended().Wait(5000);
    e.Pilot().Wait(3000).Bytes({0xD0, 0xD0, 0xD0}).End(true);
    const auto files = e.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].Type, 0xD0);
    EXPECT_FALSE(files[1].Complete);
    EXPECT_GT(files[1].HeaderPosition, files[1].Position + 3000);
    EXPECT_EQ(files[1].LastPosition, files[1].HeaderPosition + 20) << "where its last byte begins";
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

// The program's end as the machine's loader finds it, and the links that do not point at the
// next line (each a misread byte, which the loader would mend).
TEST(BasicProgramEnd, TheLinesAreWalkedUpToTheZeroLink) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> body;
        std::optional<std::size_t> end;
        std::vector<std::size_t> wrong_link_bytes;
        std::vector<std::size_t> missing = {};  // placeholders written for a gap
    } cases[] = {
        {"two lines, zero link, pad", kProgram, 15, {}},
        {"two lines, no pad", kProgramWithoutPad, 15, {}},
        {"an empty program", {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0}, 2, {}},
        {"an empty line (the test-signal writer makes them)", {0x28, 0x17, 0x0A, 0x00, 0x00, 0x00, 0x00}, 7, {}},
        {"line number zero", {0x2A, 0x17, 0x00, 0x00, 0x95, 0x41, 0x00, 0x00, 0x00}, 9, {}},
        {"cut inside the second line", {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x30, 0x17, 0x14}, std::nullopt, {}},
        {"cut before the zero link", {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00}, std::nullopt, {}},
        {"a second link pointing elsewhere, its low byte",
         {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x31, 0x17, 0x14, 0x00, 0x80, 0x31, 0x00, 0, 0}, 15, {6}},
        {"a first link loaded elsewhere, both bytes", {0x0F, 0x24, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00}, 8, {0, 1}},
        {"a zero link that a clear byte follows was made by damage",
         {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, 0x14, 0x00, 0x80, 0x00, 0x00, 0x00},
         14, {6, 7}},
        {"nothing at all", {}, std::nullopt, {}},
        {"a zero link of placeholders is none",
         {0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         std::nullopt, {}, {6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const auto& c : cases) {
        TapeFile file;
        file.Type = kBasicType;
        file.Body = c.body;
        if (!c.missing.empty()) {
            file.Marks.assign(c.body.size(), ByteMark{});
            for (std::size_t i : c.missing) file.Marks[i] = {0, 0.0f, ByteFault::Missing};
        }
        EXPECT_EQ(file.BasicProgramEnd(), c.end) << c.what;
        EXPECT_EQ(file.BasicProgramClosed(), c.end.has_value()) << c.what;
        EXPECT_EQ(file.BasicWrongLinkBytes(), c.wrong_link_bytes) << c.what;
    }
}

}  // namespace
}  // namespace korvel::rescue

namespace korvel::rescue {
namespace {

// Whatever the byte stage tells, in whatever order, the files keep the record's rules: a mark
// per body byte, offsets in order inside the image, and "complete" only where the type's rule
// holds and no byte is a placeholder.
TEST(TapeFileAssembler, AnyRunOfEventsKeepsTheRecordsRules) {
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    const std::uint8_t types[] = {0xD0, 0xD3, 0xEA, 0x42, 0x00};
    std::size_t found = 0, complete = 0, missing = 0;
    for (int run = 0; run < 300; ++run) {
        std::vector<TapeEvent> events;
        std::uint64_t at = 0;
        const std::uint8_t type = types[next(5)];
        for (int i = 0; i < 3000; ++i) {
            at += 1 + next(next(50) == 0 ? 90000 : 700);
            TapeEvent e;
            e.Position = at;
            const std::uint32_t roll = next(100);
            if (roll < 3) {
                e.Kind = TapeEventKind::PilotLocked;
                e.ShortHalf16 = 200 + next(100);
            } else if (roll < 5) {
                e.Kind = TapeEventKind::PilotLost;
            } else if (roll < 9) {
                e.Kind = TapeEventKind::BytesEnded;
                e.PilotFollows = next(2) == 0;
            } else {
                e.Kind = TapeEventKind::Byte;
                // Mostly the type or small bytes, so headers, addresses and zero links come up.
                const std::uint32_t pick = next(4);
                e.Value = pick == 0 ? type : pick == 1 ? 0 : static_cast<std::uint8_t>(next(256));
                e.FramingError = next(20) == 0;
                e.Doubtful = e.FramingError || next(20) == 0;
                e.Margin = static_cast<float>(next(101)) / 100.0f;
            }
            events.push_back(e);
        }
        TapeEvent end;
        end.Kind = TapeEventKind::RecordingEnded;
        end.Position = at + 1;
        end.CutInsideByte = next(2) == 0;
        events.push_back(end);

        TapeFileAssembler assembler(40000);
        std::vector<TapeFile> files;
        assembler.Take(events, files);
        std::uint64_t last = 0;
        for (const TapeFile& f : files) {
            SCOPED_TRACE(testing::Message() << "run " << run << ", file at " << f.Position);
            EXPECT_GE(f.Position, last);
            last = f.Position;
            ASSERT_EQ(f.Marks.size(), f.Body.size());
            for (const std::vector<std::uint32_t>* offsets : {&f.FramingErrors, &f.Doubtful}) {
                for (std::size_t k = 0; k < offsets->size(); ++k) {
                    EXPECT_GE((*offsets)[k], 9u);
                    EXPECT_LT((*offsets)[k], f.LvtSize());
                    if (k > 0) {
                        EXPECT_LT((*offsets)[k - 1], (*offsets)[k]);
                    }
                }
            }
            for (const ByteMark& mark : f.Marks) missing += mark.Fault == ByteFault::Missing ? 1 : 0;
            if (!f.Complete) continue;
            ++complete;
            for (const ByteMark& mark : f.Marks) EXPECT_NE(mark.Fault, ByteFault::Missing);
            if (f.IsBinary()) {
                EXPECT_EQ(f.Body.size(), f.ExpectedBodyLength());
            } else if (f.IsBasic()) {
                EXPECT_TRUE(f.BasicProgramClosed());
            } else if (f.IsText()) {
                EXPECT_TRUE(f.TextBlocksClosed());
            } else {
                EXPECT_FALSE(f.Body.empty());
            }
        }
        found += files.size();
    }
    // The runs reach what the rules are about: files, complete ones, and gaps bridged.
    EXPECT_GT(found, 300u);
    EXPECT_GT(complete, 20u);
    EXPECT_GT(missing, 0u);
}

}  // namespace
}  // namespace korvel::rescue

namespace korvel::rescue {
namespace {

// Told that time has passed, the assembler finishes a body whose bytes stopped long ago and a
// header whose body never came, without waiting for the next pilot; told too early, nothing.
// Whenever it is told, the files are the same.
TEST(TapeFileAssembler, FilesWaitingOnlyForTimeAreFinishedAsItPasses) {
    constexpr std::uint64_t kByte = 660;
    Events e;
    e.Pilot().Header(0xD0, "SHORT\0").Ended().Wait(60000).Pilot().Every(kByte);
    e.Bytes({0x00, 0x40, 0x09, 0x40, 0x00, 0x40, 1, 2}).Ended().Every(10);
    const std::uint64_t body_stopped = e.All().back().Position;
    e.Wait(400000).Pilot().Header(0x42, "LONE\0\0").Ended();
    const std::uint64_t header_done = e.All().back().Position;
    e.Wait(900000).Pilot().Header(0xD3, "NEXT\0\0").Ended().Pilot().Bytes(kProgram).Ended().End();
    const std::vector<TapeFile> at_once = e.Files(100000);
    ASSERT_EQ(at_once.size(), 3u);

    TapeFileAssembler assembler(100000);
    std::vector<TapeFile> files;
    const std::vector<TapeEvent>& all = e.All();
    std::size_t taken = 0;
    const auto take_before = [&](std::uint64_t position) {
        while (taken < all.size() && all[taken].Position < position) assembler.Take(std::span(&all[taken++], 1), files);
        assembler.ReadTo(position, files);
    };
    take_before(body_stopped + 50 * kByte);
    EXPECT_TRUE(files.empty()) << "within a gap the body may still go on";
    take_before(body_stopped + 150 * kByte);
    ASSERT_EQ(files.size(), 1u) << "the gap is over";
    EXPECT_FALSE(files[0].Complete);
    take_before(header_done + 90000);
    EXPECT_EQ(files.size(), 1u) << "the body's pilot may still come";
    take_before(header_done + 110000);
    ASSERT_EQ(files.size(), 2u) << "the pause is over";
    take_before(all.back().Position + 1);
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].LvtImage(), at_once[i].LvtImage()) << i;
        EXPECT_EQ(files[i].Complete, at_once[i].Complete) << i;
    }
}

}  // namespace
}  // namespace korvel::rescue
