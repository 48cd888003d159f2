#pragma once
// An application on the headless terminal, for driving views, controls and dialogs through the
// real event loop; by default its bars have no items.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "twin/application.h"
#include "twin/terminal/headless_backend.h"

namespace twin_test {

// Bars with no items: the default for driving controls and dialogs.
inline twin::Application::Hooks BareBars() {
    twin::Application::Hooks hooks;
    hooks.initStatusLine = [](const twin::Rect& r) {
        return std::make_unique<twin::StatusLine>(twin::Rect(r.a.x, r.b.y - 1, r.b.x, r.b.y),
                                                  std::vector<twin::StatusDef>{});
    };
    hooks.initMenuBar = [](const twin::Rect& r) {
        return std::make_unique<twin::MenuBar>(twin::Rect(r.a.x, r.a.y, r.b.x, r.a.y + 1),
                                               std::vector<twin::MenuItem>{});
    };
    return hooks;
}

class HeadlessApp {
public:
    explicit HeadlessApp(int width = 80, int height = 25, const twin::Application::Hooks& hooks = BareBars())
        : backend(width, height) {
        app = std::make_unique<twin::Application>(backend, hooks);
        backend.onStarved = [this](twin::terminal::HeadlessBackend&) {
            if (steps_.empty()) return;
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
        };
    }

    // A step for when the script has run out, say inside a modal loop: it may look at the
    // screen and push more input. Steps run one per starvation, in order.
    void then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    bool stepsLeft() const { return !steps_.empty(); }

    // The screen as it is now, row by row, in UTF-8.
    std::string row(int y) {
        app->flushScreen();
        return backend.rowText(y);
    }
    std::string screen() {
        app->flushScreen();
        return backend.screenText();
    }
    bool shows(const std::string& utf8) {
        app->flushScreen();
        return backend.screenContains(utf8);
    }
    // `width` cells of a row from column x, in UTF-8.
    std::string text(int x, int y, int width) {
        app->flushScreen();
        std::string cp;
        for (int i = x; i < x + width; ++i) cp += backend.cellAt(i, y).ch;
        return cp866::ToUtf8(cp);
    }
    twin::terminal::Cell cell(int x, int y) {
        app->flushScreen();
        return backend.cellAt(x, y);
    }
    // The next event as the loops fetch it (the put-back first); empty when none waits.
    twin::Event next() {
        twin::Event e;
        app->getEvent(e);
        return e;
    }

    twin::terminal::HeadlessBackend backend;
    std::unique_ptr<twin::Application> app;

private:
    std::deque<std::function<void()>> steps_;
};

// Code page 866 of a UTF-8 text.
inline std::string Cp(const std::string& utf8) { return cp866::FromUtf8(utf8); }

}  // namespace twin_test
