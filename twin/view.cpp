#include "view.h"

#include <algorithm>

#include "application.h"
#include "group.h"
#include "window.h"

namespace twin {

// What a span writes: cells of a row buffer, one repeated cell, or a text in one attribute.
// `shift` turns an x of the current level back into an index of the source.
struct View::Span {
    enum Kind { kCells, kRepeat, kText } kind = kCells;
    const terminal::Cell* cells = nullptr;
    terminal::Cell one{};
    std::string_view text;
    int shift = 0;
};

View::View(const Rect& bounds) : origin(bounds.a), size(bounds.b - bounds.a) {}

View::~View() = default;

void View::changeBounds(const Rect& bounds) {
    origin = bounds.a;
    size = bounds.b - bounds.a;
    // The old place shows whatever lies beneath it now, so the owner draws again.
    if (owner_) owner_->drawView();
    else drawView();
}

void View::moveTo(int x, int y) { changeBounds(Rect(Point{x, y}, Point{x, y} + size)); }

Point View::makeGlobal(Point local) const {
    for (const View* v = this; v; v = v->owner_) local = local + v->origin;
    return local;
}

Point View::makeLocal(Point global) const {
    for (const View* v = this; v; v = v->owner_) global = global - v->origin;
    return global;
}

bool View::mouseInView(Point global) const { return getExtent().contains(makeLocal(global)); }

void View::setState(std::uint16_t flag, bool enable) {
    const std::uint16_t before = state;
    if (enable) state = static_cast<std::uint16_t>(state | flag);
    else state = static_cast<std::uint16_t>(state & ~flag);
    if (state == before) return;
    Application* app = Application::instance();
    if (app && (flag & (sfCursorVis | sfCursorIns | sfFocused))) app->screen().dirty = true;
    if ((flag & sfVisible) && owner_) owner_->drawView();
    if ((flag & sfFocused) && owner_) {
        // Labels and buttons of the same owner follow the focus through this broadcast.
        Event e = Event::Broadcast(enable ? std::uint16_t{cmReceivedFocus} : std::uint16_t{cmReleasedFocus}, this);
        owner_->handleEvent(e);
    }
}

std::uint16_t View::getHelpCtx() const { return getState(sfDragging) ? std::uint16_t{hcDragging} : helpCtx; }

void View::draw() {
    DrawBuffer b;
    b.moveChar(0, ' ', colors().interior, size.x);
    for (int y = 0; y < size.y; ++y) writeBuf(0, y, size.x, b);
}

bool View::exposed() const {
    if (size.x <= 0 || size.y <= 0) return false;
    const View* v = this;
    for (; v->owner_; v = v->owner_)
        if (!v->getState(sfVisible)) return false;
    return v->getState(sfVisible) && v == Application::instance();
}

void View::drawView() {
    if (exposed()) draw();
}

// Clips [x1, x2) of row y, given in `view`'s own coordinates, to the view, then hands it to
// the owner's level, where views above `view` hide or shade parts of it.
bool View::putSpan(const View* view, int y, int x1, int x2, const Span* src, bool shadow) {
    if (!view->getState(sfVisible) || y < 0 || y >= view->size.y) return false;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, view->size.x);
    if (x1 >= x2) return false;
    const Group* owner = view->owner_;
    if (!owner) {
        Application* app = Application::instance();
        if (view != app) return false;
        if (!src) return true;
        terminal::ScreenBuffer& screen = app->screen();
        if (y >= screen.height()) return false;
        x2 = std::min(x2, screen.width());
        if (x1 >= x2) return true;
        // The kind is settled once per span, not per cell: this loop runs for every cell of
        // every draw, the progress lines' at each poll among them.
        terminal::Cell* row = &screen.at(0, y);
        bool changed = false;
        auto store = [&](int x, terminal::Cell c) {
            if (shadow) c.attr = AppColors::shadow;
            if (!(row[x] == c)) {
                row[x] = c;
                changed = true;
            }
        };
        switch (src->kind) {
            case Span::kCells:
                for (int x = x1; x < x2; ++x) store(x, src->cells[x - src->shift]);
                break;
            case Span::kRepeat:
                for (int x = x1; x < x2; ++x) store(x, src->one);
                break;
            case Span::kText:
                for (int x = x1; x < x2; ++x)
                    store(x, {src->text[static_cast<std::size_t>(x - src->shift)], src->one.attr});
                break;
        }
        if (changed) screen.dirty = true;
        return true;
    }
    const auto& z = owner->zOrder_;
    const auto it = std::find(z.begin(), z.end(), view);
    if (it == z.end()) return false;
    Span shifted;
    const Span* next = nullptr;
    if (src) {
        shifted = *src;
        shifted.shift += view->origin.x;
        next = &shifted;
    }
    return maskSpan(owner, static_cast<std::size_t>(it - z.begin()) + 1, y + view->origin.y,
                    x1 + view->origin.x, x2 + view->origin.x, next, shadow);
}

