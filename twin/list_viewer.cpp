/*
 * Keeps a focused index and a first shown item over a range laid out column by column, and draws
 * every cell from those two numbers. Keys, mouse presses and scroll bar changes all end in
 * focusItem, which clamps the index, scrolls, updates the bars, tells the subclass and redraws.
 * The bars are updated through setParams, which does not call onChange, so list and bars do not
 * set each other off in a loop. setRange starts again from the first item.
 */
#include "list_viewer.h"

#include <algorithm>

namespace twin {
namespace {

constexpr char kDivider = '\xB3';  // │

}  // namespace

// At least one column is kept because columnWidth divides by the count. Both bars share one
// callback, as the value of either is an item index.
ListViewer::ListViewer(const Rect& bounds, int numCols, ScrollBar* hScrollBar, ScrollBar* vScrollBar)
    : View(bounds), numCols_(std::max(numCols, 1)), hBar_(hScrollBar), vBar_(vScrollBar) {
    options |= ofSelectable | ofFirstClick;
    eventMask |= evBroadcast;
    auto follow = [this](int value) { focusItem(value); };
    if (hBar_ != nullptr) hBar_->onChange = follow;
    if (vBar_ != nullptr) vBar_->onChange = follow;
}

void ListViewer::syncBars() {
    const int last = std::max(range_ - 1, 0);
    if (hBar_ != nullptr) {
        // Across columns: an arrow moves by a column, a page by the columns in view.
        if (numCols_ > 1) hBar_->setParams(focused_, 0, last, rows() * numCols_, rows());
        else hBar_->setParams(0, 0, 0, 1, 1);
    }
    if (vBar_ != nullptr) vBar_->setParams(focused_, 0, last, rows() - 1, 1);
}

void ListViewer::setRange(int count) {
    range_ = std::max(count, 0);
    focused_ = 0;
    topItem_ = 0;
    syncBars();
    // Reported even if the index was 0 before, since another item may stand there now. An empty
    // list gets its -1 here, because focusItem returns early for it.
    focusChanged(range_ > 0 ? 0 : -1);
    drawView();
}

void ListViewer::focusItem(int item) {
    if (range_ == 0) return;
    item = std::clamp(item, 0, range_ - 1);
    focused_ = item;
    const int perPage = rows() * numCols_;
    if (item < topItem_) {
        topItem_ = numCols_ == 1 ? item : item - item % rows();
    } else if (item >= topItem_ + perPage) {
        // One column scrolls just far enough: with 10 rows, item 12 gives top 3. Several columns
        // scroll by whole columns, so the top stays a multiple of the rows: with 10 rows and 2
        // columns, item 25 gives 25 - 5 - 10 = 10 and lands in the last column.
        topItem_ = numCols_ == 1 ? item - rows() + 1 : item - item % rows() - rows() * (numCols_ - 1);
    }
    topItem_ = std::max(topItem_, 0);
    syncBars();
    focusChanged(item);
    drawView();
}

int ListViewer::itemAt(Point local) const {
    const int col = std::clamp(local.x, 0, size.x - 1) / columnWidth();
    const int row = std::clamp(local.y, 0, rows() - 1);
    // This can lie past the last item when the cell is blank; focusItem clamps it, so a click
    // there focuses the last item.
    return topItem_ + col * rows() + row;
}

void ListViewer::draw() {
    const ColorScheme& scheme = colors();
    const bool active = getState(sfFocused);
    const int width = columnWidth();
    for (int y = 0; y < size.y; ++y) {
        DrawBuffer b;
        b.moveChar(0, ' ', scheme.listNormal, size.x);
        for (int col = 0; col < numCols_; ++col) {
            const int x = col * width;
            const int item = topItem_ + col * rows() + y;
            std::uint8_t attr = scheme.listNormal;
            if (item < range_ && item == focused_) attr = active ? scheme.listFocused : scheme.listSelected;
            b.moveChar(x, ' ', attr, width);
            if (item < range_) {
                char buffer[256];
                const std::string_view text = itemText(item, buffer);
                // Two cells of the column are kept back, a blank on the left and the divider on
                // the right.
                b.moveStr(x + 1, text.substr(0, static_cast<std::size_t>(std::max(width - 2, 0))), attr);
            } else if (range_ == 0 && item == 0) {
                b.moveStr(x + 1, "<empty>", scheme.listNormal);
            }
            b.moveChar(x + width - 1, kDivider, scheme.listDivider, 1);
        }
        writeBuf(0, y, size.x, b);
    }
    const int visible = focused_ - topItem_;
    // With top 10, 10 rows and focus 25, the distance 15 puts the cursor in column 1, row 5, on
    // the first character of the text.
    setCursor((visible / rows()) * width + 1, visible % rows());
}

void ListViewer::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evMouseDown) {
        if (range_ == 0) {
            clearEvent(event);
            return;
        }
        // Saved now because mouseEvent overwrites the event in the loop below.
        const bool doubleClick = event.mouse.doubleClick;
        focusItem(itemAt(makeLocal(event.mouse.where)));
        while (mouseEvent(event, evMouseMove | evMouseAuto)) {
            // Held beyond an edge, the focus walks on past it and the list scrolls.
            const Point p = makeLocal(event.mouse.where);
            if (p.y >= size.y) focusItem(focused_ + 1);
            else if (p.y < 0) focusItem(focused_ - 1);
            else if (p.x >= size.x) focusItem(focused_ + rows());
            else if (p.x < 0) focusItem(focused_ - rows());
            else focusItem(itemAt(p));
        }
        if (doubleClick) selectItem(focused_);
        clearEvent(event);
        return;
    }
    if (event.what != evKeyDown || !getState(sfFocused) || range_ == 0) return;
    const int perPage = rows() * numCols_;
    int target = focused_;
    switch (event.keyCode()) {
        case kbUp: target = focused_ - 1; break;
        case kbDown: target = focused_ + 1; break;
        // Returning without clearing the event leaves the key to other views, as a single column
        // has no sideways move.
        case kbLeft: if (numCols_ == 1) return; target = focused_ - rows(); break;
        case kbRight: if (numCols_ == 1) return; target = focused_ + rows(); break;
        case kbPgUp: target = focused_ - perPage; break;
        case kbPgDn: target = focused_ + perPage; break;
        case kbHome: target = 0; break;
        case kbEnd: target = range_ - 1; break;
        default: return;
    }
    focusItem(target);
    clearEvent(event);
}

void ListViewer::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if (flag & (sfSelected | sfFocused | sfActive)) drawView();
}

}  // namespace twin
