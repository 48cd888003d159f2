/*
 * Runs the top-level view group. Input from the backend is sorted into a mouse queue and a key
 * queue, getEvent hands it out one event at a time, and drawing gathers in a screen buffer that
 * flushScreen sends out. Fetching never blocks; the sleeping is done in waitForInput, which
 * flushes first so that the screen is current while the program waits. A termination signal and
 * cmQuit both set quitRequested_ and end the modal state.
 */
#include "application.h"

#include <algorithm>

namespace twin {
namespace {

Application* gInstance = nullptr;

// How long the main loop and the modal loops sleep at most before their idle step runs again.
constexpr int kIdleWaitMs = 250;
// A held mouse button first repeats after this long, then at this pace.
constexpr auto kAutoDelay = std::chrono::milliseconds(400);
constexpr auto kAutoRepeat = std::chrono::milliseconds(60);

// The lower edge is exclusive: an 80x25 screen gives (0,1)-(80,24), which is 23 rows. The max
// keeps the height at zero instead of negative when the screen has one row or none.
Rect DesktopBounds(Point screen) { return {0, 1, screen.x, std::max(1, screen.y - 1)}; }

}  // namespace

Application::Application(terminal::Backend& backend, const Hooks& hooks)
    : Group(Rect({0, 0}, backend.size())), backend_(backend), screen_(backend.size().x, backend.size().y) {
    gInstance = this;
    state |= sfSelected | sfFocused | sfActive;
    readInterval_ = std::chrono::milliseconds(backend.readIntervalMs());
    flushInterval_ = std::chrono::milliseconds(backend.flushIntervalMs());
    const Rect extent = getExtent();
    auto desk = std::make_unique<Desktop>(DesktopBounds(size));
    // While the hooks run, instance() already answers, but desktop(), statusLine() and menuBar()
    // still return null. Either hook may be missing, so later code tests both bars before using
    // them.
    std::unique_ptr<StatusLine> status = hooks.initStatusLine ? hooks.initStatusLine(extent) : nullptr;
    std::unique_ptr<MenuBar> menu = hooks.initMenuBar ? hooks.initMenuBar(extent) : nullptr;
    desktop_ = insert(std::move(desk));
    statusLine_ = insert(std::move(status));
    menuBar_ = insert(std::move(menu));
    drawView();
}

Application::~Application() {
    // A newer application may have taken the slot, and its pointer must survive this destructor.
    if (gInstance == this) gInstance = nullptr;
}

Application* Application::instance() { return gInstance; }

void Application::sortInput() {
    while (!input_.empty()) {
        Event e = input_.front();
        input_.pop_front();
        if (e.what & evMouse) {
            if (e.what == evMouseDown) {
                heldButtons_ = e.mouse.buttons;
                autoDue_ = Clock::now() + kAutoDelay;
            } else if (e.what == evMouseUp) {
                heldButtons_ = 0;
            }
            // Each mouse event updates the place, so a button held during a drag repeats where the
            // pointer is now, not where it was pressed.
            heldAt_ = e.mouse.where;
            mouse_.push_back(e);
        } else if (e.what == evBroadcast && e.code == cmScreenResized) {
            // The layout changes during sorting, so the views already have their new sizes when
            // the broadcast is fetched.
            resize(backend_.size());
            keys_.push_back(e);
        } else if (e.what != evNothing) {
            keys_.push_back(e);
        }
    }
}

void Application::readTerminal(int timeoutMs) {
    backend_.readInput(input_, timeoutMs);
    // Stamped after the read, so time slept inside it does not count towards the interval before
    // the next poll.
    lastRead_ = Clock::now();
    sortInput();
    if (terminationRequested()) noteTermination();
}

void Application::noteTermination() {
    // getEvent comes here on every fetch while the signal stands; the flag keeps endModal from
    // being repeated.
    if (quitRequested_) return;
    quitRequested_ = true;
    endModal(cmQuit);
}

void Application::getEvent(Event& event) {
    if (terminationRequested()) {
        noteTermination();
        // Whatever was put back stays unfetched: a button pressed now presses nothing.
        event = Event::Command(cmCancel);
        return;
    }
    if (hasPending_) {
        event = pending_;
        hasPending_ = false;
    } else {
        // Queued input is used up before the terminal is polled again, and the two intervals keep
        // a caller that fetches in a tight loop from reading or flushing each time.
        if (mouse_.empty() && keys_.empty()) {
            const Clock::time_point now = Clock::now();
            if (screen_.dirty && now - lastFlush_ >= flushInterval_) flushScreen();
            if (now - lastRead_ >= readInterval_) readTerminal(0);
        }
        if (!mouse_.empty()) {
            event = mouse_.front();
            mouse_.pop_front();
        } else if (!keys_.empty()) {
            event = keys_.front();
            keys_.pop_front();
        } else if (heldButtons_ && Clock::now() >= autoDue_) {
            event = Event::Mouse(evMouseAuto, heldAt_, heldButtons_);
            // Counted from now and not from the old due time, so a slow handler gets one late
            // repeat instead of a burst.
            autoDue_ = Clock::now() + kAutoRepeat;
        } else {
            idle();
            event = Event{};
            return;
        }
    }
    // The event goes by reference, so the caller receives whatever the status line leaves in it.
    // Put-back events take this path too.
    if (statusLine_ && (event.what == evKeyDown ||
                        (event.what == evMouseDown && statusLine_->mouseInView(event.mouse.where))))
        statusLine_->handleEvent(event);
}

void Application::putEvent(const Event& event) {
    pending_ = event;
    hasPending_ = true;
}

void Application::waitForInput() {
    if (inputWaiting()) return;
    flushScreen();
    int timeoutMs = kIdleWaitMs;
    if (heldButtons_) {
        // With 400 ms to go the sleep is capped at 250, with 37 ms it is 37, and an overdue repeat
        // clamps to 0. The cast drops fractions, so less than a millisecond also skips the sleep.
        const auto untilAuto = std::chrono::duration_cast<std::chrono::milliseconds>(autoDue_ - Clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(untilAuto, 0, kIdleWaitMs));
        if (timeoutMs == 0) return;  // the repeat is due: the next fetch gives it
    }
    readTerminal(timeoutMs);
}

void Application::placeCursor() {
    View* leaf = this;
    // Follows the current view down to the innermost one; a group without a current view is itself
    // the leaf.
    while (Group* g = leaf->asGroup()) {
        if (!g->current()) break;
        leaf = g->current();
    }
    // Cleared first, so that each early return below leaves the cursor hidden.
    screen_.cursorVisible = false;
    if (leaf == this || !leaf->getState(sfCursorVis) || !leaf->getState(sfFocused)) return;
    if (!leaf->getExtent().contains(leaf->cursor)) return;
    // A cursor under another window stays hidden.
    if (!putSpan(leaf, leaf->cursor.y, leaf->cursor.x, leaf->cursor.x + 1, nullptr, false)) return;
    screen_.cursor = leaf->makeGlobal(leaf->cursor);
    screen_.cursorVisible = true;
    screen_.cursorBlock = leaf->getState(sfCursorIns);
}

void Application::flushScreen() {
    // Must precede the flush, because it stores the cursor's place and shape in the buffer being
    // sent.
    placeCursor();
    backend_.flush(screen_);
    screen_.dirty = false;
    lastFlush_ = Clock::now();
}

void Application::idle() {
    if (statusLine_) statusLine_->update();
}

void Application::handleEvent(Event& event) {
    // The views go first; cmQuit is acted on only if it is still in the event afterwards.
    Group::handleEvent(event);
    if (event.what == evCommand && event.code == cmQuit) {
        // Ends the main loop once control is back in it; a run that polled the quit command
        // goes on to its own end first.
        quitRequested_ = true;
        endModal(cmQuit);
        clearEvent(event);
    }
}

void Application::run() {
    if (quitRequested_) return;
    execute();
}

Window* Application::insertWindow(std::unique_ptr<Window> window) {
    if (!window || !desktop_) return nullptr;
    if (!window->valid(cmValid)) return nullptr;
    return desktop_->insert(std::move(window));
}

std::uint16_t Application::executeDialog(std::unique_ptr<Dialog> dialog, void* record, std::size_t recordSize) {
    if (!dialog || !desktop_) return cmCancel;
    // A record of the wrong size would be read or written past its end.
    if (record && recordSize != dialog->dataSize()) return cmCancel;
    if (!dialog->valid(cmValid)) return cmCancel;
    if (record) dialog->setData(record);
    // The desktop holds the dialog from here on. The raw pointer is good until destroy, so the
    // data has to be copied out before that.
    Dialog* d = desktop_->insert(std::move(dialog));
    const std::uint16_t result = d->execute();
    if (record && result != cmCancel) d->getData(record);
    desktop_->destroy(d);
    return result;
}

void Application::resize(Point newSize) {
    newSize.x = std::max(0, newSize.x);
    newSize.y = std::max(0, newSize.y);
    screen_.resize(newSize.x, newSize.y);
    size = newSize;
    if (desktop_) {
        const Rect d = DesktopBounds(newSize);
        desktop_->origin = d.a;
        desktop_->size = d.b - d.a;
        for (View* w : desktop_->subviews()) {
            // Centred views are centred again on each resize, even if they had been moved: 30
            // columns on an 80-column desktop start at 25. Others keep their origin unless the
            // clamp below moves it.
            if (w->options & ofCenterX) w->origin.x = (desktop_->size.x - w->size.x) / 2;
            if (w->options & ofCenterY) w->origin.y = (desktop_->size.y - w->size.y) / 2;
            // Like a dragged window: a column and a row stay inside, the top not above it.
            w->origin.x = std::clamp(w->origin.x, 1 - w->size.x, std::max(1 - w->size.x, desktop_->size.x - 1));
            // On a 23-row desktop the top row ends up within 0 to 22. The inner max holds the
            // upper bound at 0 when the desktop is empty, since std::clamp needs its bounds in
            // order.
            w->origin.y = std::clamp(w->origin.y, 0, std::max(0, desktop_->size.y - 1));
        }
    }
    if (statusLine_) {
        statusLine_->origin = {0, newSize.y - 1};
        statusLine_->size = {newSize.x, 1};
    }
    if (menuBar_) {
        menuBar_->origin = {0, 0};
        menuBar_->size = {newSize.x, 1};
    }
    drawView();
}

}  // namespace twin
