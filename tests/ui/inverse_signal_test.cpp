// The inversion box of the settings dialog reaches the decoder: a recording whose polarity is
// reversed comes back byte for byte only when the box is checked in the dialog. (Reversed
// polarity alone rarely changes a decode; here every period ends in a single low sample,
// which the reversed recording holds as a single high sample, and a decoder that takes it
// as high passes over whole periods.)
#include <gtest/gtest.h>

#include "support/app_harness.h"
#include "support/recording.h"
#include "tools/test_signal.h"

namespace korvel::testing {
namespace {

TEST(InverseSignal, TheCheckedBoxDecodesARecordingOfReversedPolarity) {
    WorkDir dir;
    const Bytes lvt = MakeLvt(0xD0, "INVERS", 0x6000, 0x607F, 0x6000);
    testsignal::Timing timing;
    timing.ShortHigh = 19;
    timing.ShortLow = 1;
    timing.LongHigh = 39;
    timing.LongLow = 1;
    timing.TailSamples = 40000;  // and the recording passes its first block
    testsignal::SampleWriter writer(testsignal::Levels{255, 0, true}, timing);
    ASSERT_TRUE(writer.TapeFile(lvt));
    ASSERT_TRUE(testsignal::WriteWav((dir.path() / "SOUND001.WAV").string(), writer.Samples()));

    struct Case {
        bool checked;
        bool decoded;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        AppHarness h;
        h.whenWaiting([&h, c] {
            if (c.checked) {
                for (int tab = 0; tab < 4; ++tab) h.terminal.pushKey(twin::kbTab);
                h.terminal.pushKey(twin::kbSpace);
            }
            h.terminal.pushKey(twin::kbEnter);
        });
        twin::Event read = twin::Event::Command(cmRead);
        h.app.handleEvent(read);
        EXPECT_EQ(h.watch.windowsOpened, 1);
        EXPECT_EQ(ReadBytes(dir.path() / "OUT.LVT") == lvt, c.decoded) << "box checked: " << c.checked;
    }
}

}  // namespace
}  // namespace korvel::testing
