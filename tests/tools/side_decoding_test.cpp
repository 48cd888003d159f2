// A whole side written through the new model, clean at 8 bits mono, read by the batch
// converter: it finds the side's first tape file, byte for byte, across the later files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "files/test_files.h"
#include "tools/test_signal_basic.h"
#include "tools/test_signal_side.h"

namespace korvel::testsignal {
namespace {

namespace fs = std::filesystem;
using korvel::testfiles::ReadBytes;

// The converter reads address words in every file's body, so the first file is a binary
// one; the BASIC file of the shared corpus and a made one follow it.
struct SideCase {
    const char* Label;
    fs::path First;
    HalfTiming Timing;
    FileLayout Layout;
};

TEST(SideDecoding, TheConverterReadsTheFirstFileOfAWrittenSide) {
    const fs::path corpus = korvel::testfiles::CorpusDir();
    const fs::path basic = corpus / "bstect.lvt";
    if (!fs::exists(basic)) GTEST_SKIP() << "the LVT corpus is not at " << corpus;
    const fs::path demo = fs::path(KORVEL_SOURCE_DIR) / "examples" / "DEMO.LVT";
    const fs::path convert = fs::path(KORVEL_BINARY_DIR) / "korvel-convert";
    ASSERT_TRUE(fs::exists(convert)) << convert << " is not built";

    for (const SideCase& c : {SideCase{"demo, castool", demo, HalfTiming::Castool(),
                                       FileLayout::Castool()},
                              SideCase{"demo, machine", demo, HalfTiming::Machine(),
                                       FileLayout::Machine()}}) {
        korvel::testfiles::TempDir dir;
        Side side;
        side.Files = {ReadBytes(c.First), ReadBytes(basic), BasicImageOfLength("THIRD", 300)};
        side.Timing = c.Timing;
        side.Layout = c.Layout;
        side.FileGapSeconds = 1.5;
        std::string error;
        ASSERT_TRUE(WriteSide((dir / "side.wav").string(), side, error)) << error;
        std::string command;
        for (const fs::path& word : {convert, dir / "side.wav", dir / "first.lvt"})
            command.append("'").append(word.string()).append("' ");
        command.append(">/dev/null 2>&1");
        EXPECT_EQ(std::system(command.c_str()), 0) << c.Label;
        EXPECT_EQ(ReadBytes(dir / "first.lvt"), ReadBytes(c.First)) << c.Label;
    }
}

}  // namespace
}  // namespace korvel::testsignal
