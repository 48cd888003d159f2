/*
 * Carries out the conversion run's requests to the user interface on the application object. The
 * progress window belongs to the desktop; the application's ProgressWindow is a plain pointer that
 * is set on opening and emptied on closing.
 */
#include "reader_host.h"

#include <memory>

#include "engine/read_tape.h"
#include "twin/message_box.h"
#include "ui/abort_poll.h"
#include "ui/progress_dialog.h"
#include "ui/reader_app.h"
#include "ui/settings_dialog.h"

namespace korvel {

std::uint16_t TReaderHost::RunSettingsDialog(SettingsRecord& settings) {
    return app_.executeDialog(std::make_unique<TSettingsDialog>(), &settings, sizeof settings);
}

void TReaderHost::ShowErrorMessage(std::uint8_t number, const PText& text) {
    (void)number;  // the text is the message
    twin::MessageBox(text.view(), twin::mfError | twin::mfOKButton);
}

bool TReaderHost::OpenProgressWindow() {
    app_.ProgressWindow = nullptr;
    auto window = std::make_unique<TProgressDialog>();
    // Taken before the move, which leaves `window` empty.
    TProgressDialog* shown = window.get();
    if (app_.insertWindow(std::move(window)) == nullptr) return false;
    app_.ProgressWindow = shown;
    return true;
}

bool TReaderHost::PollAbort() {
    const bool cancel = korvel::PollAbort(app_);
    if (!cancel && RunAwaitingClose()) app_.waitForInput();
    return cancel;
}

void TReaderHost::CloseProgressWindow() {
    if (app_.ProgressWindow == nullptr) return;
    TProgressDialog* window = app_.ProgressWindow;
    // Emptied before the close, so nothing that runs during the window's destruction can reach it
    // through the application.
    app_.ProgressWindow = nullptr;
    window->close();
}

}  // namespace korvel
