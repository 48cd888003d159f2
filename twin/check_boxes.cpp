/*
 * Shows up to 16 toggles in columns and keeps their marks as bits of one word, which getData and
 * setData copy. itemOrigin and itemAt map between item numbers and cells in opposite directions
 * and must change together, or clicks would miss what is drawn. The mouse, Space and the hot
 * letters all end in press, which flips a bit, while moveSel only moves the selection.
 */
#include "check_boxes.h"

#include <algorithm>
#include <cstring>

#include "hot_key.h"

namespace twin {

CheckBoxes::CheckBoxes(const Rect& bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
    // The data word has room for 16 items.
    if (items_.size() > 16) items_.resize(16);
    options |= ofSelectable | ofFirstClick | ofPostProcess;
    showCursor();
}

// All columns share the widest item's width. Tildes are not counted, so "~B~old" needs 4 + 6 = 10
// cells. The result is at least 6 even without items, so itemAt can divide by it.
int CheckBoxes::columnWidth() const {
    int widest = 0;
    for (const std::string& item : items_) widest = std::max(widest, CStrLen(item));
    return widest + 6;  // " [X] " and a blank after the text
}

Point CheckBoxes::itemOrigin(int item) const {
    // Items run down the rows, then on into the next column.
    const int rows = std::max(size.y, 1);
    // With 3 rows and a width of 10, item 4 is in column 4 / 3 = 1 and row 4 % 3 = 1, which gives
    // (10, 1).
    return {(item / rows) * columnWidth(), item % rows};
}

int CheckBoxes::itemAt(Point local) const {
    const int rows = std::max(size.y, 1);
    if (local.x < 0 || local.y < 0 || local.y >= rows) return -1;
    // The reverse of itemOrigin: with 3 rows and a width of 10, the point (14, 1) gives 1 * 3 + 1
    // = item 4. The count is tested next because the last column may be only partly filled.
    const int item = (local.x / columnWidth()) * rows + local.y;
    if (item < 0 || item >= static_cast<int>(items_.size())) return -1;
    return item;
}

void CheckBoxes::draw() {
    const ColorScheme& scheme = colors();
    const int width = columnWidth();
    for (int y = 0; y < size.y; ++y) {
        DrawBuffer b;
        b.moveChar(0, ' ', scheme.clusterNormal, size.x);
        for (int item = 0; item < static_cast<int>(items_.size()); ++item) {
            const Point at = itemOrigin(item);
            if (at.y != y || at.x >= size.x) continue;
            const std::uint8_t attr =
                (item == sel_ && getState(sfFocused)) ? scheme.clusterFocused : scheme.clusterNormal;
            b.moveChar(at.x, ' ', attr, width);
            b.moveStr(at.x, mark(item) ? " [X] " : " [ ] ", attr);
            b.moveCStr(at.x + 5, items_[static_cast<std::size_t>(item)], attr, scheme.clusterHot);
        }
        writeBuf(0, y, size.x, b);
    }
    const Point at = itemOrigin(sel_);
    // Offset 2 is the cell between the brackets, where the X goes.
    setCursor(at.x + 2, at.y);
}

void CheckBoxes::press(int item) {
    if (item < 0 || item >= static_cast<int>(items_.size())) return;
    // Exclusive-or flips just this item's bit: pressing item 1 turns 5 into 7, and pressing it
    // again restores 5.
    value_ = static_cast<std::uint16_t>(value_ ^ (1u << item));
    drawView();
}

void CheckBoxes::moveSel(int item) {
    if (item < 0 || item >= static_cast<int>(items_.size())) return;
    sel_ = item;
    drawView();
}

void CheckBoxes::handleEvent(Event& event) {
    View::handleEvent(event);
    if (getState(sfDisabled) || items_.empty()) return;
    const int count = static_cast<int>(items_.size());
    switch (event.what) {
        case evMouseDown: {
            const int item = itemAt(makeLocal(event.mouse.where));
            if (item < 0) {
                clearEvent(event);
                return;
            }
            moveSel(item);
            while (mouseEvent(event, evMouseMove)) {
            }
            // Toggled only when released over the item it was pressed on.
            if (event.what == evMouseUp && itemAt(makeLocal(event.mouse.where)) == item) press(item);
            clearEvent(event);
            return;
        }
        case evKeyDown: {
            if (getState(sfFocused)) {
                const int rows = std::max(size.y, 1);
                switch (event.keyCode()) {
                    case kbUp: moveSel(std::max(sel_ - 1, 0)); clearEvent(event); return;
                    case kbDown: moveSel(std::min(sel_ + 1, count - 1)); clearEvent(event); return;
                    // One column sideways is a step of a full set of rows. With 3 rows and 7
                    // items, Right from item 4 would reach 7, so the selection stays, yet the key
                    // is still consumed.
                    case kbLeft: if (sel_ - rows >= 0) moveSel(sel_ - rows); clearEvent(event); return;
                    case kbRight: if (sel_ + rows < count) moveSel(sel_ + rows); clearEvent(event); return;
                    default: break;
                }
                if (event.charCode() == ' ') {
                    press(sel_);
                    clearEvent(event);
                    return;
                }
            }
            for (int item = 0; item < count; ++item) {
                if (IsHotKey(event, HotLetter(items_[static_cast<std::size_t>(item)]), true)) {
                    // When the focus cannot be taken, nothing is toggled, but the key is used up
                    // all the same. If items share a hot letter, the first one wins.
                    if (focus()) {
                        moveSel(item);
                        press(item);
                    }
                    clearEvent(event);
                    return;
                }
            }
            return;
        }
        default:
            return;
    }
}

void CheckBoxes::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if (flag & (sfSelected | sfFocused | sfActive)) drawView();
}

// Copying bytes lets the record have any alignment; it must have room for two bytes.
void CheckBoxes::getData(void* record) { std::memcpy(record, &value_, sizeof value_); }

void CheckBoxes::setData(const void* record) {
    std::memcpy(&value_, record, sizeof value_);
    drawView();
}

}  // namespace twin
