#pragma once
// A tape file recorded into SOUND001.WAV in a fresh working directory, and one conversion run
// of it through the application's read command, the settings dialog accepted as it opens.
#include <functional>

#include "app_harness.h"
#include "engine/read_tape.h"
#include "recording.h"

namespace korvel::testing {

// TAPE01, type D0, data 4000-40FF: 256 data bytes.
struct RecordedTape {
    RecordedTape();
    WorkDir dir;
    Bytes lvt;
};

// Gives the application the read command as its main loop would, accepting the settings
// dialog with Enter as soon as it waits; returns when the run is over.
void ReadWithDefaults(AppHarness& harness);

// The phase the run is in, from OperationText.
bool PhaseIs(const char* utf8);

// Where a point of a view lies on the screen.
twin::Point OnScreen(const twin::View& view, twin::Point local);

}  // namespace korvel::testing
