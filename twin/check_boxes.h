#pragma once
// A column of check boxes " [X] text"; item i is bit i of a 16-bit data word, whose other
// bits stay as they were. Space, or a click released on an item, toggles it.
#include <string>
#include <vector>

#include "view.h"

namespace twin {

class CheckBoxes : public View {
public:
    CheckBoxes(const Rect& bounds, std::vector<std::string> items);
    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;

    std::size_t dataSize() const override { return sizeof(std::uint16_t); }
    void getData(void* record) override;
    void setData(const void* record) override;

    bool mark(int item) const { return (value_ >> item) & 1u; }
    void press(int item);
    std::uint16_t value() const { return value_; }

private:
    int columnWidth() const;
    Point itemOrigin(int item) const;
    int itemAt(Point local) const;  // -1 when no item is there
    void moveSel(int item);

    std::vector<std::string> items_;
    std::uint16_t value_ = 0;
    int sel_ = 0;
};

}  // namespace twin
