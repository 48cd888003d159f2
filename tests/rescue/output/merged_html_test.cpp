#include "rescue/output/merged_html.h"

#include <gtest/gtest.h>

#include "rescue/output/report.h"

namespace korvel::rescue {
namespace {

// The merged program's card gives the KC the machine prints, as the report's table and the
// recording's page do: for BASIC that is the program text's sum, not the data-byte sum.
TEST(MergedHtml, TheCardShowsTheMachinesKc) {
    MergedProgram program;
    program.File.Type = kBasicType;
    std::copy_n("PROG\0\0", 6, program.File.Name);
    // One line, 10 "A", linked to the zero link that follows it, then the pad.
    program.File.Body = {0x29, 0x17, 0x0A, 0x00, 'A', 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};
    program.File.Complete = true;
    program.From = {{0, 1, ChannelUsed::Mono}, {0, 2, ChannelUsed::Mono}};
    program.Mended = {0, 0};
    program.AllThere = true;
    MergeReport merge;
    merge.Programs = {program};
    merge.LvtNames = {"out/a/merged/01-PROG.lvt"};
    merge.WriteErrors = {""};
    std::vector<RecordingReport> reports(1);
    reports[0].Path = "a.wav";
    const std::vector<std::filesystem::path> folders = {"out/a"};

    ASSERT_NE(MachineKcText(program.File), ChecksumText(program.File)) << "the fixture tells them apart";
    const std::string page = MergedHtml(merge, reports, folders, 0);
    EXPECT_NE(page.find("<th>KC</th><td>" + MachineKcText(program.File) + "</td>"), std::string::npos);
    EXPECT_NE(MergedTable(merge, reports).find(MachineKcText(program.File)), std::string::npos);
}

}  // namespace
}  // namespace korvel::rescue
