#include "ncurses_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "common/cp866.h"
#include "input_decoder.h"

namespace twin::terminal {
namespace {

using Clock = std::chrono::steady_clock;

// A lone Esc waits this long for the rest of an Alt or escape sequence.
constexpr auto kEscWait = std::chrono::milliseconds(35);
// Two presses of one button on one cell within this time make a double click.
constexpr auto kDoubleClick = std::chrono::milliseconds(400);

constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Everything a way out needs to give the terminal back, kept where a signal handler can reach
// it without allocating: the saved terminal modes and the bytes that leave the alternate
// screen. One terminal is taken at a time.
struct Restorer {
    volatile std::sig_atomic_t active = 0;
    bool modesSaved = false;
    termios modes{};
    bool ownModesSaved = false;
    termios ownModes{};    // raw, no echo: the modes the program runs in, taken again on SIGCONT
    char leave[256] = {};  // mouse off, normal cursor, attributes off, leave the alternate screen
    std::size_t leaveLen = 0;
    char enter[256] = {};  // the alternate screen, cursor hidden, mouse on
    std::size_t enterLen = 0;
    int wakeFd = -1;       // the write end of the wake pipe
    volatile std::sig_atomic_t termination = 0;  // the signal that asked the program to end
    std::terminate_handler previousTerminate = nullptr;
};
Restorer gRestore;

template <std::size_t N>
void Append(char (&to)[N], std::size_t& len, const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    const std::size_t n = std::strlen(s);
    if (len + n >= N) return;
    std::memcpy(to + len, s, n);
    len += n;
}
void AppendLeave(const char* s) { Append(gRestore.leave, gRestore.leaveLen, s); }
void AppendEnter(const char* s) { Append(gRestore.enter, gRestore.enterLen, s); }

// What the wake pipe carries: the terminal was resized, or the program was continued after
// a stop (the terminal may have changed meanwhile and shows the shell's screen), or a signal
// asked the program to end.
constexpr char kWakeResized = 'r';
constexpr char kWakeContinued = 'c';
constexpr char kWakeEnd = 'e';

void Wake(char why) {
    if (gRestore.wakeFd >= 0) {
        [[maybe_unused]] const ssize_t w = ::write(gRestore.wakeFd, &why, 1);
    }
}

void WriteAll(const char* s, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Async-signal-safe: only write() and tcsetattr().
void RestoreRaw() {
    if (!gRestore.active) return;
    gRestore.active = 0;
    WriteAll(gRestore.leave, gRestore.leaveLen);
    if (gRestore.modesSaved) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gRestore.modes);
}

void RestoreNormally() {
    if (!gRestore.active) return;
    WriteAll(kMouseOff, sizeof kMouseOff - 1);
    endwin();
    gRestore.active = 0;
    if (gRestore.modesSaved) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gRestore.modes);
}

// Every signal whose default action ends the program: the terminal goes back first. SIGTERM
// and SIGHUP only ask the program to end (terminationSignal), so that it ends the way a user
// ends it and keeps what it was writing; every other one ends it at once.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGABRT,   SIGBUS,
                                 SIGFPE,  SIGILL,  SIGSYS,  SIGTRAP, SIGXCPU, SIGXFSZ,   SIGPIPE,
                                 SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM};
bool AsksToEnd(int sig) { return sig == SIGTERM || sig == SIGHUP; }
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
// What the signals did before, given back when the terminal is; a signal the program was
// started with ignored (SIGHUP under nohup) stays ignored.
struct sigaction gPreviousActions[kFatalCount];
bool gActionSaved[kFatalCount] = {};
// A stack of their own for the handlers, so that a stack overflow, whose SIGSEGV finds no room
// on the exhausted stack, still gives the terminal back.
alignas(16) char gSignalStack[64 * 1024];
stack_t gPreviousStack{};
bool gStackSet = false;

