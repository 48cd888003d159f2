#include "abort_poll.h"

#include "twin/event.h"
#include "ui/progress_dialog.h"
#include "ui/reader_app.h"

namespace korvel {

bool PollAbort(TReaderApp& app) {
    // A changed text marks a new phase, and the name header and the address words are read
    // without a poll: the terminal must show the phase now, not when the next frame is due.
    if (app.ProgressWindow != nullptr && RefreshProgress(*app.ProgressWindow)) app.flushScreen();
    twin::Event event;
    app.getEvent(event);
    app.handleEvent(event);
    return event.code == twin::cmCancel;
}

}  // namespace korvel
