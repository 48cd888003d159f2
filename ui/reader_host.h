#pragma once
// The conversion run's host in the text-mode application: the settings dialog executed on the
// record, the error message box, the progress window on the desktop and the abort poll.
#include "engine/run_host.h"

namespace korvel {

class TReaderApp;

class TReaderHost : public RunHost {
public:
    explicit TReaderHost(TReaderApp& app) : app_(app) {}

    std::uint16_t RunSettingsDialog(SettingsRecord& settings) override;
    void ShowErrorMessage(std::uint8_t number, const PText& text) override;
    // The window is stored in the application's ProgressWindow only once the desktop has
    // taken it: a refused window has been destroyed, and no poll may reach it.
    bool OpenProgressWindow() override;
    // The abort poll. In the run's final wait, where every poll only waits for the user, a
    // poll that found nothing to do is followed by a sleep in the operating system until
    // input may be waiting (after the screen has been sent), so that a finished run does not
    // spin the processor; the decoding loops' polls never wait.
    bool PollAbort() override;
    // Closing destroys the window, so the field is emptied with it rather than left to
    // refer to freed storage.
    void CloseProgressWindow() override;

private:
    TReaderApp& app_;
};

}  // namespace korvel
