#pragma once
// The menu bar of plain command items on the top row. The menu command (3) or a click opens
// it as a modal menu (Left/Right, Enter or a release on an item picks, Esc leaves); the picked
// command is put back for later. While the bar is closed an item's own key gives its command.
#include <cstdint>
#include <string>
#include <vector>

#include "view.h"

namespace twin {

struct MenuItem {
    std::string text;        // code page 866, may hold a ~hot~ letter
    std::uint16_t keyCode = 0;  // 0: none
    std::uint16_t command = 0;
    std::uint16_t helpCtx = hcNoContext;
};

class MenuBar : public View {
public:
    MenuBar(const Rect& bounds, std::vector<MenuItem> items);
    void draw() override;
    void handleEvent(Event& event) override;
    // Runs the menu modally, starting on `startItem`; returns the picked command or 0.
    std::uint16_t execute() override;
    const std::vector<MenuItem>& items() const { return items_; }

private:
    std::vector<MenuItem> items_;
    int current_ = -1;
    int lastUsed_ = 0;

    int itemAt(int x) const;  // -1 when no item is at column x
    int hotItem(std::uint16_t keyCode, bool altOnly) const;
    // The modal menu loop; `press` is the mouse press that opened it, if any.
    std::uint16_t runMenu(const Event* press);
};

}  // namespace twin
