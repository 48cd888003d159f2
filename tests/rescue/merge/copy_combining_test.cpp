/*
 * Damages copies of one file by hand, merges them with CombineCopies and checks the merged bytes,
 * their marks, the doubt lists and the record of which copy supplied what. In the main table a
 * case builds its copies, Combine passes them on in order, and the loop compares the result with
 * the case's body indices. Copy order matters: the first copy is the base that the others mend.
 * Later tests cover name bytes, fields taken over from a copy, and when a merged file counts as
 * whole.
 */
#include "rescue/merge/copy_combining.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/tape_copies.h"

namespace korvel::rescue {
namespace {

using testing::BinaryBody;
using testing::CleanCopy;
using testing::Cut;
using testing::Doubt;
using testing::DoubtName;
using testing::Misframe;

// Indices 0 to 5 hold the addresses and 6 to 37 the data, 4000h to 401Fh inclusive. The mended
// counts below rely on the total of 38.
const std::vector<std::uint8_t> kBody = BinaryBody(0x4000, 0x401F, 0x4000);  // 6 + 32 bytes

TapeFile Binary() { return CleanCopy(kBinaryType, "PROG", kBody); }

// Keeps the given order, which is how Mended and Lenders are indexed. The pointers reach into the
// caller's vector, which in the table test is a temporary, gone before the result is checked.
CombinedFile Combine(const std::vector<TapeFile>& copies) {
    std::vector<const TapeFile*> pointers;
    for (const TapeFile& copy : copies) pointers.push_back(&copy);
    return CombineCopies(pointers);
}

// The copies of one binary program, each damaged by hand, and what their combination must be:
// the body byte for byte, whether whole, which body bytes stay doubtful, and how many bytes
// each copy mended.
struct Case {
    const char* name;
    std::function<std::vector<TapeFile>()> copies;
    bool complete;
    std::vector<std::size_t> doubtful;  // body indices
    // One count per copy, in copy order. A byte counts for the copy whose reading replaces or
    // extends the first copy's, so the first entry is 0 in these cases.
    std::vector<std::size_t> mended;
    std::function<void(std::vector<std::uint8_t>&)> expected_change = nullptr;
};

TEST(CombineCopies, EachByteTheValueTheSurestCopiesAgreeOn) {
    const Case cases[] = {
        {"three clean copies",
         [] { return std::vector{Binary(), Binary(), Binary()}; }, true, {}, {0, 0, 0}},
        {"majority of three: one copy sure of a wrong byte",
         [] {
             std::vector copies{Binary(), Binary(), Binary()};
             // Copies 1 and 2 both hold the right byte; the credit goes to the earlier of them,
             // hence {0, 1, 0}.
             copies[0].Body[10] ^= 0x40;
             return copies;
         },
         true, {}, {0, 1, 0}},
        {"majority of three: the first two agree on a wrong byte",
         [] {
             std::vector copies{Binary(), Binary(), Binary()};
             // The vote can't know the true byte: two sure readings of 99h beat the right one, so
             // the expected body is changed to match.
             copies[0].Body[12] = copies[1].Body[12] = 0x99;
             return copies;
         },
         true, {}, {0, 0, 0},
         [](std::vector<std::uint8_t>& body) { body[12] = 0x99; }},
        {"two that disagree: the sure one wins",
         [] {
             std::vector copies{Binary(), Binary()};
             copies[0].Body[20] ^= 0x01;
             Doubt(copies[0], 20);
             // Byte 20 is taken from copy 1 and counts as mended. Byte 7 is wrong in copy 1, but
             // copy 0 is sure there, so the count stays at 1.
             copies[1].Body[7] ^= 0x80;
             Doubt(copies[1], 7);
             return copies;
         },
         true, {}, {0, 1}},
        {"two that disagree, both sure: the byte stays doubtful",
         [] {
             std::vector copies{Binary(), Binary()};
             copies[1].Body[9] ^= 0x10;
             return copies;
         },
         false, {9}, {0, 0}},
        {"two that agree, neither sure: the byte stays doubtful",
         [] {
             std::vector copies{Binary(), Binary()};
             // Agreement alone doesn't lift doubt: with 0.3 on both sides the value is right, yet
             // the file is not complete.
             Doubt(copies[0], 30, 0.3f);
             Doubt(copies[1], 30, 0.3f);
             return copies;
         },
         false, {30}, {0, 0}},
        {"graded margins: the clearer of two fairly sure copies wins by enough",
         [] {
             std::vector copies{Binary(), Binary()};
             // The lead is 0.9 - 0.5 = 0.4, enough to settle the byte. In the next case it is 0.9
             // - 0.6 = 0.3, which is not.
             copies[0].Marks[14].Margin = 0.9f;
             copies[1].Body[14] ^= 0x02;
             copies[1].Marks[14].Margin = 0.5f;
             return copies;
         },
         true, {}, {0, 0}},
        {"graded margins: too close a lead leaves the byte doubtful",
         [] {
             std::vector copies{Binary(), Binary()};
             // Copy 1 is the heavier, so its right value stands in the merged body, but a byte
             // still in doubt is not counted as mended.
             copies[0].Body[14] ^= 0x02;
             copies[0].Marks[14].Margin = 0.6f;
             copies[1].Marks[14].Margin = 0.9f;
             return copies;
         },
         false, {14}, {0, 0}},
        {"graded margins: a clearer second copy outweighs a fairly sure first",
         [] {
             std::vector copies{Binary(), Binary()};
             copies[0].Body[14] ^= 0x02;
             copies[0].Marks[14].Margin = 0.4f;
             copies[1].Marks[14].Margin = 1.0f;
             return copies;
         },
         true, {}, {0, 1}},
        {"a framing error mended by the other copy",
         [] {
             std::vector copies{Binary(), Binary()};
             Misframe(copies[0], 15, 0xFF);
             return copies;
         },
         true, {}, {0, 1}},
        {"two doubtful copies do not outvote a sure one",
         [] {
             std::vector copies{Binary(), Binary(), Binary()};
             // Both give 55h, but with 0.2 each, while copy 2 has no doubt there. Counting heads
             // would pick the wrong value.
             for (int k : {0, 1}) {
                 copies[k].Body[25] = 0x55;
                 Doubt(copies[k], 25, 0.2f);
             }
             return copies;
         },
         true, {}, {0, 0, 1}},
        {"the first copy cut short: the second lends the rest",
         [] {
             std::vector copies{Binary(), Binary()};
             // Copy 0 keeps indices 0 to 16, so copy 1 supplies 17 to 37, 21 bytes. Its doubt at
             // index 3 does no harm, as copy 0 is sure there.
             Cut(copies[0], 17);
             Doubt(copies[1], 3);
             return copies;
         },
         true, {}, {0, 38 - 17}},
        {"the second copy cut short still lends what it has",
         [] {
             std::vector copies{Binary(), Binary()};
             // Index 4 is within the 10 bytes copy 1 still has and is mended. Index 33 lies past
             // the cut, so its doubt remains.
             Doubt(copies[0], 4);
             Doubt(copies[0], 33);
             Cut(copies[1], 10);
             return copies;
         },
         false, {33}, {0, 1}},
        {"both cut short at different places: together whole",
         [] {
             // Bytes 0 to 11 come from copy 0, 12 to 29 from copy 1 and 30 to 37 from copy 2. Copy
             // 2 also holds 12 to 29, but the earlier copy gets the credit.
             std::vector copies{Binary(), Binary(), Binary()};
             Cut(copies[0], 12);
             Cut(copies[1], 30);
             return copies;
         },
         true, {}, {0, 30 - 12, 38 - 30}},
        {"all cut short before the end: not whole though every byte is sure",
         [] {
             std::vector copies{Binary(), Binary()};
             // The merged body is as long as the longest copy, 25 bytes, with 20 to 24 lent by
             // copy 1. The addresses call for 38, so it is not complete.
             Cut(copies[0], 20);
             Cut(copies[1], 25);
             return copies;
         },
         false, {}, {0, 5},
         [](std::vector<std::uint8_t>& body) { body.resize(25); }},
        {"bytes after the announced end are no part of the merged file",
         [] {
             std::vector copies{Binary(), Binary()};
             copies[1].Body.push_back(0x77);
             copies[1].Marks.push_back({0, 1.0f});
             return copies;
         },
         true, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CombinedFile combined = Combine(c.copies());
        std::vector<std::uint8_t> expected = kBody;
        if (c.expected_change) c.expected_change(expected);
        std::vector<std::size_t> doubtful;
        // Doubt is told twice, by a byte's margin and by the Doubtful list. Both are collected
        // here because they have to agree.
        for (std::size_t i = 0; i < combined.File.Marks.size(); ++i)
            if (combined.File.Marks[i].Margin < kDoubtfulMargin) doubtful.push_back(i);
        std::vector<std::uint32_t> listed;
        // File.Doubtful counts from the start of the file image, so body index 9 is listed as
        // kBodyOffset + 9.
        for (std::size_t i : c.doubtful) listed.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
        // Where copies disagree too closely, the heavier reading stands, doubtful (on equal
        // weight the first copy's).
        EXPECT_EQ(combined.File.Body, expected);
        EXPECT_EQ(combined.File.Marks.size(), combined.File.Body.size());
        EXPECT_EQ(doubtful, c.doubtful);
        EXPECT_EQ(combined.File.Doubtful, listed);
        EXPECT_TRUE(combined.File.FramingErrors.empty());
        EXPECT_EQ(combined.File.Complete, c.complete);
        // In every case here a file that is not complete either lacks bytes or doubts some.
        EXPECT_EQ(combined.AllThere, c.complete || !c.doubtful.empty());
        EXPECT_EQ(combined.Mended, c.mended);
    }
}

TEST(CombineCopies, NameBytesVotedLikeBodyBytes) {
    std::vector copies{Binary(), Binary(), Binary()};
    // Index 1 is doubtful in copy 0 alone, so the two sure copies settle it. Index 3 is doubtful
    // in both other copies, so copy 0's G stands by itself.
    DoubtName(copies[0], 1, 'Q');
    DoubtName(copies[1], 3, '?');
    DoubtName(copies[2], 3, '!');
    DoubtName(copies[2], 5, 'Z');  // past the name's end, where the others read a zero
    const CombinedFile combined = Combine(copies);
    // The length 6 is spelled out because the zeros padding the name would otherwise end the
    // string and go unchecked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(combined.File.Name), 6),
              std::string("PROG\0\0", 6));
    EXPECT_TRUE(combined.File.Doubtful.empty());
    EXPECT_TRUE(combined.File.Complete);

    // Where every copy doubts a name byte, the merged file doubts it too.
    std::vector unsure{Binary(), Binary()};
    DoubtName(unsure[0], 2, 'X');
    DoubtName(unsure[1], 2, 'Y');
    const CombinedFile doubted = Combine(unsure);
    EXPECT_EQ(doubted.File.Doubtful, std::vector<std::uint32_t>{formats::kNameOffset + 2});
    EXPECT_TRUE(doubted.File.Complete);  // the body is whole; the name's doubt is told apart
}

TEST(CombineCopies, TheFirstCopysPlaceAndTheLendersMarks) {
    std::vector copies{Binary(), Binary()};
    copies[0].Position = 111;
    copies[0].ShortHalf16 = 240;
    copies[0].Inverted = true;
    copies[0].Channel = ChannelUsed::Right;
    // The shift makes a mark's position show which copy it came from: a lent byte must bring its
    // own mark along, while the others keep copy 0's.
    for (ByteMark& mark : copies[1].Marks) mark.Position += 5'000'000;
    Doubt(copies[0], 8);
    const CombinedFile combined = Combine(copies);
    EXPECT_EQ(combined.File.Position, 111u);
    EXPECT_EQ(combined.File.ShortHalf16, 240u);
    EXPECT_TRUE(combined.File.Inverted);
    EXPECT_EQ(combined.File.Channel, ChannelUsed::Right);
    EXPECT_EQ(combined.File.Marks[8].Position, copies[1].Marks[8].Position);
    EXPECT_EQ(combined.File.Marks[9].Position, copies[0].Marks[9].Position);
    // Which copy each byte came from, for the report's page.
    ASSERT_EQ(combined.Lenders.size(), combined.File.Body.size());
    EXPECT_EQ(combined.Lenders[8], 1u);
    EXPECT_EQ(combined.Lenders[9], 0u);
}

// A BASIC body of one line: link, number, text, zero; then the zero link. `base` places it.
std::vector<std::uint8_t> BasicBody(std::uint16_t base) {
    // The line takes 8 bytes: 2 of link, 2 of number, 3 of text and a zero. The body starts at
    // base + 1, so for 2400h the line is at 2401h and its link, 2409h, points at the zero link.
    const std::uint16_t next = static_cast<std::uint16_t>(base + 9);
    return {static_cast<std::uint8_t>(next & 0xFF), static_cast<std::uint8_t>(next >> 8),
            10, 0, 0x95, ' ', '1', 0, 0, 0};
}

std::vector<std::uint8_t> TextBody(std::size_t blocks, std::uint8_t last) {
    std::vector<std::uint8_t> body(blocks * 256, 'A');
    body.back() = last;
    return body;
}

// The type's own rule decides once every byte is sure, whether or not the copies were
// called complete.
TEST(CombineCopies, WholeOnlyByTheTypesRule) {
    // In the BASIC, text and binary rows the copies' flag and the expected answer differ, which
    // shows that the type's rule overrides the flag. Type 42h has no such rule here, so the flag
    // decides.
    const struct {
        const char* name;
        std::uint8_t type;
        std::vector<std::uint8_t> body;
        bool copies_complete;
        bool whole;
    } cases[] = {
        {"BASIC whose links chain to a zero link", kBasicType, BasicBody(0x2400), false, true},
        {"BASIC whose link points elsewhere", kBasicType,
         [] { auto b = BasicBody(0x2400); b[7] = 'X'; return b; }(), true, false},
        {"BASIC without its zero link", kBasicType,
         [] { auto b = BasicBody(0x2400); b.resize(8); return b; }(), true, false},
        {"text ending its last block with 1Ah", kTextType, TextBody(2, 0x1A), false, true},
        {"text whose last block is short", kTextType,
         [] { auto b = TextBody(2, 0x1A); b.pop_back(); return b; }(), true, false},
        {"text whose last block ends otherwise", kTextType, TextBody(1, 'A'), true, false},
        {"another type read to its end", 0x42, {1, 2, 3}, true, true},
        {"another type whose copies were all cut", 0x42, {1, 2, 3}, false, false},
        {"a binary file whose addresses announce more", kBinaryType,
         [] { auto b = kBody; b.resize(20); return b; }(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector copies{CleanCopy(c.type, "P", c.body), CleanCopy(c.type, "P", c.body)};
        for (TapeFile& copy : copies) copy.Complete = c.copies_complete;
        const CombinedFile combined = Combine(copies);
        EXPECT_EQ(combined.File.Complete, c.whole);
        EXPECT_EQ(combined.AllThere, c.whole);
    }
}

TEST(CombineCopies, ProperLengthFromACopyOfThatLength) {
    // Of another type, the longer copy was cut inside damage: only the shorter one ended
    // properly, and the merged file is the longer one's length.
    std::vector copies{CleanCopy(0x42, "P", {1, 2, 3}), CleanCopy(0x42, "P", {1, 2, 3, 4, 5})};
    // Copy 0 is still called complete, but at 3 bytes, which says nothing about a merged length of
    // 5.
    copies[1].Complete = false;
    const CombinedFile combined = Combine(copies);
    EXPECT_EQ(combined.File.Body.size(), 5u);
    EXPECT_FALSE(combined.File.Complete);
}

}  // namespace
}  // namespace korvel::rescue