void OnFatalSignal(int sig) {
    RestoreRaw();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void OnEndRequest(int sig) {
    if (gRestore.termination == 0) gRestore.termination = sig;
    Wake(kWakeEnd);
}

void OnResize(int) { Wake(kWakeResized); }

// A stop from outside (SIGTSTP): the terminal goes back whole, mouse reporting included, the
// process stops, and on SIGCONT it takes the terminal again and repaints. Async-signal-safe:
// write(), tcsetattr(), sigaction(), sigprocmask() and raise() only.
struct sigaction gPreviousStop {};
bool gStopSaved = false;

void OnStop(int) {
    const int savedErrno = errno;
    const bool taken = gRestore.active;
    if (taken) {
        WriteAll(gRestore.leave, gRestore.leaveLen);
        if (gRestore.modesSaved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.modes);
    }
    struct sigaction stop {}, mine {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &mine);
    sigset_t unblock, before;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &unblock, &before);
    ::raise(SIGTSTP);  // the process stops here until SIGCONT
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &mine, nullptr);
    if (taken && gRestore.active) {
        if (gRestore.ownModesSaved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.ownModes);
        WriteAll(gRestore.enter, gRestore.enterLen);
        Wake(kWakeContinued);
    }
    errno = savedErrno;
}

void OnTerminate() {
    RestoreRaw();
    if (gRestore.previousTerminate) gRestore.previousTerminate();
    std::abort();
}

void OnExit() { RestoreNormally(); }

// PC colour numbers to ANSI ones: blue and red, cyan and brown trade places.
int AnsiColor(int pc) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[pc & 7] + (pc & 8);
}

}  // namespace

struct NcursesBackend::State {
    SCREEN* screen = nullptr;
    int wakeRead = -1;
    int wakeWrite = -1;
    Point size;
    ScreenBuffer shown;      // what the terminal shows now
    bool repaintAll = true;
    int colors = 0;          // 16, 8 or 0
    short pairOf[256] = {};  // attribute -> colour pair, 0 while unassigned
    short nextPair = 1;
    std::string pending;     // input bytes not yet decoded
    Clock::time_point pendingSince{};
    Clock::time_point lastPress{};
    Point lastPressAt{-1, -1};
    std::uint8_t lastPressButtons = 0;
    int cursorShape = -1;
    bool cursorUnknown = false;  // the terminal's cursor may differ from what ncurses believes
    bool terminalGone = false;   // stdin hung up: it is not polled any more
    bool hooked = false;     // our signal and terminate handlers are in place

    attr_t attributesOf(std::uint8_t a, short& pair);
    void markDoubleClicks(std::deque<Event>& out, std::size_t from);
};

attr_t NcursesBackend::State::attributesOf(std::uint8_t a, short& pair) {
    const int fg = a & 0x0F;
    const int bg = (a >> 4) & 0x0F;
    pair = 0;
    if (colors == 0) {
        // Without colours: light backgrounds (the bars, gray dialogs) show reversed, bright
        // foregrounds bold.
        attr_t attrs = A_NORMAL;
        if (bg == 7 || bg >= 8) attrs |= A_REVERSE;
        if (fg >= 8 && !(bg == 7 || bg >= 8)) attrs |= A_BOLD;
        return attrs;
    }
    const int key = colors >= 16 ? a : ((bg & 7) << 4 | (fg & 7));
    if (pairOf[key] == 0 && nextPair < COLOR_PAIRS && nextPair < 32767) {
        const int f = colors >= 16 ? AnsiColor(fg) : AnsiColor(fg & 7);
        const int b = colors >= 16 ? AnsiColor(bg) : AnsiColor(bg & 7);
        if (init_pair(nextPair, static_cast<short>(f), static_cast<short>(b)) == OK) pairOf[key] = nextPair++;
    }
    pair = pairOf[key];
    return (colors < 16 && fg >= 8) ? A_BOLD : A_NORMAL;
}

void NcursesBackend::State::markDoubleClicks(std::deque<Event>& out, std::size_t from) {
    for (std::size_t i = from; i < out.size(); ++i) {
        Event& e = out[i];
        if (e.what != evMouseDown) continue;
        const Clock::time_point now = Clock::now();
        if (e.mouse.where == lastPressAt && e.mouse.buttons == lastPressButtons && now - lastPress <= kDoubleClick) {
            e.mouse.doubleClick = true;
            lastPressAt = {-1, -1};  // a third press starts anew
        } else {
            lastPressAt = e.mouse.where;
            lastPressButtons = e.mouse.buttons;
            lastPress = now;
        }
    }
}

NcursesBackend::NcursesBackend() : state_(std::make_unique<State>()) {}

