/*
 * Maps a value in a range to a thumb cell between two arrows, and mouse presses back to values.
 * There are two ways to set the value: setParams and setValue store and redraw silently, for the
 * owner, while change also calls onChange, for the user's actions. An owner can therefore answer
 * onChange with setParams without starting a loop.
 */
#include "scroll_bar.h"

#include <algorithm>

namespace twin {
namespace {

constexpr char kLeft = '\x11', kRight = '\x10', kUp = '\x1E', kDown = '\x1F';
constexpr char kPage = '\xB1';   // ▒
constexpr char kThumb = '\xFE';  // ■

}  // namespace

ScrollBar::ScrollBar(const Rect& bounds) : View(bounds) {}

void ScrollBar::setParams(int value, int minValue, int maxValue, int pageStep, int arrowStep) {
    // An upside-down range collapses to its minimum, since std::clamp needs ordered bounds.
    maxValue = std::max(maxValue, minValue);
    value = std::clamp(value, minValue, maxValue);
    if (value == value_ && minValue == min_ && maxValue == max_ && pageStep == pageStep_ &&
        arrowStep == arrowStep_)
        return;
    value_ = value;
    min_ = minValue;
    max_ = maxValue;
    pageStep_ = std::max(pageStep, 1);
    arrowStep_ = std::max(arrowStep, 1);
    drawView();
}

void ScrollBar::setValue(int value) { setParams(value, min_, max_, pageStep_, arrowStep_); }

int ScrollBar::thumbPos() const {
    const int span = length() - 3;  // the thumb's positions are 1 .. length-2
    if (span <= 0 || max_ == min_) return 1;
    // Rounded down, so the thumb reaches the last cell only at the maximum. With length 12 and
    // range 0 to 99, value 50 gives 1 + 450 / 99 = 5. The product is taken in 64 bits because it
    // could overflow an int.
    return 1 + static_cast<int>(static_cast<long long>(value_ - min_) * span / (max_ - min_));
}

int ScrollBar::valueAt(int pos) const {
    const int span = length() - 3;
    if (span <= 0) return min_;
    const int clamped = std::clamp(pos - 1, 0, span);
    // Rounded to nearest: in the same bar cell 5 gives (4 * 99 + 4) / 9 = 44, which thumbPos puts
    // back on cell 5.
    return min_ + static_cast<int>((static_cast<long long>(clamped) * (max_ - min_) + span / 2) / span);
}

void ScrollBar::draw() {
    const ColorScheme& scheme = colors();
    const int len = length();
    const int thumb = thumbPos();
    DrawBuffer b;
    for (int i = 0; i < len; ++i) {
        char ch = kPage;
        std::uint8_t attr = scheme.scrollBar;
        if (i == 0) { ch = vertical() ? kUp : kLeft; attr = scheme.scrollControls; }
        else if (i == len - 1) { ch = vertical() ? kDown : kRight; attr = scheme.scrollControls; }
        else if (i == thumb) { ch = kThumb; attr = scheme.scrollControls; }
        if (vertical()) writeChar(0, i, ch, attr, 1);
        else b.moveChar(i, ch, attr, 1);
    }
    if (!vertical()) writeBuf(0, 0, size.x, b);
}

void ScrollBar::change(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    setValue(value);
    if (onChange) onChange(value_);
}

void ScrollBar::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what != evMouseDown) return;
    auto along = [this](const Event& e) {
        const Point p = makeLocal(e.mouse.where);
        return vertical() ? p.y : p.x;
    };
    const int pos = along(event);
    // Decided once at the press, so a drag stays a drag even when the pointer runs ahead of the
    // thumb.
    const bool onThumb = pos == thumbPos();
    // What the press does, repeated while the button is held (auto-repeat events).
    auto step = [&](int at) {
        if (at <= 0) change(value_ - arrowStep_);
        else if (at >= length() - 1) change(value_ + arrowStep_);
        else if (at != thumbPos()) change(at < thumbPos() ? value_ - pageStep_ : value_ + pageStep_);
    };
    if (!onThumb) step(pos);
    while (mouseEvent(event, evMouseMove | evMouseAuto)) {
        if (onThumb) change(valueAt(along(event)));
        else if (event.what == evMouseAuto && along(event) == pos) step(pos);
    }
    clearEvent(event);
}

}  // namespace twin
