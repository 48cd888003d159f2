#pragma once
// A one-row text entry of at most `maxLen` characters (code page 866), scrolling sideways with
// arrow marks when the text is wider than the line. Data: a length byte and maxLen characters.
// Set-data selects the whole text with the cursor at the start and redraws at once; gaining
// the focus selects all; the first character typed replaces a selection. Keys it does not use
// (Enter, Esc, Tab, Up, Down, function keys) pass on uncleared; text beyond the limit is
// dropped.
#include <string>
#include <string_view>

#include "view.h"

namespace twin {

class InputLine : public View {
public:
    InputLine(const Rect& bounds, int maxLen);
    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;

    std::size_t dataSize() const override { return static_cast<std::size_t>(maxLen_) + 1; }
    void getData(void* record) override;
    void setData(const void* record) override;

    const std::string& text() const { return text_; }
    void setText(std::string_view text);  // as set-data: select all, cursor at the start
    void selectAll(bool enable);
    int maxLen() const { return maxLen_; }

private:
    int visibleWidth() const;  // the columns between the two arrow marks
    bool canScroll(int delta) const;
    void scrollToCursor();
    void deleteSelection();
    bool editKey(std::uint16_t key, std::uint8_t ch);  // false: a key the line does not use
    int positionAt(Point global) const;

    std::string text_;
    int maxLen_;
    int curPos_ = 0, firstPos_ = 0, selStart_ = 0, selEnd_ = 0, anchor_ = 0;
    bool overwrite_ = false;
};

}  // namespace twin
