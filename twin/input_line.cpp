/*
 * Edits one row of text through a sideways-scrolling window. Positions are indexes into the text:
 * firstPos_ is the first character shown, curPos_ the cursor, and selStart_ to selEnd_ a selection
 * whose end is exclusive. Keys go through editKey, which changes text and cursor only; handleEvent
 * then calls scrollToCursor before drawing, since draw takes firstPos_ as it finds it. The text
 * stays within maxLen_, which is at most 255 so that its length fits the record's first byte.
 */
#include "input_line.h"

#include <algorithm>
#include <cstring>

namespace twin {
namespace {

constexpr char kLeftArrow = '\x11';   // ◄
constexpr char kRightArrow = '\x10';  // ►
constexpr std::uint16_t kCtrlY = 0x1519;  // deletes the whole text

}  // namespace

InputLine::InputLine(const Rect& bounds, int maxLen)
    : View(bounds), maxLen_(std::clamp(maxLen, 0, 255)) {  // the length byte caps it
    options |= ofSelectable | ofFirstClick;
    showCursor();
}

int InputLine::visibleWidth() const { return std::max(size.x - 2, 0); }

// Only the sign of delta matters. With 10 visible columns and 15 characters, scrolling right ends
// at firstPos_ 5, where 15 - 5 is no longer more than 10.
bool InputLine::canScroll(int delta) const {
    if (delta < 0) return firstPos_ > 0;
    return static_cast<int>(text_.size()) - firstPos_ > visibleWidth();
}

void InputLine::draw() {
    const ColorScheme& scheme = colors();
    const std::uint8_t attr = scheme.inputText;
    DrawBuffer b;
    b.moveChar(0, ' ', attr, size.x);
    const int len = static_cast<int>(text_.size());
    if (firstPos_ < len)
        b.moveStr(1, std::string_view(text_).substr(static_cast<std::size_t>(firstPos_),
                                                    static_cast<std::size_t>(visibleWidth())),
                  attr);
    if (canScroll(1)) b.moveChar(size.x - 1, kRightArrow, scheme.inputArrows, 1);
    if (getState(sfFocused)) {
        if (canScroll(-1)) b.moveChar(0, kLeftArrow, scheme.inputArrows, 1);
        // The selection is clipped to the visible part, then shifted one column past the arrow
        // mark: with firstPos_ 5, a selection from 3 to 8 lights columns 1 to 3.
        const int l = std::max(selStart_ - firstPos_, 0);
        const int r = std::min(selEnd_ - firstPos_, visibleWidth());
        for (int x = l; x < r; ++x) b.putAttribute(x + 1, scheme.inputSelection);
    }
    writeBuf(0, 0, size.x, b);
    setCursor(curPos_ - firstPos_ + 1, 0);
}

void InputLine::scrollToCursor() {
    if (firstPos_ > curPos_) firstPos_ = curPos_;
    // The cursor may stand just after the last character, which needs a column of its own.
    const int lowest = curPos_ - visibleWidth() + 1;
    // With 10 visible columns and the cursor at 15, firstPos_ becomes at least 6, which puts the
    // cursor in column 10, the last before the right arrow.
    if (firstPos_ < lowest) firstPos_ = lowest;
    firstPos_ = std::max(firstPos_, 0);
}

// The cursor moves to where the removed text began. Without a selection, the text stays and the
// empty selection is set at the cursor.
void InputLine::deleteSelection() {
    if (selStart_ < selEnd_) {
        text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selEnd_ - selStart_));
        curPos_ = selStart_;
    }
    selStart_ = selEnd_ = curPos_;
}

bool InputLine::editKey(std::uint16_t key, std::uint8_t ch) {
    const int len = static_cast<int>(text_.size());
    auto collapse = [this] { selStart_ = selEnd_ = curPos_; };
    switch (key) {
        case kbLeft:
            curPos_ = std::max(curPos_ - 1, 0);
            collapse();
            return true;
        case kbRight:
            curPos_ = std::min(curPos_ + 1, len);
            collapse();
            return true;
        case kbHome:
            curPos_ = 0;
            collapse();
            return true;
        case kbEnd:
            curPos_ = len;
            collapse();
            return true;
        // Backspace and Del remove a selection as a whole, else one character. They count as used
        // even when there is nothing to delete, so they do not pass on.
        case kbBack:
            if (selStart_ < selEnd_) {
                deleteSelection();
            } else if (curPos_ > 0) {
                text_.erase(static_cast<std::size_t>(--curPos_), 1);
                collapse();
            }
            return true;
        case kbDel:
            if (selStart_ < selEnd_) {
                deleteSelection();
            } else if (curPos_ < len) {
                text_.erase(static_cast<std::size_t>(curPos_), 1);
            }
            return true;
        case kbIns:
            overwrite_ = !overwrite_;
            if (overwrite_) blockCursor(); else normalCursor();
            return true;
        case kCtrlY:
            text_.clear();
            curPos_ = 0;
            collapse();
            return true;
        default:
            break;
    }
    // Any printable code-page-866 character; control characters and keys without one pass on.
    if (ch < 0x20 || ch == 0x7F) return false;
    // The selection goes before the length is checked, so typing over selected text works in a
    // full line too.
    deleteSelection();
    // Overwriting removes the old character first, which also makes room in a full line; at the
    // end of the text it just inserts.
    if (overwrite_ && curPos_ < static_cast<int>(text_.size()))
        text_.erase(static_cast<std::size_t>(curPos_), 1);
    // In a full line the character is dropped, but the key still counts as used.
    if (static_cast<int>(text_.size()) < maxLen_) {
        text_.insert(static_cast<std::size_t>(curPos_), 1, static_cast<char>(ch));
        ++curPos_;
    }
    collapse();
    return true;
}

