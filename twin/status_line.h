#pragma once
// The status line on the bottom row. It takes every key event, and a mouse press on itself,
// before anyone else, in every loop; a key of one of its items is rewritten in place into the
// item's command. Items with an empty text are hidden but their keys work. The items show and
// work only while the focused view's help context lies in the definition's range.
#include <cstdint>
#include <string>
#include <vector>

#include "view.h"

namespace twin {

struct StatusItem {
    std::string text;  // code page 866, with ~highlighted~ parts; empty: hidden
    std::uint16_t keyCode = 0;
    std::uint16_t command = 0;
};

struct StatusDef {
    std::uint16_t minHelpCtx = 0;
    std::uint16_t maxHelpCtx = 0;
    std::vector<StatusItem> items;
};

class StatusLine : public View {
public:
    StatusLine(const Rect& bounds, std::vector<StatusDef> defs);
    void draw() override;
    void handleEvent(Event& event) override;
    // Chooses the definition for the focused view's help context (the idle step calls it).
    void update();

private:
    std::vector<StatusDef> defs_;
    const StatusDef* active_ = nullptr;
    std::uint16_t shownCtx_ = 0xFFFF;
    int pressed_ = -1;  // the item under a held mouse button, drawn highlighted

    const StatusDef* defFor(std::uint16_t helpCtx) const;
    int itemAt(int x) const;  // index into active_->items, -1 when none is there
};

}  // namespace twin