// Removes from the span the cells that the views from z-order position `above` upwards cover,
// and marks the cells under their shadows; what is left goes up to the group's own level.
bool View::maskSpan(const Group* group, std::size_t above, int y, int x1, int x2, const Span* src,
                    bool shadow) {
    const auto& z = group->zOrder_;
    for (std::size_t i = above; i < z.size(); ++i) {
        const View* v = z[i];
        if (!v->getState(sfVisible)) continue;
        const Rect r = v->getBounds();
        if (y >= r.a.y && y < r.b.y && x1 < r.b.x && x2 > r.a.x) {
            // The parts beside the view may still lie under its own shadow.
            bool any = false;
            if (x1 < r.a.x) any |= maskSpan(group, i, y, x1, r.a.x, src, shadow);
            if (x2 > r.b.x) any |= maskSpan(group, i, y, r.b.x, x2, src, shadow);
            return any;
        }
        if (v->getState(sfShadow) && !shadow) {
            // The shadow falls two columns right and one row down; the view itself covers
            // the rest of that rectangle, and this row misses the view (tested above).
            const Rect s(r.a.x + 2, r.a.y + 1, r.b.x + 2, r.b.y + 1);
            if (y >= s.a.y && y < s.b.y && x1 < s.b.x && x2 > s.a.x) {
                bool any = false;
                if (x1 < s.a.x) any |= maskSpan(group, i + 1, y, x1, s.a.x, src, false);
                any |= maskSpan(group, i + 1, y, std::max(x1, s.a.x), std::min(x2, s.b.x), src, true);
                if (x2 > s.b.x) any |= maskSpan(group, i + 1, y, s.b.x, x2, src, false);
                return any;
            }
        }
    }
    return putSpan(group, y, x1, x2, src, shadow);
}

void View::writeSpan(int x, int y, int w, const Span& src) {
    if (w <= 0) return;
    // A group's own cells (the desktop's pattern) lie beneath its subviews and their shadows.
    if (const Group* g = asGroup()) maskSpan(g, 0, y, x, x + w, &src, false);
    else putSpan(this, y, x, x + w, &src, false);
}

void View::writeBuf(int x, int y, int w, const DrawBuffer& buf, int bufOffset) {
    if (bufOffset < 0 || bufOffset >= DrawBuffer::kMaxWidth) return;
    w = std::min(w, DrawBuffer::kMaxWidth - bufOffset);
    Span s;
    s.kind = Span::kCells;
    s.cells = buf.data() + bufOffset;
    s.shift = x;
    writeSpan(x, y, w, s);
}

void View::writeChar(int x, int y, char ch, std::uint8_t attr, int count) {
    Span s;
    s.kind = Span::kRepeat;
    s.one = {ch, attr};
    writeSpan(x, y, count, s);
}

void View::writeStr(int x, int y, std::string_view text, std::uint8_t attr) {
    Span s;
    s.kind = Span::kText;
    s.text = text;
    s.one.attr = attr;
    s.shift = x;
    writeSpan(x, y, static_cast<int>(text.size()), s);
}

const ColorScheme& View::colors() const {
    for (const View* v = owner_; v; v = v->owner_)
        if (const Window* w = v->asWindow()) return w->colors();
    return SchemeFor(wpGrayWindow);
}

void View::setCursor(int x, int y) {
    if (cursor.x == x && cursor.y == y) return;
    cursor = {x, y};
    if (Application* app = Application::instance()) app->screen().dirty = true;
}
void View::showCursor() { setState(sfCursorVis, true); }
void View::hideCursor() { setState(sfCursorVis, false); }
void View::blockCursor() { setState(sfCursorIns, true); }
void View::normalCursor() { setState(sfCursorIns, false); }

void View::handleEvent(Event& event) {
    if (event.what == evMouseDown && !(state & (sfSelected | sfDisabled)) && (options & ofSelectable)) {
        if (!focus() || !(options & ofFirstClick)) clearEvent(event);
    }
}

void View::clearEvent(Event& event) {
    event.what = evNothing;
    event.info = this;
}

void View::putEvent(const Event& event) {
    if (Application* app = Application::instance()) app->putEvent(event);
}

bool View::mouseEvent(Event& event, std::uint16_t mask) {
    Application* app = Application::instance();
    if (!app) return false;
    for (;;) {
        app->getEvent(event);
        if (app->terminationRequested()) {
            // Let go where the mouse is: a window stays put, and what a release there
            // presses is never fetched.
            event = Event::Mouse(evMouseUp, app->lastMouseAt(), 0);
            return false;
        }
        if (event.what == evNothing) {
            app->waitForInput();
            continue;
        }
        if (event.what & (mask | evMouseUp)) break;
    }
    return event.what != evMouseUp;
}

bool View::focus() {
    if (getState(sfSelected) && (!owner_ || owner_->getState(sfFocused))) return true;
    if (owner_) {
        if (!owner_->focus()) return false;
        select();
        return getState(sfSelected);
    }
    return true;
}

void View::select() {
    if (!(options & ofSelectable) || !owner_) return;
    if (options & ofTopSelect) makeFirst();
    owner_->setCurrent(this);
}

void View::makeFirst() {
    if (!owner_) return;
    auto& z = owner_->zOrder_;
    auto it = std::find(z.begin(), z.end(), this);
    if (it == z.end() || it + 1 == z.end()) return;
    z.erase(it);
    z.push_back(this);
    owner_->drawView();
}

void View::endModal(std::uint16_t command) {
    for (Group* g = owner_; g; g = g->owner_) {
        if (g->getState(sfModal)) {
            g->endModal(command);
            return;
        }
    }
}

}  // namespace twin