int InputLine::positionAt(Point global) const {
    const Point local = makeLocal(global);
    // Column 1 shows the character at firstPos_. The clamp lets a press beyond the text put the
    // cursor just after the last character.
    const int pos = firstPos_ + std::max(local.x - 1, 0);
    return std::clamp(pos, 0, static_cast<int>(text_.size()));
}

void InputLine::handleEvent(Event& event) {
    // A first click focuses the line and, taken as a first click, also places the cursor.
    View::handleEvent(event);
    if (event.what == evNothing || !getState(sfSelected) || getState(sfDisabled)) return;
    if (event.what == evMouseDown) {
        if (event.mouse.doubleClick) {
            selectAll(true);
            clearEvent(event);
            return;
        }
        const int x = makeLocal(event.mouse.where).x;
        // A press on an arrow mark scrolls by one column and takes the cursor along to the edge,
        // so that it stays in view.
        if (x == 0 && canScroll(-1)) {
            firstPos_ = std::max(firstPos_ - 1, 0);
            curPos_ = firstPos_;
            selStart_ = selEnd_ = curPos_;
        } else if (x == size.x - 1 && canScroll(1)) {
            ++firstPos_;
            // The last visible position: scrolling from 0 to 1 with 10 visible columns puts the
            // cursor at 10, or at the end of a shorter text.
            curPos_ = std::min(firstPos_ + visibleWidth() - 1, static_cast<int>(text_.size()));
            selStart_ = selEnd_ = curPos_;
        } else {
            // A press places the cursor; dragging selects from there.
            anchor_ = positionAt(event.mouse.where);
            curPos_ = selStart_ = selEnd_ = anchor_;
            drawView();
            // Each call refills event with the next mouse move, until it returns false and the
            // drag is over.
            while (mouseEvent(event, evMouseMove)) {
                curPos_ = positionAt(event.mouse.where);
                // The anchor stays put while the cursor may pass it either way: anchor 7 and
                // cursor 3 select from 3 up to, but not including, 7.
                selStart_ = std::min(anchor_, curPos_);
                selEnd_ = std::max(anchor_, curPos_);
                scrollToCursor();
                drawView();
            }
        }
        drawView();
        clearEvent(event);
        return;
    }
    if (event.what == evKeyDown && editKey(event.keyCode(), event.charCode())) {
        scrollToCursor();
        drawView();
        clearEvent(event);
    }
}

void InputLine::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    // Losing the focus also runs selectAll, which drops the selection and scrolls back to the
    // start of the text.
    if (flag & sfFocused) selectAll(enable);
}

void InputLine::selectAll(bool enable) {
    curPos_ = firstPos_ = 0;
    selStart_ = 0;
    selEnd_ = enable ? static_cast<int>(text_.size()) : 0;
    drawView();
}

void InputLine::setText(std::string_view text) {
    text_.assign(text.substr(0, static_cast<std::size_t>(maxLen_)));
    selectAll(true);
}

void InputLine::getData(void* record) {
    auto* out = static_cast<unsigned char*>(record);
    // The bytes after the text are cleared too, so a shorter text leaves no remains of an earlier
    // one in the record.
    std::memset(out, 0, dataSize());
    out[0] = static_cast<unsigned char>(text_.size());
    std::memcpy(out + 1, text_.data(), text_.size());
}

void InputLine::setData(const void* record) {
    const auto* in = static_cast<const unsigned char*>(record);
    // The length byte is not taken at its word: 200 in a line of 10 reads 10 characters and stays
    // within the 11-byte field.
    const std::size_t len = std::min<std::size_t>(in[0], static_cast<std::size_t>(maxLen_));
    setText(std::string_view(reinterpret_cast<const char*>(in + 1), len));
}

}  // namespace twin
