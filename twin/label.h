#pragma once
// A label linked to a view: a click on it, or its hot letter, focuses the view; lit while
// the view has the focus.
#include <string>
#include <string_view>

#include "view.h"

namespace twin {

class Label : public View {
public:
    Label(const Rect& bounds, std::string_view text, View* link);
    void draw() override;
    void handleEvent(Event& event) override;
    View* link() const { return link_; }

private:
    void focusLink();

    std::string text_;
    View* link_;
    bool light_ = false;
};

}  // namespace twin
