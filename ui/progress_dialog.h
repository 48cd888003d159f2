#pragma once
// The progress window "Прогресс": seven one-row lines that show ProgressInfo by reference,
// formatted afresh at every redraw, and the button "Хватит!" that gives the cancel command.
// It is modeless, movable only (no close icon: only the run closes it) and blue.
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
};

// Binds the seven lines again to their entries of ProgressInfo and redraws them (a line
// behind another window is drawn only where it is exposed). Allocates nothing.
void RefreshProgress(TProgressDialog& window);

}  // namespace korvel
