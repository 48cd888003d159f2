/*
 * Checks the listings written beside tape images and the BASIC columns of the report. File makes
 * small files by hand and CorpusFile reads real images; they go through ListingFileName, DoubtsOf
 * and WriteListing, and the last test feeds both kinds to the report functions. Offsets in the
 * doubt lists count from the start of the image, so a body index is the offset less 16.
 */
#include "rescue/output/listing_output.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "files/test_files.h"
#include "rescue/output/report.h"

namespace korvel::rescue {
namespace {

using testfiles::Bytes;
using testfiles::TempDir;

// A name longer than six characters is cut. The marks are sized to the body, so tests can change a
// margin by body index.
TapeFile File(std::uint8_t type, const std::string& name, Bytes body) {
    TapeFile file;
    file.Type = type;
    for (std::size_t i = 0; i < 6 && i < name.size(); ++i) file.Name[i] = static_cast<std::uint8_t>(name[i]);
    file.Body = std::move(body);
    file.Marks.assign(file.Body.size(), ByteMark{});
    file.Complete = true;
    return file;
}

// Two lines, 10 and 20, linked as the machine links them, and the end link.
Bytes TwoLines() { return {0x29, 0x17, 10, 0, 'A', 0, 0x2F, 0x17, 20, 0, 'B', 0, 0, 0}; }

std::optional<TapeFile> CorpusFile(const std::string& name) {
    const Bytes image = testfiles::ReadBytes(testfiles::CorpusDir() / name);
    // An image too short to hold the 16 bytes before the body gives nothing. Otherwise byte 9 is
    // the type and bytes 10 to 15 are the name.
    if (image.size() < kBodyOffset) return std::nullopt;
    TapeFile file = File(image[9], std::string(image.begin() + 10, image.begin() + 16),
                         Bytes(image.begin() + kBodyOffset, image.end()));
    return file;
}

TEST(ListingFileName, BesideTheImageForBasicAndSavedText) {
    // The number is padded to two digits, the extension follows the type, and a dot inside the
    // name becomes an underscore. Types without a listing give no name at all.
    EXPECT_EQ(ListingFileName(1, File(0xD3, "GAME", {})), "01-GAME.bas");
    EXPECT_EQ(ListingFileName(12, File(0xEA, "a.b", {})), "12-a_b.txt");
    EXPECT_EQ(ListingFileName(3, File(0xD0, "CODE", {})), std::nullopt);
    EXPECT_EQ(ListingFileName(3, File(0x55, "ODD", {})), std::nullopt);
}

TEST(DoubtsOf, TakesEveryListOnceAsBodyOffsets) {
    TapeFile file = File(0xD3, "P", TwoLines());
    // Offset 23 is body index 7, whose margin is also set to 0 below. It must be reported as a
    // framing error and not a second time as doubtful.
    file.FramingErrors = {23};
    // Offsets 20 and 25 become body indices 4 and 9. Index 9 also has a low margin and must still
    // be listed once.
    file.Doubtful = {9, 20, 25};  // the type's doubt (offset 9) concerns no line
    file.Marks[9].Margin = 0.1f;   // the same byte as offset 25
    file.Marks[7].Margin = 0.0f;   // a framing error's margin
    file.Marks[2].Margin = 0.2f;   // doubtful by its margin alone
    // A margin equal to the limit is not doubtful, so index 3 is missing from the result.
    file.Marks[3].Margin = kDoubtfulMargin;
    const formats::ByteDoubts doubts = DoubtsOf(file);
    EXPECT_EQ(doubts.Framing, (std::vector<std::size_t>{7}));
    EXPECT_EQ(doubts.Doubtful, (std::vector<std::size_t>{2, 4, 9}));
}

TEST(WriteListing, WritesTheFormAskedAndNeverOverwritesUnlessAsked) {
    TempDir dir;
    TapeFile file = File(0xD3, "P", TwoLines());
    file.Doubtful = {20};
    EXPECT_EQ(WriteListing(dir / "p.bas", file, formats::ListingForm::Unicode, false).Outcome, WriteOutcome::Written);
    EXPECT_EQ(testfiles::ReadBytes(dir / "p.bas"),
              testfiles::Bytes(std::string_view("10 A\n'! СОМНИТЕЛЬНЫЙ БАЙТ 20\n20 B\n").begin(),
                               std::string_view("10 A\n'! СОМНИТЕЛЬНЫЙ БАЙТ 20\n20 B\n").end()));
    // Asking for another form doesn't count as leave to overwrite; the last argument alone gives
    // that.
    EXPECT_EQ(WriteListing(dir / "p.bas", file, formats::ListingForm::Raw, false).Outcome, WriteOutcome::Exists);
    EXPECT_EQ(WriteListing(dir / "p.bas", file, formats::ListingForm::Raw, true).Outcome, WriteOutcome::Written);
    // The raw form ends lines with CR LF and spells the note in Latin letters, where the Unicode
    // form has LF and Cyrillic.
    const std::string raw = "10 A\r\n'! somnitelxnyj bajt 20\r\n20 B\r\n";
    EXPECT_EQ(testfiles::ReadBytes(dir / "p.bas"), Bytes(raw.begin(), raw.end()));
    // A file that an existing link names is not written through it: kept, and when asked to
    // overwrite, the link itself is replaced.
    testfiles::WriteBytes(dir / "target", {'t'});
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link.bas").c_str()), 0);
    EXPECT_EQ(WriteListing(dir / "link.bas", file, formats::ListingForm::Raw, false).Outcome, WriteOutcome::Exists);
    EXPECT_EQ(WriteListing(dir / "link.bas", file, formats::ListingForm::Raw, true).Outcome, WriteOutcome::Written);
    // Still the single byte written above, so the write replaced the link and did not follow it.
    EXPECT_EQ(testfiles::ReadBytes(dir / "target"), (Bytes{'t'}));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.bas"));
    // A binary file has no listing: nothing is written.
    EXPECT_EQ(WriteListing(dir / "code.bas", File(0xD0, "C", {0, 0x40, 0, 0x40, 0, 0x40, 1}),
                           formats::ListingForm::Raw, false).Outcome,
              WriteOutcome::Written);
    // The outcome is Written although no file appears, so a caller can't take that outcome as
    // proof that a listing exists.
    EXPECT_FALSE(std::filesystem::exists(dir / "code.bas"));
}

TEST(WriteListing, TheCorpusProgramAsTheMachineListsIt) {
    const std::optional<TapeFile> bstect = CorpusFile("bstect.lvt");
    const Bytes list = testfiles::ReadBytes(testfiles::CorpusDir() / ".." / "listing" / "bstect.list");
    if (!bstect || list.empty()) GTEST_SKIP() << "the corpus is not at " << testfiles::CorpusDir();
    TempDir dir;
    ASSERT_EQ(WriteListing(dir / "b.bas", *bstect, formats::ListingForm::Raw, false).Outcome, WriteOutcome::Written);
    // The raw form has to match the stored listing byte for byte, line ends included.
    EXPECT_EQ(testfiles::ReadBytes(dir / "b.bas"), list);
}

// The report's BASIC columns: the name as the machine shows it, its KC, its lines, and the
// lines its listing notes.
TEST(Report, BasicFilesAsTheMachineShowsThem) {
    const std::optional<TapeFile> bstect = CorpusFile("bstect.lvt");
    if (!bstect) GTEST_SKIP() << "the corpus is not at " << testfiles::CorpusDir();
    // The two sums of one file differ, so the report's KC and its checksum must not be swapped or
    // merged.
    EXPECT_EQ(MachineKcText(*bstect), "02EBB0");
    EXPECT_EQ(ChecksumText(*bstect), "02EAA5") << "the data-byte sum stays as it was";
    EXPECT_EQ(BasicLinesText(*bstect), "135 (10-11380)");
    const std::optional<TapeFile> aerocobr = CorpusFile("aerocobr.lvt");
    // A hard failure, not a skip: the corpus was found above, so this image is expected as well.
    ASSERT_TRUE(aerocobr);
    EXPECT_EQ(MachineKcText(*aerocobr), "0EF660");
    EXPECT_EQ(BasicLinesText(*aerocobr), "-");

    RecordingReport report;
    report.Path = "side.wav";
    report.Result.Info.Rate = 44100;
    report.Result.Info.Channels = 1;
    TapeFile komp = File(0xD3, "kom\x07", TwoLines());
    komp.Body[0] = 0x99;  // line 10's link points elsewhere
    komp.Doubtful = {27};  // in line 20
    report.Result.Files = {komp, File(0xD0, "CODE", {0, 0x40, 0, 0x40, 0, 0x40, 1})};
    report.LvtNames = {"o/01-kom_.lvt", "o/02-CODE.lvt"};
    // Runs parallel to Files; the empty entry stands for the binary file, for which the JSON must
    // leave the listing field out.
    report.ListingNames = {"o/01-kom_.bas", ""};
    report.WriteErrors = {"", ""};
    const std::string table = ReportTable(report);
    // The name columns widen to the escaped name, two spaces apart.
    EXPECT_NE(table.find("kom\\x07  КОМ\\x07  C"), std::string::npos) << table;
    EXPECT_NE(table.find("2 (10-20)"), std::string::npos) << table;
    EXPECT_NE(table.find("отмечено в листинге: 2 (10, 20)"), std::string::npos) << table;
    EXPECT_NE(table.find("CODE     CODE     B"), std::string::npos) << table;
    const std::string json = ReportJson(std::span(&report, 1));
    // In the JSON the backslash of the escaped \x07 is itself escaped, so the text holds two of
    // them where the table has one.
    for (const char* field : {"\"name_text\": \"КОМ\\\\x07\"", "\"lines\": 2, \"first_line\": 10, \"last_line\": 20",
                              "\"marked_lines\": [\"10\", \"20\"]", "\"listing\": \"o/01-kom_.bas\"",
                              "\"name_text\": \"CODE\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    EXPECT_EQ(json.find("\"listing\": \"\""), std::string::npos) << "no listing named for the binary file";
}

}  // namespace
}  // namespace korvel::rescue
