#pragma once
// What the layer needs of a terminal: its size, sending the screen, and reading input as
// events. Two backends: ncursesw for a real terminal, headless for tests.
#include <deque>

#include "../event.h"
#include "screen_buffer.h"

namespace twin::terminal {

class Backend {
public:
    virtual ~Backend() = default;

    virtual Point size() const = 0;
    // Writes to the terminal only the cells that changed since the last flush.
    virtual void flush(ScreenBuffer& screen) = 0;
    // Appends every input event that is waiting; waits up to `timeoutMs` for the first one
    // (0: not at all, -1: until input arrives). Key events carry PC key codes, mouse events
    // screen cells. A change of the terminal's size arrives as a broadcast cmScreenResized.
    virtual void readInput(std::deque<Event>& out, int timeoutMs) = 0;

    // How often the application's non-waiting fetch asks for input, and how often it sends a
    // changed screen. A real terminal is asked a few hundred times a second and written at most
    // about 60 times; a scripted one answers every fetch, so a test sees each step at once.
    virtual int readIntervalMs() const { return 3; }
    virtual int flushIntervalMs() const { return 16; }

    // The signal that asked the program to end (SIGTERM, or SIGHUP when the terminal went
    // away), 0 while none did. The program is to end as a user would end it, every loop
    // cancelled, and then give the terminal back and end by that signal.
    virtual int terminationSignal() const { return 0; }
};

}  // namespace twin::terminal
