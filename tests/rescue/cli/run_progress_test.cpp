#include "rescue/cli/run_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/terminal_text.h"

namespace korvel::rescue {
namespace {

AudioInfo Header(std::int64_t frames, bool known, int rate = 1000) {
    AudioInfo info;
    info.Frames = frames;
    info.LengthKnown = known;
    info.Rate = rate;
    info.Channels = 1;
    return info;
}

// Each recording weighs the same: a finished one counts whole, one not yet open nothing, an
// open one by its share of the length its header gives.
TEST(SummariseProgress, ASharePerRecordingWhileEveryLengthIsKnown) {
    std::vector<RecordingProgress> recordings(4);
    EXPECT_EQ(SummariseProgress(recordings).Permille, 0);
    EXPECT_TRUE(SummariseProgress(recordings).LengthKnown);

    recordings[0].Opened(Header(1000, true));
    recordings[0].FramesDone = 500;
    EXPECT_EQ(SummariseProgress(recordings).Permille, 125);
    recordings[0].Now = RecordingProgress::Finished;
    recordings[1].Opened(Header(4000, true, 2000));
    recordings[1].FramesDone = 5000;  // read past what the header said: counted as whole
    const ProgressShown shown = SummariseProgress(recordings);
    EXPECT_EQ(shown.Permille, 500);
    EXPECT_EQ(shown.SecondsRead, 0u + 2);
    EXPECT_TRUE(shown.LengthKnown);
    EXPECT_TRUE(SummariseProgress({}).LengthKnown);
}

// A stream tells no length: the line shows the time read instead of a share.
TEST(SummariseProgress, AStreamShowsTheTimeRead) {
    std::vector<RecordingProgress> recordings(2);
    recordings[0].Opened(Header(44100 * 10, true, 44100));
    recordings[0].FramesDone = 44100 * 10;
    recordings[0].Now = RecordingProgress::Finished;
    recordings[1].Opened(Header(0, false, 48000));
    recordings[1].FramesDone = 48000 * 65;
    const ProgressShown shown = SummariseProgress(recordings);
    EXPECT_FALSE(shown.LengthKnown);
    EXPECT_EQ(shown.SecondsRead, 75u);
    const std::string line = ProgressText(shown, 80);
    EXPECT_NE(line.find("прочитано 01:15"), std::string::npos) << line;
    EXPECT_EQ(line.find('%'), std::string::npos) << line;
    // A header that claims a length and says it is not known is a stream all the same.
    recordings[1].Opened(Header(1000, false, 48000));
    EXPECT_FALSE(SummariseProgress(recordings).LengthKnown);
}

TEST(ProgressText, NeverWiderThanTheTerminal) {
    for (const bool known : {true, false}) {
        ProgressShown shown;
        shown.LengthKnown = known;
        shown.Permille = 420;
        shown.SecondsRead = 3 * 3600;
        for (std::size_t width : {0u, 1u, 5u, 12u, 20u, 80u}) {
            const std::string line = ProgressText(shown, width);
            EXPECT_LE(console::Utf8Length(line), width == 0 ? 0 : width - 1) << line;
            EXPECT_EQ(console::EscapeUtf8(line), line) << "cut inside a character: " << width;
        }
        EXPECT_NE(ProgressText(shown, 80).find(known ? "42%" : "прочитано 180:00"), std::string::npos)
            << ProgressText(shown, 80);
    }
}

}  // namespace
}  // namespace korvel::rescue
