#pragma once
// A terminal for tests: the screen is kept as cells and read back as text, input comes from a
// script. Whenever input is read and the script is empty, `onStarved` is called (also by the
// non-waiting reads of a polling fetch); it may push more input, say after looking at the
// screen, which is sent before every read. If it pushes nothing and a loop waits for input,
// the test has a fault: the backend reports it and aborts instead of hanging.
#include <functional>
#include <string>
#include <string_view>

#include "backend.h"

namespace twin::terminal {

class HeadlessBackend : public Backend {
public:
    // `flushIntervalMs` 0 sends every changed screen at once; a test that looks at what a real
    // terminal would show between its frames gives the frame's length.
    explicit HeadlessBackend(int width = 80, int height = 25, int flushIntervalMs = 0);

    Point size() const override { return size_; }
    void flush(ScreenBuffer& screen) override;
    // Hands out one scripted event per call, so a script runs in the order it was written.
    void readInput(std::deque<Event>& out, int timeoutMs) override;
    int readIntervalMs() const override { return 0; }
    int flushIntervalMs() const override { return flushIntervalMs_; }

    // Script.
    void pushKey(std::uint16_t keyCode);
    void pushText(std::string_view utf8);  // each character a key event, converted to cp866
    void pushEvent(const Event& event);
    void pushClick(Point where);           // press and release at one cell
    void pushResize(int width, int height);
    // As if the signal `sig` asked the program to end.
    void requestTermination(int sig) { termination_ = sig; }
    int terminationSignal() const override { return termination_; }
    bool scriptEmpty() const { return script_.empty(); }
    std::function<void(HeadlessBackend&)> onStarved;

    // The last flushed screen.
    const ScreenBuffer& lastScreen() const { return shown_; }
    std::string rowText(int y) const;   // one row as UTF-8
    std::string screenText() const;     // all rows, newline-separated
    bool screenContains(std::string_view utf8) const;
    Cell cellAt(int x, int y) const { return shown_.at(x, y); }
    int flushCount() const { return flushes_; }

private:
    Point size_;
    int flushIntervalMs_;
    int termination_ = 0;
    std::deque<Event> script_;
    ScreenBuffer shown_;
    int flushes_ = 0;
};

}  // namespace twin::terminal
