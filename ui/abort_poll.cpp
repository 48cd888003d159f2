#include "abort_poll.h"

#include "twin/event.h"
#include "ui/progress_dialog.h"
#include "ui/reader_app.h"

namespace korvel {

bool PollAbort(TReaderApp& app) {
    if (app.ProgressWindow != nullptr) RefreshProgress(*app.ProgressWindow);
    twin::Event event;
    app.getEvent(event);
    app.handleEvent(event);
    return event.code == twin::cmCancel;
}

}  // namespace korvel