std::unique_ptr<NcursesBackend> NcursesBackend::Start() {
    if (gRestore.active || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
    const char* term = std::getenv("TERM");
    if (!term || !*term) return nullptr;
    // The screen is sent as UTF-8 whatever the environment's locale says.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "en_US.UTF-8");

    std::unique_ptr<NcursesBackend> b(new NcursesBackend());
    State& s = *b->state_;
    if (::tcgetattr(STDIN_FILENO, &gRestore.modes) == 0) gRestore.modesSaved = true;
    // Before ncurses puts its own stop handler in place, which would leave the mouse on.
    gStopSaved = ::sigaction(SIGTSTP, nullptr, &gPreviousStop) == 0;
    s.screen = newterm(nullptr, stdout, stdin);
    if (!s.screen) return nullptr;
    set_term(s.screen);
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<const char*>(-1)) {
        // A terminal that cannot place the cursor cannot show windows.
        endwin();
        delscreen(s.screen);
        s.screen = nullptr;
        if (gRestore.modesSaved) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &gRestore.modes);
        return nullptr;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    typeahead(-1);  // we read the keyboard ourselves; ncurses must not wait for it
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) s.colors = COLORS >= 16 ? 16 : 8;
    curs_set(0);
    ::fflush(stdout);
    gRestore.ownModesSaved = ::tcgetattr(STDIN_FILENO, &gRestore.ownModes) == 0;

    gRestore.leaveLen = 0;
    AppendLeave(kMouseOff);
    AppendLeave(tigetstr(const_cast<char*>("sgr0")));
    AppendLeave(tigetstr(const_cast<char*>("cnorm")));
    AppendLeave(tigetstr(const_cast<char*>("rmcup")));
    gRestore.enterLen = 0;
    AppendEnter(tigetstr(const_cast<char*>("smcup")));
    AppendEnter(tigetstr(const_cast<char*>("civis")));
    AppendEnter(kMouseOn);
    gRestore.termination = 0;
    gRestore.active = 1;

    int fds[2];
    if (::pipe(fds) == 0) {
        s.wakeRead = fds[0];
        s.wakeWrite = fds[1];
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        gRestore.wakeFd = fds[1];
    }
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        atExitRegistered = true;
        std::atexit(OnExit);
    }
    s.hooked = true;
    gRestore.previousTerminate = std::set_terminate(OnTerminate);
    stack_t alt{};
    alt.ss_sp = gSignalStack;
    alt.ss_size = sizeof gSignalStack;
    gStackSet = ::sigaltstack(&alt, &gPreviousStack) == 0;
    for (std::size_t i = 0; i < kFatalCount; ++i) {
        gActionSaved[i] = ::sigaction(kFatalSignals[i], nullptr, &gPreviousActions[i]) == 0;
        if (gActionSaved[i] && !(gPreviousActions[i].sa_flags & SA_SIGINFO) &&
            gPreviousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction fatal {};
        fatal.sa_handler = AsksToEnd(kFatalSignals[i]) ? OnEndRequest : OnFatalSignal;
        sigemptyset(&fatal.sa_mask);
        fatal.sa_flags = SA_ONSTACK;
        ::sigaction(kFatalSignals[i], &fatal, nullptr);
    }
    struct sigaction sa {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);
    // A stop is ours to handle only where it would stop the program: ignored, it stays so.
    if (!gStopSaved || gPreviousStop.sa_handler != SIG_IGN) {
        struct sigaction stop {};
        stop.sa_handler = OnStop;
        sigemptyset(&stop.sa_mask);
        stop.sa_flags = SA_RESTART;
        ::sigaction(SIGTSTP, &stop, nullptr);
    }

    WriteAll(kMouseOn, sizeof kMouseOn - 1);
    s.size = {COLS, LINES};
    s.shown.resize(COLS, LINES);
    clear();
    refresh();
    return b;
}

NcursesBackend::~NcursesBackend() {
    RestoreNormally();
    if (state_->hooked) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGWINCH, &sa, nullptr);
        if (gStopSaved) ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
        else std::signal(SIGTSTP, SIG_DFL);
        for (std::size_t i = 0; i < kFatalCount; ++i) {
            if (gActionSaved[i]) ::sigaction(kFatalSignals[i], &gPreviousActions[i], nullptr);
            else std::signal(kFatalSignals[i], SIG_DFL);
        }
        if (gStackSet) ::sigaltstack(&gPreviousStack, nullptr);
        gStackSet = false;
        std::set_terminate(gRestore.previousTerminate);
    }
    gRestore.wakeFd = -1;
    if (state_->wakeRead >= 0) ::close(state_->wakeRead);
    if (state_->wakeWrite >= 0) ::close(state_->wakeWrite);
    if (state_->screen) delscreen(state_->screen);
}

