#pragma once
// What a conversion run asks of the user interface around it. Three hosts implement it: the
// text-mode application, the batch converter's console and the scripted host of the tests.
// None of these calls is made per sample.
#include <cstdint>

#include "settings.h"
#include "text.h"

namespace korvel {

class RunHost {
public:
    virtual ~RunHost() = default;

    // Creates the settings dialog afresh and runs it modally on the record: the dialog starts
    // from the record's values and writes its final values back unless it ends with the cancel
    // command (11). Returns the 16-bit command that ended it.
    virtual std::uint16_t RunSettingsDialog(SettingsRecord& settings) = 0;

    // Shows error message `number` (1 to 4) with its code-page-866 text in the error message
    // box (one OK button) and returns when the user has closed it.
    virtual void ShowErrorMessage(std::uint8_t number, const PText& text) = 0;

    // Creates the progress window and inserts it as a modeless window. False when it could not
    // be created or inserted; the run then polls nothing and ends cleanly.
    virtual bool OpenProgressWindow() = 0;

    // Redraws the progress window from ProgressInfo, handles one event without waiting and
    // answers true when the cancel command (11) was taken. Only called while the window is open.
    virtual bool PollAbort() = 0;

    // Closes and destroys the progress window opened by OpenProgressWindow.
    virtual void CloseProgressWindow() = 0;
};

}  // namespace korvel
