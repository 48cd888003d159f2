#pragma once
// The application: the whole screen, with the desktop between the menu bar on the top row and
// the status line on the bottom row; the event fetch, the put-back, the idle step, the main
// loop, modeless insertion of windows and modal execution of dialogs on a data record.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "desktop.h"
#include "dialog.h"
#include "group.h"
#include "menu_bar.h"
#include "status_line.h"
#include "terminal/backend.h"
#include "terminal/screen_buffer.h"

namespace twin {

class Application : public Group {
public:
    // The two construction hooks, given the application's extent (0,0)-(W,H).
    struct Hooks {
        std::function<std::unique_ptr<StatusLine>(const Rect& extent)> initStatusLine;
        std::function<std::unique_ptr<MenuBar>(const Rect& extent)> initMenuBar;
    };

    // Takes the backend's whole screen, creates the desktop (the screen less its top and
    // bottom rows), calls the status-line hook, then the menu-bar hook, and inserts the
    // desktop, the status line and the menu bar in that order. There is one application at a
    // time; the backend must outlive it.
    Application(terminal::Backend& backend, const Hooks& hooks);
    ~Application() override;

    static Application* instance();

    Desktop* desktop() const { return desktop_; }
    MenuBar* menuBar() const { return menuBar_; }
    StatusLine* statusLine() const { return statusLine_; }
    terminal::ScreenBuffer& screen() { return screen_; }
    terminal::Backend& backend() { return backend_; }

    // Never waits. While termination is requested: the cancel command. Otherwise, in order of
    // preference: the put-back event; else a waiting mouse event; else a waiting key event;
    // else, after the idle step, an empty event with every field zero. Key events, and mouse
    // presses on the status line, are offered to the status line first. The terminal is read
    // at most a few hundred times a second and written at most about 60 times; calls in
    // between cost well under a microsecond.
    virtual void getEvent(Event& event);
    // Holds one event for the next fetch; a second put replaces the first.
    void putEvent(const Event& event);
    // Sleeps in the operating system until input may be waiting (or a short timer passes),
    // after sending the screen to the terminal. The main loop and every modal loop call it
    // when the fetch came back empty; nothing else does.
    void waitForInput();
    // Sends what changed on the screen to the terminal now.
    void flushScreen();

    virtual void idle();
    void handleEvent(Event& event) override;  // cmQuit ends the main loop
    // The main loop, until the quit command.
    void run();

    // Inserts a window into the desktop as a modeless window; nullptr when refused (the
    // window is then destroyed).
    Window* insertWindow(std::unique_ptr<Window> window);

    // Refuses a missing dialog with cancel (11), and one whose data size does not match a
    // given record; loads the record into the views, runs the dialog modally on the desktop,
    // copies back unless the closing command is cancel, destroys the dialog and returns the
    // closing command. `record` may be null (no transfer).
    std::uint16_t executeDialog(std::unique_ptr<Dialog> dialog, void* record, std::size_t recordSize);

    // Lays everything out again for a new screen size.
    void resize(Point newSize);

    // Whether the main loop has been told to end (the quit command was taken).
    bool quitRequested() const { return quitRequested_; }

    // A signal asked the program to end (the backend's terminationSignal). From then on every
    // fetch gives the cancel command, whatever input waits, and the main loop is marked to
    // end: every modal loop ends as if cancelled, a conversion's poll stops the run, and the
    // main loop ends once control is back in it.
    bool terminationRequested() const { return backend_.terminationSignal() != 0; }
    // Where the mouse was last seen, for a tracking loop that ends without a release.
    Point lastMouseAt() const { return heldAt_; }

private:
    terminal::Backend& backend_;
    terminal::ScreenBuffer screen_;
    Desktop* desktop_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    MenuBar* menuBar_ = nullptr;
    Event pending_{};
    bool hasPending_ = false;
    bool quitRequested_ = false;

    using Clock = std::chrono::steady_clock;
    std::deque<Event> input_;  // as the backend delivered it
    std::deque<Event> mouse_;
    std::deque<Event> keys_;   // keys and the screen-resized broadcast, in arrival order
    Clock::time_point lastRead_{};
    Clock::time_point lastFlush_{};
    Clock::duration readInterval_{};
    Clock::duration flushInterval_{};

    // A held mouse button repeats as evMouseAuto at its last place, as scroll arrows expect.
    std::uint8_t heldButtons_ = 0;
    Point heldAt_{};
    Clock::time_point autoDue_{};

    void readTerminal(int timeoutMs);
    void noteTermination();  // marks the main loop to end
    void sortInput();
    bool inputWaiting() const { return hasPending_ || !mouse_.empty() || !keys_.empty(); }
    void placeCursor();
};

}  // namespace twin
