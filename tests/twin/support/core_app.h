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
#include "twin/support/headless_app.h"

namespace core_test {

constexpr std::uint16_t cmFirstItem = 100;
constexpr std::uint16_t cmSecondItem = 102;

using twin_test::Cp;

// The bars of the program: "Прочитать" and "О программе" (F1) on the menu bar, "~Alt-X~ Выход"
// and the hidden F1 and F10 keys on the status line.
inline twin::Application::Hooks ProgramBars() {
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
    return hooks;
}

class CoreApp : public twin_test::HeadlessApp {
public:
    explicit CoreApp(int width = 80, int height = 25) : HeadlessApp(width, height, ProgramBars()) {}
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
