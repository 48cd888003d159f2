// Round trips through an independent encoder: LVT images recorded by MAME's castool, made
// 8-bit unsigned mono with sox, and converted back by a whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/progress_info.h"
#include "engine/read_tape.h"
#include "support/engine_fixture.h"
#include "support/faulty_files.h"
#include "support/scripted_host.h"

namespace korvel {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

const fs::path kCorpus = korvel::testfiles::CorpusDir();

class CastoolRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing::MissingConversionTools();
        ASSERT_TRUE(missing.empty()) << "the round trips need " << missing
                                     << "installed (apt-get install mame-tools sox)";
        ASSERT_TRUE(AllocateSampleBuffer());
        BindProgressTexts();
    }

    // Records the image with castool and runs a conversion of the recording.
    Bytes RoundTrip(const fs::path& lvt, RunResult& result) {
        const fs::path wav = dir / "SOUND.WAV";
        const std::string failed = testing::CastoolRecording(lvt, wav);
        EXPECT_TRUE(failed.empty()) << failed;
        testing::ScriptedHost host;
        host.Source = wav.string();
        host.Target = (dir / "OUT.LVT").string();
        testing::FaultyFiles files;  // no fault: counts the open files
        result = ReadTape(host, files);
        EXPECT_TRUE(host.Errors.empty());
        EXPECT_EQ(files.OpenFiles(), 0);
        return testing::ReadBytes(dir / "OUT.LVT");
    }

    testing::TempDir dir;
};

TEST_F(CastoolRoundTrip, BinaryFilesOfOursComeBackByteForByte) {
    struct Case {
        const char* name;
        std::uint16_t start, end;
    } cases[] = {{"ONE", 0x9000, 0x9000}, {"DEMO", 0x4000, 0x42FF}, {"TOP\0", 0xFF00, 0xFFFF}};
    for (const Case& c : cases) {
        const Bytes lvt = testing::MakeBinaryLvt(c.name, c.start, c.end, c.start);
        testing::WriteBytes(dir / "in.lvt", lvt);
        RunResult result;
        EXPECT_EQ(RoundTrip(dir / "in.lvt", result), lvt) << c.name;
        EXPECT_EQ(result.End, RunEnd::Complete) << c.name;
    }
}

TEST_F(CastoolRoundTrip, CorpusBinaryFilesComeBackByteForByte) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no LVT corpus at " << kCorpus << ": the real tape images are not tested";
    int binaries = 0;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".lvt") continue;
        const Bytes lvt = testing::ReadBytes(entry.path());
        if (lvt.size() < 22 || lvt[9] != 0xD0) continue;
        ++binaries;
        RunResult result;
        EXPECT_EQ(RoundTrip(entry.path(), result), lvt) << entry.path();
        EXPECT_EQ(result.End, RunEnd::Complete) << entry.path();
    }
    EXPECT_GT(binaries, 0) << "the corpus holds no binary file";
}

TEST_F(CastoolRoundTrip, ABasicFileReadsItsProgramTextAsAddressesAndCopiesNothing) {
    const fs::path basic = kCorpus / "bstect.lvt";
    if (!fs::exists(basic)) GTEST_SKIP() << "no " << basic << " in the LVT corpus: the real BASIC file is not tested";
    const Bytes lvt = testing::ReadBytes(basic);
    RunResult result;
    const Bytes out = RoundTrip(basic, result);
    // The first six program bytes give start 173C, end 000A and run 208E: the end lies below
    // the start, so the file is its 22 header bytes, which are the image's own first 22.
    EXPECT_EQ(testing::Utf8(*ProgressInfo.InfoText), "C:173C,000A,208E");
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ReadingName), "BSTECT");
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), "0000");
    EXPECT_EQ(out, Bytes(lvt.begin(), lvt.begin() + 22));
    EXPECT_EQ(result.End, RunEnd::Complete);
}

TEST_F(CastoolRoundTrip, OurWriterAndCastoolLayTheTapeOutAlike) {
    // Both recordings of one image decode to the same file, so the tests' own recordings
    // stand for what castool writes.
    const Bytes lvt = testing::MakeBinaryLvt("SAME", 0x1234, 0x1300, 0x1240);
    testing::WriteBytes(dir / "in.lvt", lvt);
    RunResult result;
    const Bytes from_castool = RoundTrip(dir / "in.lvt", result);
    korvel::testsignal::SampleWriter ours;
    ASSERT_TRUE(ours.TapeFile(lvt));
    ASSERT_TRUE(korvel::testsignal::WriteWav((dir / "SOUND.WAV").string(), ours.Samples()));
    testing::ScriptedHost host;
    host.Source = (dir / "SOUND.WAV").string();
    host.Target = (dir / "OURS.LVT").string();
    ReadTape(host);
    EXPECT_EQ(testing::ReadBytes(dir / "OURS.LVT"), from_castool);
    EXPECT_EQ(from_castool, lvt);
}

}  // namespace
}  // namespace korvel
