#include "window.h"

#include <algorithm>
#include <memory>

#include "application.h"

namespace twin {
namespace {

// Code page 866 box-drawing characters: corners, horizontal, vertical.
struct Lines {
    char tl, tr, bl, br, h, v;
};
constexpr Lines kDouble = {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
constexpr Lines kSingle = {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr char kCloseMark = '\xFE';  // the small square of the close icon
constexpr int kCloseIconX = 2;       // the icon "[?]" takes columns 2 to 4

void UpdateStatusLine() {
    if (Application* app = Application::instance())
        if (app->statusLine()) app->statusLine()->update();
}

}  // namespace

Window::Window(const Rect& bounds, std::string_view t) : Group(bounds), title(t) {
    options |= ofSelectable | ofTopSelect;
    state |= sfShadow;
    frame_ = insert(std::make_unique<Frame>(getExtent()));
}

const ColorScheme& Window::colors() const { return SchemeFor(palette); }

void Window::handleEvent(Event& event) {
    Group::handleEvent(event);
    if (event.what == evCommand && event.code == cmClose && (flags & wfClose) &&
        (event.info == nullptr || event.info == this)) {
        clearEvent(event);
        if (getState(sfModal)) putEvent(Event::Command(cmCancel));
        else close();  // this window is gone now
        return;
    }
    if (event.what == evKeyDown && (event.code == kbTab || event.code == kbShiftTab)) {
        selectNext(event.code == kbTab);
        clearEvent(event);
    }
}

void Window::setState(std::uint16_t flag, bool enable) {
    Group::setState(flag, enable);
    if (flag & sfSelected) {
        // The current window of its owner is the active one: double frame and close icon.
        if (enable) state |= sfActive;
        else state = static_cast<std::uint16_t>(state & ~sfActive);
        if (frame_) frame_->drawView();
    }
    if ((flag & sfDragging) && frame_) frame_->drawView();
}

void Window::close() {
    if (!valid(cmClose)) return;
    if (Group* g = owner()) g->destroy(this);
}

void Window::dragWindow(Event& event) {
    Group* desk = owner();
    if (!desk) return;
    const Point grab = desk->makeLocal(event.mouse.where) - origin;
    setState(sfDragging, true);
    UpdateStatusLine();
    auto follow = [&](Point global) {
        Point p = desk->makeLocal(global) - grab;
        // One column and one row stay inside the owner, and the top never rises above it.
        p.x = std::clamp(p.x, 1 - size.x, std::max(1 - size.x, desk->size.x - 1));
        p.y = std::clamp(p.y, 0, std::max(0, desk->size.y - 1));
        if (!(p == origin)) moveTo(p.x, p.y);
    };
    while (mouseEvent(event, evMouseMove)) follow(event.mouse.where);
    follow(event.mouse.where);
    setState(sfDragging, false);
    UpdateStatusLine();
}

Frame::Frame(const Rect& bounds) : View(bounds) {}

void Frame::draw() {
    const Window* win = owner() ? owner()->asWindow() : nullptr;
    const ColorScheme& sc = colors();
    // A dragged window shows single lines, as a passive one does, so the user sees it move.
    const bool active = win && win->getState(sfActive) && !win->getState(sfDragging);
    const Lines& ln = active ? kDouble : kSingle;
    const std::uint8_t attr = active ? sc.frameActive : sc.framePassive;
    const int w = size.x;
    DrawBuffer b;

    // Top row: corners, the centred title with a blank either side, the close icon.
    b.moveChar(0, ln.h, attr, w);
    b.putChar(0, ln.tl);
    b.putChar(w - 1, ln.tr);
    if (win && !win->title.empty() && w > 4) {
        const int room = w - 4;  // inside the corners, leaving a line cell each side
        std::string_view t = win->title;
        if (static_cast<int>(t.size()) > room - 2) t = t.substr(0, static_cast<std::size_t>(std::max(0, room - 2)));
        const int len = static_cast<int>(t.size()) + 2;
        const int x = (w - len) / 2;
        b.moveChar(x, ' ', attr, 1);
        b.moveStr(x + 1, t, attr);
        b.moveChar(x + 1 + static_cast<int>(t.size()), ' ', attr, 1);
    }
    if (win && active && (win->flags & wfClose) && w >= kCloseIconX + 4) {
        b.moveChar(kCloseIconX, '[', attr, 1);
        b.moveChar(kCloseIconX + 1, kCloseMark, sc.frameIcon, 1);
        b.moveChar(kCloseIconX + 2, ']', attr, 1);
    }
    writeBuf(0, 0, w, b);

    // Sides around the window's background.
    b.moveChar(0, ' ', sc.interior, w);
    b.moveChar(0, ln.v, attr, 1);
    b.moveChar(w - 1, ln.v, attr, 1);
    for (int y = 1; y < size.y - 1; ++y) writeBuf(0, y, w, b);

    if (size.y > 1) {
        b.moveChar(0, ln.h, attr, w);
        b.putChar(0, ln.bl);
        b.putChar(w - 1, ln.br);
        writeBuf(0, size.y - 1, w, b);
    }
}

void Frame::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what != evMouseDown) return;
    Window* win = owner() ? owner()->asWindow() : nullptr;
    if (!win) return;
    const Point p = makeLocal(event.mouse.where);
    if (p.y != 0) return;
    const bool onIcon = win->getState(sfActive) && (win->flags & wfClose) && p.x >= kCloseIconX &&
                        p.x <= kCloseIconX + 2;
    if (onIcon) {
        // The icon acts on release over it, like a button.
        while (mouseEvent(event, evMouseMove)) {
        }
        const Point q = makeLocal(event.mouse.where);
        if (q.y == 0 && q.x >= kCloseIconX && q.x <= kCloseIconX + 2)
            putEvent(Event::Command(cmClose, win));
        clearEvent(event);
    } else if (win->flags & wfMove) {
        win->dragWindow(event);
        clearEvent(event);
    }
}

}  // namespace twin
