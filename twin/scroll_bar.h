#pragma once
// A scroll bar beside or under a list: arrows at its ends, a page area and a thumb at the
// value's place. A press on an arrow steps the value, on the page area pages it, and the
// thumb follows the mouse; every change is reported to `onChange`.
#include <functional>

#include "view.h"

namespace twin {

class ScrollBar : public View {
public:
    explicit ScrollBar(const Rect& bounds);  // horizontal when wider than high
    void draw() override;
    void handleEvent(Event& event) override;

    // Keeps the value inside [minValue, maxValue]; redraws when anything changed.
    void setParams(int value, int minValue, int maxValue, int pageStep, int arrowStep);
    void setValue(int value);
    int value() const { return value_; }
    std::function<void(int)> onChange;

private:
    bool vertical() const { return size.y > size.x; }
    int length() const { return vertical() ? size.y : size.x; }
    int thumbPos() const;              // along the bar, between the arrows
    int valueAt(int pos) const;        // the value whose thumb stands at `pos`
    void change(int value);            // sets and reports

    int value_ = 0, min_ = 0, max_ = 0, pageStep_ = 1, arrowStep_ = 1;
};

}  // namespace twin
