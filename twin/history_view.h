#pragma once
// The history icon beside an input line, and the small modal list it opens: Down while the
// line has the focus, or a click on the icon, shows the line's history list (newest first);
// Enter or a double click puts the picked entry into the line, Esc or a click outside leaves
// the line as it was.
#include <cstdint>

#include "input_line.h"
#include "view.h"

namespace twin {

class HistoryIcon : public View {
public:
    // `link` belongs to the same owner and must outlive the icon.
    HistoryIcon(const Rect& bounds, InputLine* link, std::uint8_t historyId);
    void draw() override;
    void handleEvent(Event& event) override;

    // Shows the list modally; true when an entry was put into the line.
    bool open();

private:
    InputLine* link_;
    std::uint8_t historyId_;
};

}  // namespace twin
