/*
 * Checks how the files found on the two channels of one recording are merged into a single list.
 * The first three tests take the decisions one at a time: which score is better, whether two files
 * lie at the same place, and whether their headers agree. The pairing tests then feed whole files
 * in through Add, report reading with Progress or Finish, and collect results with TakeFinal.
 * FileAt and On build the input, and Names turns the chosen copies into a short string, so that
 * one comparison covers choice, channel and order.
 */
#include "rescue/merge/channel_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::rescue {
namespace {

// A file found at `at` (its first pilot), whose pilot ends 1000 samples later and whose last
// byte lies 5000 after that, named by one letter.
TapeFile FileAt(std::uint64_t at, char name, bool complete = true, std::size_t framing = 0,
                std::size_t doubtful = 0) {
    TapeFile file;
    file.Position = at;
    file.HeaderPosition = at + 1000;
    file.LastPosition = at + 6000;
    file.Name[0] = static_cast<std::uint8_t>(name);
    file.Complete = complete;
    file.Body.assign(10, 0);
    // Framing errors start at byte 16 and doubtful bytes at 20, both past the six name bytes at 10
    // to 15. Copies marked this way can therefore still match by header. Up to four framing errors
    // stay clear of the doubtful ones.
    for (std::size_t i = 0; i < framing; ++i) file.FramingErrors.push_back(static_cast<std::uint32_t>(16 + i));
    for (std::size_t i = 0; i < doubtful; ++i) file.Doubtful.push_back(static_cast<std::uint32_t>(20 + i));
    return file;
}

TEST(Better, CompleteFirstThenMoreBytesFramedThenFewerFramingErrorsThenFewerDoubtfulBytes) {
    // Each row settles on the first field that differs, so the later fields are often set to pull
    // the other way. In the rows on errors at one length, framed bytes and framing errors add up
    // to the same total, 9 + 1 against 8 + 2.
    const struct {
        const char* what;
        ChannelScore a, b;
        bool a_better;
    } cases[] = {
        // Complete, framed bytes, framing errors, doubtful, files, bytes.
        {"more complete files win over fewer errors", {2, 1, 9, 9, 2, 10}, {1, 20, 0, 0, 2, 20}, true},
        {"fewer framing errors of one length", {1, 9, 1, 9, 1, 10}, {1, 8, 2, 0, 1, 10}, true},
        {"more framing errors of one length lose", {1, 7, 3, 0, 1, 10}, {1, 8, 2, 0, 1, 10}, false},
        {"a copy cut short holds more bytes framed right", {0, 271, 5, 5, 1, 276}, {0, 40, 0, 0, 1, 40}, true},
        {"fewer doubtful bytes, the errors equal", {1, 10, 0, 1, 1, 10}, {1, 10, 0, 201, 1, 10}, true},
        {"more doubtful bytes lose however many files", {1, 10, 0, 5, 9, 99}, {1, 10, 0, 0, 1, 10}, false},
        {"then more files", {1, 10, 0, 0, 2, 10}, {1, 10, 0, 0, 1, 10}, true},
        {"then more bytes", {1, 10, 0, 0, 1, 11}, {1, 10, 0, 0, 1, 10}, true},
        {"a tie is not better", {1, 10, 0, 0, 1, 10}, {1, 10, 0, 0, 1, 10}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Better(c.a, c.b), c.a_better) << c.what;
        // A winning row must also lose when swapped. The tie row is left out, since neither side
        // is better there.
        if (c.a_better) {
            EXPECT_FALSE(Better(c.b, c.a)) << c.what << ", turned round";
        }
    }
    EXPECT_TRUE(Better(FileAt(0, 'A', true, 3), FileAt(0, 'A', false))) << "a whole copy with errors";
    EXPECT_TRUE(Better(FileAt(0, 'A', true, 0, 1), FileAt(0, 'A', true, 0, 4)));
    const std::vector<TapeFile> files = {FileAt(0, 'A', true, 1, 2), FileAt(9000, 'B', false, 0, 3)};
    const ChannelScore score = ScoreFiles(files);
    EXPECT_EQ(score.Complete, 1u);
    EXPECT_EQ(score.FramingErrors, 1u);
    // Both files count their header and 10 body bytes. The single framing error takes one off,
    // while the five doubtful bytes take off nothing.
    EXPECT_EQ(score.FramedBytes, 2 * (kBodyOffset + 10) - 1);
    EXPECT_EQ(score.Doubtful, 5u);
    EXPECT_EQ(score.Files, 2u);
    EXPECT_EQ(score.Bytes, 2 * (kBodyOffset + 10));
}

// A pilot from FileAt lasts 1000 samples, so the one at 1000 ends at 2000. A start at 1900 falls
// inside it, and one at 2100 does not.
TEST(SamePlace, CopiesAreFilesWhosePilotsOverlap) {
    EXPECT_TRUE(SamePlace(FileAt(1000, 'A'), FileAt(1000, 'A')));
    EXPECT_TRUE(SamePlace(FileAt(1000, 'A'), FileAt(1900, 'A'))) << "one channel locked later";
    EXPECT_TRUE(SamePlace(FileAt(1900, 'A'), FileAt(1000, 'A')));
    EXPECT_FALSE(SamePlace(FileAt(1000, 'A'), FileAt(2100, 'B')));
    EXPECT_FALSE(SamePlace(FileAt(1000, 'A'), FileAt(50000, 'A'))) << "saved twice";
}

// Copies must agree on the header bytes read clearly in both; a doubtful byte in either may
// differ.
TEST(SameHeader, TheTypeAndTheNameBytesReadClearlyAgree) {
    // A name shorter than six letters leaves the remaining bytes at their defaults, which still
    // count: GAME and GAME2 differ in the fifth.
    const auto named = [](std::uint8_t type, const char* name, std::vector<std::uint32_t> doubtful = {}) {
        TapeFile file;
        file.Type = type;
        for (std::size_t i = 0; i < 6 && name[i] != 0; ++i) file.Name[i] = static_cast<std::uint8_t>(name[i]);
        file.Doubtful = std::move(doubtful);
        return file;
    };
    EXPECT_TRUE(SameHeader(named(0xD0, "GAME"), named(0xD0, "GAME")));
    EXPECT_FALSE(SameHeader(named(0xD0, "GAME"), named(0xD0, "GAMF")));
    // Doubtful positions count from the start of the file, with the name at 10, so 13 is the
    // fourth letter. Marking 12 excuses the M, which agrees anyway, and the E against F still
    // tells the files apart.
    EXPECT_TRUE(SameHeader(named(0xD0, "GAME"), named(0xD0, "GAMF", {13}))) << "its fourth byte doubtful";
    EXPECT_FALSE(SameHeader(named(0xD0, "GAME"), named(0xD0, "GAMF", {12})));
    EXPECT_FALSE(SameHeader(named(0xD0, "GAME"), named(0xD3, "GAME")));
    TapeFile framing = named(0xD3, "GAME");
    // Byte 9 lies just before the name. With the error there, the type 0xD3 no longer counts
    // against 0xD0, as it did without one.
    framing.FramingErrors = {9};
    EXPECT_TRUE(SameHeader(named(0xD0, "GAME"), framing)) << "no copy of its type read cleanly";
    EXPECT_FALSE(SameHeader(named(0xD0, "GAME"), named(0xD0, "GAME2")));
}

// Writes each copy as its name letter, then r for the right channel or l otherwise, then a plus if
// the other channel's copy came with it.
std::string Names(const std::vector<ChosenCopy>& chosen) {
    std::string names;
    for (const ChosenCopy& c : chosen) {
        names += static_cast<char>(c.Kept.Name[0]);
        names += c.Kept.Channel == ChannelUsed::Right ? 'r' : 'l';
        if (c.Other) names += '+';
        names += ' ';
    }
    return names;
}

std::vector<TapeFile> On(ChannelUsed channel, std::vector<TapeFile> files) {
    for (TapeFile& file : files) file.Channel = channel;
    return files;
}

// Each file's better copy is kept, in recording order; files on one channel only are kept too.
TEST(CopyPairing, KeepsTheBetterCopyOfEachFileAndEveryLoneOne) {
    // A goes to the right because the left copy is incomplete, and B because one doubtful byte
    // beats two. C, D and E have no partner and come out as they are, in order of position across
    // both channels.
    CopyPairing pairing(100);
    pairing.Add(0, On(ChannelUsed::Left, {FileAt(1000, 'A', false), FileAt(20000, 'B', true, 0, 2),
                                          FileAt(60000, 'D')}));
    pairing.Add(1, On(ChannelUsed::Right, {FileAt(1200, 'A'), FileAt(20100, 'B', true, 0, 1),
                                           FileAt(40000, 'C'), FileAt(80000, 'E')}));
    pairing.Finish(0);
    pairing.Finish(1);
    std::vector<ChosenCopy> chosen;
    pairing.TakeFinal(chosen);
    EXPECT_EQ(Names(chosen), "Ar+ Br+ Cr Dl Er ");
    ASSERT_EQ(chosen.size(), 5u);
    ASSERT_TRUE(chosen[0].Other.has_value());
    EXPECT_EQ(chosen[0].Other->Channel, ChannelUsed::Left) << "the other copy is handed on";
    EXPECT_FALSE(chosen[0].Other->Complete);

    // L and R have overlapping pilots, 1000 to 2000 and 1100 to 2100, but their names differ with
    // no doubtful byte to excuse it. Place alone does not make a pair.
    CopyPairing two_programs(100);
    two_programs.Add(0, On(ChannelUsed::Left, {FileAt(1000, 'L'), FileAt(30000, 'M')}));
    two_programs.Add(1, On(ChannelUsed::Right, {FileAt(1100, 'R')}));
    two_programs.Finish(0);
    two_programs.Finish(1);
    std::vector<ChosenCopy> both;
    two_programs.TakeFinal(both);
    EXPECT_EQ(Names(both), "Ll Rr Ml ") << "two programs at one time are no copies";

    CopyPairing tie(100);
    // The right channel is added first on purpose: the tie goes to channel 0, not to whichever
    // copy arrived earlier.
    tie.Add(1, On(ChannelUsed::Right, {FileAt(1000, 'T')}));
    tie.Add(0, On(ChannelUsed::Left, {FileAt(1000, 'T')}));
    tie.Finish(0);
    tie.Finish(1);
    std::vector<ChosenCopy> tied;
    tie.TakeFinal(tied);
    EXPECT_EQ(Names(tied), "Tl+ ") << "the first channel on a tie";
}

// A file is final once the other channel has given its copy, or has read far enough past it
// with nothing open that could still become its copy.
TEST(CopyPairing, AFileWaitsForTheOtherChannelToReadPastIt) {
    CopyPairing pairing(500);
    std::vector<ChosenCopy> chosen;
    pairing.Add(0, On(ChannelUsed::Left, {FileAt(1000, 'A')}));
    pairing.Progress(0, 8000, std::nullopt);
    // A's last byte is at 7000, so a right channel read to 6000 could still deliver a copy.
    pairing.Progress(1, 6000, std::nullopt);
    pairing.TakeFinal(chosen);
    EXPECT_TRUE(chosen.empty()) << "the right channel has not read past it";

    pairing.Progress(1, 7000, 1500);
    pairing.TakeFinal(chosen);
    EXPECT_TRUE(chosen.empty()) << "the right channel has a file open inside its pilot";

    // Both copies are complete, and the three doubtful bytes here make the left one win.
    pairing.Add(1, On(ChannelUsed::Right, {FileAt(1500, 'A', true, 0, 3)}));
    pairing.Progress(1, 7000, std::nullopt);
    pairing.TakeFinal(chosen);
    EXPECT_EQ(Names(chosen), "Al+ ");

    chosen.clear();
    pairing.Add(0, On(ChannelUsed::Left, {FileAt(30000, 'B')}));
    // B's pilot runs from 30000 to 31000, so a file open at 31500 cannot overlap it. The right
    // channel has read 600 samples past B's last byte at 36000, more than the 500 given to the
    // constructor.
    pairing.Progress(1, 36600, 31500);
    pairing.TakeFinal(chosen);
    EXPECT_EQ(Names(chosen), "Bl ") << "the file open on the right began after B's pilot";

    // Emptying the list first lets the next check also show that B is not handed out a second
    // time.
    chosen.clear();
    pairing.Add(1, On(ChannelUsed::Right, {FileAt(31500, 'C')}));
    pairing.Progress(0, 36000, std::nullopt);
    pairing.TakeFinal(chosen);
    EXPECT_TRUE(chosen.empty()) << "the left channel has not read past C";
    // C ends at 37500, beyond the 36000 reported for the left. Finish releases it without further
    // progress, and the right channel need not be finished, since C came from there.
    pairing.Finish(0);
    pairing.TakeFinal(chosen);
    EXPECT_EQ(Names(chosen), "Cr ");
}

}  // namespace
}  // namespace korvel::rescue