Point NcursesBackend::size() const { return state_->size; }

int NcursesBackend::terminationSignal() const { return gRestore.termination; }

void NcursesBackend::flush(ScreenBuffer& screen) {
    State& s = *state_;
    if (s.shown.width() != screen.width() || s.shown.height() != screen.height() || s.repaintAll) {
        s.shown.resize(screen.width(), screen.height());
        // Nothing the terminal shows can be trusted: every cell goes out.
        for (int y = 0; y < s.shown.height(); ++y)
            for (int x = 0; x < s.shown.width(); ++x) s.shown.at(x, y).ch = '\0';
        clearok(curscr, TRUE);
        s.repaintAll = false;
    }
    const int w = std::min(screen.width(), s.size.x);
    const int h = std::min(screen.height(), s.size.y);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Cell& c = screen.at(x, y);
            Cell& old = s.shown.at(x, y);
            if (c == old) continue;
            old = c;
            short pair = 0;
            const attr_t attrs = s.attributesOf(c.attr, pair);
            wchar_t wch[2] = {static_cast<wchar_t>(cp866::ToUnicode(static_cast<unsigned char>(c.ch))), 0};
            cchar_t cc;
            setcchar(&cc, wch, attrs, pair, nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
    const int shape = screen.cursorVisible ? (screen.cursorBlock ? 2 : 1) : 0;
    if (s.cursorUnknown) {
        // ncurses sends nothing for the shape it believes shown: make it change twice.
        curs_set(shape == 0 ? 1 : 0);
        s.cursorShape = -1;
        s.cursorUnknown = false;
    }
    if (shape != s.cursorShape) {
        curs_set(shape);
        s.cursorShape = shape;
    }
    if (screen.cursorVisible) move(screen.cursor.y, screen.cursor.x);
    refresh();
    screen.dirty = false;
}

void NcursesBackend::readInput(std::deque<Event>& out, int timeoutMs) {
    State& s = *state_;
    const std::size_t first = out.size();
    int wait = timeoutMs;
    if (!s.pending.empty()) {
        // An Esc waits only as long as an escape sequence could still be on its way.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kEscWait - (Clock::now() - s.pendingSince)).count();
        const int leftMs = static_cast<int>(std::max<long long>(0, left)) + 1;
        wait = wait < 0 ? leftMs : std::min(wait, leftMs);
    }
    pollfd fds[2] = {{s.terminalGone ? -1 : STDIN_FILENO, POLLIN, 0}, {s.wakeRead, POLLIN, 0}};
    const nfds_t n = s.wakeRead >= 0 ? 2 : 1;
    int ready = ::poll(fds, n, wait);
    while (ready > 0) {
        if (n == 2 && (fds[1].revents & POLLIN)) {
            char drain[64];
            bool resized = false, continued = false;
            for (ssize_t got; (got = ::read(s.wakeRead, drain, sizeof drain)) > 0;) {
                resized = resized || std::memchr(drain, kWakeResized, static_cast<std::size_t>(got));
                continued = continued || std::memchr(drain, kWakeContinued, static_cast<std::size_t>(got));
            }
            if (continued) s.cursorUnknown = true;
            winsize ws{};
            if ((resized || continued) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
                ws.ws_row > 0) {
                resizeterm(ws.ws_row, ws.ws_col);
                s.size = {ws.ws_col, ws.ws_row};
                s.repaintAll = true;
                out.push_back(Event::Broadcast(cmScreenResized));
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                // The terminal is gone: every wait would return at once and spin. The program
                // is asked to end as by a hang-up.
                s.terminalGone = true;
                if (gRestore.termination == 0) gRestore.termination = SIGHUP;
                break;
            }
            if (got < 0) break;
            if (s.pending.empty()) s.pendingSince = Clock::now();
            s.pending.append(buf, static_cast<std::size_t>(got));
        } else {
            break;
        }
        // More may already be waiting (a paste, a burst of mouse reports).
        fds[0].revents = fds[1].revents = 0;
        ready = ::poll(fds, n, 0);
    }
    if (!s.pending.empty()) {
        const bool final = Clock::now() - s.pendingSince >= kEscWait;
        const std::size_t used = DecodeInput(s.pending, final, out);
        s.pending.erase(0, used);
        if (!s.pending.empty() && used > 0) s.pendingSince = Clock::now();
    }
    s.markDoubleClicks(out, first);
}

}  // namespace twin::terminal
