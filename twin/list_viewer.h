#pragma once
// A list of items in one or more columns (items run down a column, then on into the next),
// with a focused item, optional scroll bars, the arrow and page keys and the mouse. The
// focused item is drawn in the focused colour while the list has the focus, else in the
// selected colour. Subclasses give the items' texts and react to focus and selection.
#include <string_view>

#include "scroll_bar.h"
#include "view.h"

namespace twin {

class ListViewer : public View {
public:
    // The scroll bars (either may be null) belong to the same owner and must outlive the list.
    ListViewer(const Rect& bounds, int numCols, ScrollBar* hScrollBar, ScrollBar* vScrollBar);
    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;

    int range() const { return range_; }
    int focused() const { return focused_; }
    int topItem() const { return topItem_; }
    // Moves the focus (clamped to the items), scrolls it into view and reports it.
    void focusItem(int item);

protected:
    // The item's text, code page 866; `buffer` may hold it.
    virtual std::string_view itemText(int item, char (&buffer)[256]) const = 0;
    // The focus moved to `item` (-1 when the list is empty).
    virtual void focusChanged(int item) { (void)item; }
    // A double click on an item.
    virtual void selectItem(int item) { (void)item; }
    // The number of items changed: the focus goes to the first.
    void setRange(int count);

private:
    int rows() const { return size.y > 0 ? size.y : 1; }
    int columnWidth() const { return size.x / numCols_ + 1; }
    int itemAt(Point local) const;
    void syncBars();

    int numCols_;
    ScrollBar* hBar_;
    ScrollBar* vBar_;
    int range_ = 0;
    int focused_ = 0;
    int topItem_ = 0;
};

}  // namespace twin
