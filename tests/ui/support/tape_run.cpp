/*
 * Records a fixed tape into a working directory and drives the application through reading it,
 * with helpers that check the phase and screen positions.
 */
#include "tape_run.h"

#include <gtest/gtest.h>

#include "engine/progress_info.h"

namespace korvel::testing {

RecordedTape::RecordedTape() : lvt(MakeLvt(0xD0, "TAPE01", 0x4000, 0x40FF, 0x4000)) {
    WriteRecording(lvt, dir.path() / "SOUND001.WAV");
}

void ReadWithDefaults(AppHarness& harness) {
    // Set up before the command goes in, because handleEvent returns only when the run is over.
    harness.whenWaiting([&harness] {
        EXPECT_TRUE(ScreenHas(harness.app, "Начальные данные"));
        harness.terminal.pushKey(twin::kbEnter);
    });
    twin::Event read = twin::Event::Command(cmRead);
    harness.app.handleEvent(read);
}

bool PhaseIs(const char* utf8) {
    return ProgressInfo.OperationText != nullptr && ProgressInfo.OperationText->view() == Cp(utf8);
}

twin::Point OnScreen(const twin::View& view, twin::Point local) { return view.makeGlobal(local); }

}  // namespace korvel::testing
