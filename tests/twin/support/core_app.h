#pragma once
// The layer's own application on the headless terminal, with the bars the program uses: a
// menu bar of two command items and a status line with one visible and two hidden items.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "twin/application.h"
#include "twin/terminal/headless_backend.h"

namespace core_test {

constexpr std::uint16_t cmFirstItem = 100;
constexpr std::uint16_t cmSecondItem = 102;

inline std::string Cp(const std::string& utf8) { return cp866::FromUtf8(utf8); }

class CoreApp {
public:
    explicit CoreApp(int width = 80, int height = 25) : backend(width, height) {
        twin::Application::Hooks hooks;
        hooks.initStatusLine = [](const twin::Rect& r) {
            twin::StatusDef def{0, 0,
                                {{Cp("~Alt-X~ Выход"), twin::kbAltX, twin::cmQuit},
                                 {"", twin::kbF1, cmSecondItem},
                                 {"", twin::kbF10, twin::cmMenu}}};
            return std::make_unique<twin::StatusLine>(twin::Rect(r.a.x, r.b.y - 1, r.b.x, r.b.y),
                                                      std::vector<twin::StatusDef>{def});
        };
        hooks.initMenuBar = [](const twin::Rect& r) {
            return std::make_unique<twin::MenuBar>(
                twin::Rect(r.a.x, r.a.y, r.b.x, r.a.y + 1),
                std::vector<twin::MenuItem>{{Cp("Прочитать"), twin::kbNoKey, cmFirstItem, 0},
                                            {Cp("О программе"), twin::kbF1, cmSecondItem, 0}});
        };
        app = std::make_unique<twin::Application>(backend, hooks);
        backend.onStarved = [this](twin::terminal::HeadlessBackend&) {
            if (steps_.empty()) return;
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
        };
    }

    // Runs when the script has run out inside a loop (after the screen was sent), so a step
    // can look at what a modal loop shows and push the next input.
    void then(std::function<void()> step) { steps_.push_back(std::move(step)); }

    std::string row(int y) {
        app->flushScreen();
        return backend.rowText(y);
    }
    twin::terminal::Cell cell(int x, int y) {
        app->flushScreen();
        return backend.cellAt(x, y);
    }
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

// A selectable view that records what reaches it and can carry a slice of a data record.
class Probe : public twin::View {
public:
    Probe(const twin::Rect& r, std::size_t dataBytes = 0, bool selectable = true) : View(r), bytes(dataBytes, 0) {
        if (selectable) options |= twin::ofSelectable;
        eventMask |= twin::evBroadcast;
    }
    void handleEvent(twin::Event& e) override {
        View::handleEvent(e);
        if (e.what == twin::evNothing) return;
        seen.push_back(e);
        if (e.what == twin::evBroadcast && (e.code == twin::cmReceivedFocus || e.code == twin::cmReleasedFocus))
            focusNews.push_back({e.code, e.info});
        if (consumeKeys && e.what == twin::evKeyDown) clearEvent(e);
    }
    std::size_t dataSize() const override { return bytes.size(); }
    void getData(void* rec) override { std::copy(bytes.begin(), bytes.end(), static_cast<unsigned char*>(rec)); }
    void setData(const void* rec) override {
        const auto* p = static_cast<const unsigned char*>(rec);
        bytes.assign(p, p + bytes.size());
    }

    std::vector<twin::Event> seen;
    std::vector<std::pair<std::uint16_t, void*>> focusNews;
    std::vector<unsigned char> bytes;
    bool consumeKeys = false;
};

}  // namespace core_test
