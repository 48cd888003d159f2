/*
 * Wires the menu, the status line and the two commands of the program to the conversion run and
 * the About box. The base class receives the two Init functions as hooks, and commands then arrive
 * in handleEvent, which starts the work synchronously. During a run the same handler is entered
 * again through the abort poll, so whatever it calls must tolerate being nested inside ReadTape.
 */
#include "reader_app.h"

#include "engine/read_tape.h"
#include "twin/message_box.h"
#include "ui/program_texts.h"
#include "ui/reader_host.h"

namespace korvel {

namespace {
twin::Application::Hooks ReaderHooks() {
    return {&TReaderApp::InitStatusLine, &TReaderApp::InitMenuBar};
}
}  // namespace

// The host gets a reference to an application still under construction, which is fine as long as
// its constructor only stores it.
TReaderApp::TReaderApp(twin::terminal::Backend& backend)
    : twin::Application(backend, ReaderHooks()), ownHost_(std::make_unique<TReaderHost>(*this)) {
    host_ = ownHost_.get();
}

// Defined here because the header only forward-declares TReaderHost, and deleting it through the
// unique_ptr needs the complete type.
TReaderApp::~TReaderApp() = default;

std::unique_ptr<twin::StatusLine> TReaderApp::InitStatusLine(const twin::Rect& extent) {
    twin::Rect r = extent;
    // Keeps only the bottom row: an extent of 25 rows gives rows 24 to 25, the end being
    // exclusive.
    r.a.y = r.b.y - 1;
    twin::StatusDef def;
    def.minHelpCtx = 0;
    def.maxHelpCtx = 0;
    def.items = {
        {Texts().StatusQuit, twin::kbAltX, twin::cmQuit},
        {"", twin::kbF1, cmAbout},
        {"", twin::kbF10, twin::cmMenu},
    };
    return std::make_unique<twin::StatusLine>(r, std::vector<twin::StatusDef>{def});
}

std::unique_ptr<twin::MenuBar> TReaderApp::InitMenuBar(const twin::Rect& extent) {
    twin::Rect r = extent;
    r.b.y = r.a.y + 1;
    return std::make_unique<twin::MenuBar>(r, std::vector<twin::MenuItem>{
        {Texts().MenuRead, twin::kbNoKey, cmRead, twin::hcNoContext},
        {Texts().MenuAbout, twin::kbF1, cmAbout, twin::hcNoContext},
    });
}

void TReaderApp::handleEvent(twin::Event& event) {
    twin::Application::handleEvent(event);
    if (event.what == twin::evCommand) {
        switch (event.code) {
        case cmRead:
            ReadTape();
            break;
        case cmAbout:
            ShowAbout();
            break;
        default:
            break;
        }
    }
    clearEvent(event);
}

void TReaderApp::ReadTape() {
    if (RunActive()) return;
    // The qualification is needed: inside the class the plain name finds this member, not the
    // engine's function.
    korvel::ReadTape(runHost());
}

void TReaderApp::ShowAbout() {
    twin::MessageBox(Texts().AboutText, twin::mfInformation | twin::mfOKButton);
}

korvel::RunHost& TReaderApp::runHost() { return *host_; }

void TReaderApp::setRunHost(korvel::RunHost* host) { host_ = host ? host : ownHost_.get(); }

}  // namespace korvel
