// A small program on the windowing layer for the end-to-end test in a real terminal: a
// window that echoes the last key code, the text typed and the last mouse press, a menu bar
// and a status line. Alt-X or the menu item "Выход" ends it; F9 throws an exception that
// nothing catches and F8 overflows the stack, so the test sees the terminal restored on those
// ways out too.
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/cp866.h"
#include "twin/application.h"
#include "twin/terminal/ncurses_backend.h"

namespace {

constexpr std::uint16_t cmNewWindow = 200;

std::string Cp(const char* utf8) { return cp866::FromUtf8(utf8); }

// Recurses until the stack is gone; the frame's use after the call keeps it a real recursion.
volatile int gDepthLimit = -1;
int Dive(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == gDepthLimit) return 0;
    return Dive(depth + 1) + frame[0];
}

class EchoView : public twin::View {
public:
    explicit EchoView(const twin::Rect& r) : View(r) { options |= twin::ofSelectable | twin::ofFirstClick; }

    void draw() override {
        const std::uint8_t attr = colors().staticText;
        char line[64];
        std::snprintf(line, sizeof line, "%s %04X", Cp("Клавиша:").c_str(), key_);
        row(0, line, attr);
        std::snprintf(line, sizeof line, "%s %d,%d%s", Cp("Мышь:").c_str(), mouse_.x, mouse_.y, dbl_ ? " x2" : "");
        row(1, line, attr);
        row(2, Cp("Текст: ") + text_, attr);
        // Control bytes in data must show as the code page's glyphs, never act on the terminal.
        row(3, Cp("Байты: ") + std::string("\x01\x07\x1b\x0d\x7f\x00|", 7), attr);
    }

    void handleEvent(twin::Event& e) override {
        View::handleEvent(e);
        if (e.what == twin::evKeyDown && e.code == twin::kbF9) throw std::runtime_error("demo: F9");
        if (e.what == twin::evKeyDown && e.code == twin::kbF8) key_ = static_cast<std::uint16_t>(Dive(0));
        if (e.what == twin::evKeyDown) {
            key_ = e.code;
            if (e.charCode() >= 0x20 && e.code != twin::kbEnter && e.code != twin::kbEsc && text_.size() < 30)
                text_ += static_cast<char>(e.charCode());
            drawView();
            clearEvent(e);
        } else if (e.what == twin::evMouseDown) {
            mouse_ = e.mouse.where;
            dbl_ = e.mouse.doubleClick;
            drawView();
            clearEvent(e);
        }
    }

private:
    void row(int y, const std::string& s, std::uint8_t attr) {
        writeChar(0, y, ' ', attr, size.x);
        writeStr(0, y, s.substr(0, static_cast<std::size_t>(size.x)), attr);
    }
    std::uint16_t key_ = 0;
    twin::Point mouse_{-1, -1};
    bool dbl_ = false;
    std::string text_;
};

std::unique_ptr<twin::Window> MakeWindow(int n) {
    auto w = std::make_unique<twin::Window>(twin::Rect(2 + 4 * n, 2 + 2 * n, 42 + 4 * n, 9 + 2 * n), Cp("Демо"));
    w->insert(std::make_unique<EchoView>(twin::Rect(2, 1, 38, 5)));
    return w;
}

class DemoApp : public twin::Application {
public:
    explicit DemoApp(twin::terminal::Backend& b) : Application(b, Hooks{&StatusLine, &MenuBar}) {}

    static std::unique_ptr<twin::StatusLine> StatusLine(const twin::Rect& extent) {
        twin::Rect r = extent;
        r.a.y = r.b.y - 1;
        twin::StatusDef def{0, 0, {{Cp("~Alt-X~ Выход"), twin::kbAltX, twin::cmQuit}, {"", twin::kbF10, twin::cmMenu}}};
        return std::make_unique<twin::StatusLine>(r, std::vector<twin::StatusDef>{def});
    }
    static std::unique_ptr<twin::MenuBar> MenuBar(const twin::Rect& extent) {
        twin::Rect r = extent;
        r.b.y = r.a.y + 1;
        return std::make_unique<twin::MenuBar>(r, std::vector<twin::MenuItem>{
            {Cp("Окно"), twin::kbNoKey, cmNewWindow, 0}, {Cp("Выход"), twin::kbNoKey, twin::cmQuit, 0}});
    }

    void handleEvent(twin::Event& e) override {
        Application::handleEvent(e);
        if (e.what == twin::evCommand && e.code == cmNewWindow) {
            insertWindow(MakeWindow(++windows_));
            clearEvent(e);
        }
    }

private:
    int windows_ = 0;
};

}  // namespace

int main() {
    auto backend = twin::terminal::NcursesBackend::Start();
    if (!backend) {
        std::fprintf(stderr, "twin_demo: needs a terminal\n");
        return 1;
    }
    {
        DemoApp app(*backend);
        app.insertWindow(MakeWindow(0));
        app.run();
    }
    // Asked to end by a signal: the windows are closed and the terminal is back; now the
    // signal ends the demo.
    const int endSignal = backend->terminationSignal();
    backend.reset();
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    std::puts("twin_demo: bye");
    return 0;
}
