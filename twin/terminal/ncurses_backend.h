#pragma once
// The real terminal over ncursesw: the alternate screen, raw keys (Ctrl-C is a key), xterm
// SGR mouse reporting, 16 colours where the terminal has them. The terminal is restored on
// every way out: destruction, exit, SIGINT, a crash signal (a stack overflow too), any other
// signal that ends the program, an exception that ends the program. SIGTERM and SIGHUP ask
// the program to end (terminationSignal) and leave the ending to it. A stop (SIGTSTP) gives
// the terminal back whole and SIGCONT takes it again.
#include <memory>

#include "backend.h"

namespace twin::terminal {

class NcursesBackend : public Backend {
public:
    // Takes over the terminal; nullptr (and the terminal untouched) when it cannot.
    static std::unique_ptr<NcursesBackend> Start();
    ~NcursesBackend() override;  // restores the terminal

    Point size() const override;
    void flush(ScreenBuffer& screen) override;
    void readInput(std::deque<Event>& out, int timeoutMs) override;
    int terminationSignal() const override;

private:
    NcursesBackend();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace twin::terminal
