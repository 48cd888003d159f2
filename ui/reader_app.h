#pragma once
// The application object: the menu bar ("Прочитать", "О программе"), the status line
// ("~Alt-X~ Выход" and the hidden F1 and F10 keys) and the handler of the program's two own
// commands. A conversion run executes synchronously inside the handler; while it lasts the
// main loop does not run and events arrive only through PollAbort, which hands them to this
// same handler.
#include <memory>

#include "engine/run_host.h"
#include "twin/application.h"
#include "ui/commands.h"

namespace korvel {

class TProgressDialog;
class TReaderHost;

class TReaderApp : public twin::Application {
public:
    explicit TReaderApp(twin::terminal::Backend& backend);
    ~TReaderApp() override;

    // The platform's handling first, then cmRead and cmAbout; every event leaves cleared,
    // its command word unchanged (PollAbort answers from it).
    void handleEvent(twin::Event& event) override;

    // One conversion run, through the host that `runHost()` names. The read command taken
    // while a run is active (from the menu opened inside a poll) is ignored: the run's state
    // exists once.
    void ReadTape();

    // The About box, modal.
    static void ShowAbout();

    // The host the runs take: the application's own, unless a test wraps it to watch the
    // polls. The given host must outlive its use; null restores the application's own.
    korvel::RunHost& runHost();
    void setRunHost(korvel::RunHost* host);

    // The progress window of the run in progress; null when no window is open.
    TProgressDialog* ProgressWindow = nullptr;

    static std::unique_ptr<twin::StatusLine> InitStatusLine(const twin::Rect& extent);
    static std::unique_ptr<twin::MenuBar> InitMenuBar(const twin::Rect& extent);

private:
    std::unique_ptr<TReaderHost> ownHost_;
    korvel::RunHost* host_ = nullptr;
};

}  // namespace korvel
