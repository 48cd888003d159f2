#pragma once
// The progress window "Прогресс": seven one-row lines that show ProgressInfo by reference,
// formatted afresh at every redraw, and the button "Хватит!" that gives the cancel command.
// It is modeless, movable only (no close icon: only the run closes it) and blue.
#include <chrono>
#include <cstdint>

#include "engine/text.h"
#include "twin/dialog.h"
#include "twin/static_text.h"

namespace korvel {

class TProgressDialog : public twin::Dialog {
public:
    TProgressDialog();

    twin::ParamText* WritingLine = nullptr;
    twin::ParamText* ReadingLine = nullptr;
    twin::ParamText* SampleCountLine = nullptr;
    twin::ParamText* SamplePosLine = nullptr;
    twin::ParamText* OperationLine = nullptr;
    twin::ParamText* InfoLine = nullptr;
    twin::ParamText* ChecksumLine = nullptr;

private:
    friend bool RefreshProgress(TProgressDialog& window);
    // What the texts held at the last redraw, and when it was: the run polls once per data
    // byte, far more often than a terminal can show, and drawing the seven lines is the
    // poll's main cost.
    PText shownTexts_[5];
    std::chrono::steady_clock::time_point shownAt_{};
    std::chrono::steady_clock::duration frame_{};
    // Polls left before the clock is looked at again: a frame spans thousands of polls.
    int pollsUntilClock_ = 0;
};

// Binds the seven lines again to their entries of ProgressInfo and redraws them (a line
// behind another window is drawn only where it is exposed). Allocates nothing.
//
// The redraw is made when one of the five texts differs from what the window shows, and
// otherwise once per frame of the terminal (the backend's flush interval): between two sends
// of the screen only the last redraw can be seen, so the moving sample counter is drawn at
// the rate the terminal shows it, while every change of phase, name, summary or checksum is
// drawn by the very poll that first sees it. A terminal without a frame (the headless one of
// the tests) gets the redraw at every poll.
//
// True when one of the texts changed: the caller then sends the screen at once instead of at
// the end of the frame, since the phases that follow a change may make no poll for a long
// time, and the terminal would go on showing the phase before.
bool RefreshProgress(TProgressDialog& window);

}  // namespace korvel
