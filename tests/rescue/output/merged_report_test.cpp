/*
 * Checks how one merged program appears in the text table and in the JSON, and when it can stand
 * in for its copies. OneProgram() and Recordings() are a matched pair: the first number of each
 * From entry is an index into the recordings, so the two must change together. The text is
 * searched for exact fragments, spacing included.
 */
#include "rescue/output/merged_report.h"

#include <gtest/gtest.h>

namespace korvel::rescue {
namespace {

// From and Mended run in step, as do Programs, LvtNames and WriteErrors. Complete is left unset
// while AllThere is true, so the status reads incomplete even though StandsFor() accepts the
// copies.
MergeReport OneProgram() {
    MergedProgram program;
    program.File.Type = kBinaryType;
    const std::uint8_t name[6] = {'G', 0x01, 'M', 0, 0, 0};  // a control byte in the name
    std::copy(std::begin(name), std::end(name), program.File.Name);
    program.File.Body = {0x00, 0x40, 0x01, 0x40, 0x00, 0x40, 0xAA, 0xBB};
    program.File.Doubtful = {17, 23};
    program.From = {{0, 1, ChannelUsed::Left}, {1, 3, ChannelUsed::Right}};
    program.Mended = {0, 5};
    program.AllThere = true;
    MergeReport merge;
    merge.Programs = {program};
    merge.LvtNames = {"out/a/merged/01-G_M.lvt"};
    merge.WriteErrors = {""};
    return merge;
}

std::vector<RecordingReport> Recordings() {
    std::vector<RecordingReport> reports(2);
    reports[0].Path = "a.wav";
    reports[1].Path = "b\x1b.wav";
    return reports;
}

TEST(MergedReport, TableNamesTheCopiesAndWhatEachMended) {
    const std::string table = MergedTable(OneProgram(), Recordings());
    // KC 0165 is AA + BB, the two bytes after the three address words; 24 is the 8 body bytes and
    // 16 more.
    EXPECT_NE(table.find("01  G\\x01M  B  4000,4001,4000  24      0165    неполный"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("неполный, сомнительные байты: 2 (17, 23)"), std::string::npos) << table;
    EXPECT_NE(table.find("копии: a.wav #01 левый, b\\x1B.wav #03 правый\n"), std::string::npos)
        << table;
    // The 5 follows the label directly, with no entry before it for the copy that mended nothing;
    // the JSON lists that copy with 0 bytes.
    EXPECT_NE(table.find("исправлено байт: 5 из b\\x1B.wav #03 правый\n"), std::string::npos)
        << table;
    EXPECT_NE(table.find("файл: out/a/merged/01-G_M.lvt\n"), std::string::npos) << table;
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
    EXPECT_EQ(MergedTable({}, Recordings()), "Копий одной программы не найдено.\n");
}

TEST(MergedReport, JsonMemberOfTheWholeReport) {
    const std::vector<RecordingReport> reports = Recordings();
    const std::string json = ReportJson(reports, MergedJson(OneProgram(), reports));
    const std::string from = "\"merged_from\": [{\"recording\": \"a.wav\", \"index\": 1, "
                             "\"channel\": \"left\"}, {\"recording\": \"b\\u001B.wav\", "
                             "\"index\": 3, \"channel\": \"right\"}]";
    const std::string mended = "\"mended\": [{\"recording\": \"a.wav\", \"index\": 1, "
                               "\"channel\": \"left\", \"bytes\": 0}, {\"recording\": "
                               "\"b\\u001B.wav\", \"index\": 3, \"channel\": \"right\", "
                               "\"bytes\": 5}]";
    EXPECT_NE(json.find(from), std::string::npos) << json;
    EXPECT_NE(json.find(mended), std::string::npos) << json;
    EXPECT_NE(json.find("\"doubtful\": [17, 23]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"name\": \"G\\\\x01M\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"status\": \"incomplete\""), std::string::npos) << json;
    // The array closes the top-level object, after the recordings.
    EXPECT_EQ(json.substr(json.size() - 5), "}\n]}\n") << json;
    EXPECT_NE(json.find("\n], \"merged\": [\n  {\"index\": 1,"), std::string::npos) << json;
    EXPECT_EQ(ReportJson({}, MergedJson({}, {})), "{\"recordings\": [], \"merged\": []}\n");
    EXPECT_EQ(ReportJson({}), "{\"recordings\": []}\n");
}

TEST(MergedReport, AMergedFileStandsForItsCopiesOnlyWithEveryByte) {
    MergeReport merge = OneProgram();
    EXPECT_TRUE(merge.StandsFor({1, 3, ChannelUsed::Right}));
    // Each refusal differs from the accepted copy in one thing: the channel, the recording, then
    // AllThere.
    EXPECT_FALSE(merge.StandsFor({1, 3, ChannelUsed::Left}));
    EXPECT_FALSE(merge.StandsFor({0, 3, ChannelUsed::Right}));
    merge.Programs[0].AllThere = false;
    EXPECT_FALSE(merge.StandsFor({1, 3, ChannelUsed::Right}));
}

}  // namespace
}  // namespace korvel::rescue
