/*
 * Runs a set of subviews as one view. One list owns them, while two lists of plain pointers give
 * the Tab order and the stacking order; insert and remove must keep all three in step. The current
 * view is one of the subviews or null, and setCurrent and setState pass the group's focus down to
 * it. Events come in through handleEvent, which execute feeds in a loop until endModal stores a
 * command and the subviews accept it.
 */
#include "group.h"

#include <algorithm>
#include <cstring>

#include "application.h"

namespace twin {
namespace {

bool Selectable(const View* v) {
    return (v->options & ofSelectable) && v->getState(sfVisible) && !v->getState(sfDisabled);
}

bool Contains(const std::vector<View*>& views, const View* v) {
    return std::find(views.begin(), views.end(), v) != views.end();
}

}  // namespace

Group::Group(const Rect& bounds) : View(bounds) { eventMask = 0xFFFF; }

Group::~Group() {
    // No focus changes and no drawing while the subviews go: the owner is half gone.
    current_ = nullptr;
    tabOrder_.clear();
    zOrder_.clear();
    // Unlink the subviews first, so that none still points to this group when its destructor runs.
    for (auto& v : owned_) v->owner_ = nullptr;
    owned_.clear();
}

View* Group::insert(std::unique_ptr<View> view) {
    if (!view) return nullptr;
    View* v = view.get();
    // A group 80 wide centres a view 31 wide at column 24; the odd cell falls on the right.
    if (v->options & ofCenterX) v->origin.x = (size.x - v->size.x) / 2;
    if (v->options & ofCenterY) v->origin.y = (size.y - v->size.y) / 2;
    v->owner_ = this;
    owned_.push_back(std::move(view));
    tabOrder_.push_back(v);
    zOrder_.push_back(v);
    if (Selectable(v)) setCurrent(v);
    // A shadow falls on views beneath, so those draw again with it.
    if (v->getState(sfShadow)) drawView();
    else v->drawView();
    return v;
}

std::unique_ptr<View> Group::remove(View* view) {
    auto it = std::find_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == view; });
    if (it == owned_.end()) return nullptr;
    const bool wasCurrent = current_ == view;
    // The view gives up focus and selection while it still has its owner. current_ must be null
    // before setCurrent below, which would otherwise unselect the view again.
    if (wasCurrent) {
        if (getState(sfFocused)) view->setState(sfFocused, false);
        view->setState(sfSelected, false);
        current_ = nullptr;
    }
    // Ownership moves out before the slot is erased, or the erase would destroy the view to be
    // returned.
    std::unique_ptr<View> out = std::move(*it);
    owned_.erase(it);
    tabOrder_.erase(std::find(tabOrder_.begin(), tabOrder_.end(), view));
    zOrder_.erase(std::find(zOrder_.begin(), zOrder_.end(), view));
    view->owner_ = nullptr;
    if (wasCurrent) {
        // The topmost remaining selectable view takes over, as a window below does when the
        // one above it closes.
        for (auto z = zOrder_.rbegin(); z != zOrder_.rend(); ++z) {
            if (Selectable(*z)) {
                setCurrent(*z);
                break;
            }
        }
    }
    if (view->getState(sfVisible)) drawView();
    return out;
}

void Group::destroy(View* view) { remove(view).reset(); }

// The old view loses focus before selection; the new one is selected before it is focused. Focus
// moves only if the group has it, otherwise setState hands it on later. Null leaves no current
// view.
void Group::setCurrent(View* view) {
    if (current_ == view) return;
    View* old = current_;
    if (old) {
        if (getState(sfFocused)) old->setState(sfFocused, false);
        old->setState(sfSelected, false);
    }
    current_ = view;
    if (view) {
        view->setState(sfSelected, true);
        if (getState(sfFocused)) view->setState(sfFocused, true);
    }
}

void Group::selectNext(bool forwards) {
    const int n = static_cast<int>(tabOrder_.size());
    if (n == 0) return;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (tabOrder_[static_cast<std::size_t>(i)] == current_) start = i;
    // With no current view, the first step then lands on index 0 going forwards, or on the last
    // view going backwards.
    if (start < 0) start = forwards ? n - 1 : 0;
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the index from going negative: with three views, one step back from 0
        // gives -1, then 2. Step n comes back to the start itself.
        const int i = ((forwards ? start + step : start - step) % n + n) % n;
        View* v = tabOrder_[static_cast<std::size_t>(i)];
        if (Selectable(v)) {
            v->select();
            return;
        }
    }
}

View* Group::firstThat(const std::function<bool(View*)>& test) const {
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
        if (test(*it)) return *it;
    return nullptr;
}

void Group::draw() {
    for (View* v : zOrder_)
        if (v->getState(sfVisible)) v->draw();
}

void Group::redraw() { drawView(); }

void Group::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evNothing) return;

    // A handler may close views of this group; a snapshot keeps the walk valid, and a view
    // that left the group meanwhile is skipped.
    auto deliver = [&](View* v) {
        if (event.what == evNothing || !v || !Contains(zOrder_, v)) return;
        // A disabled view gets no input but can still hear broadcasts.
        if (v->getState(sfDisabled) && (event.what & (evMouse | evKeyboard | evCommand))) return;
        if (event.what & v->eventMask) v->handleEvent(event);
    };

    if (event.what & (evKeyboard | evCommand)) {
        const std::vector<View*> views(zOrder_.rbegin(), zOrder_.rend());
        // The target is fixed before the pre-process views run, so a change of current view there
        // does not redirect the event. In the loops Contains comes before v->options, since v may
        // already be destroyed.
        View* cur = current_;
        for (View* v : views)
            if (v != cur && Contains(zOrder_, v) && (v->options & ofPreProcess)) deliver(v);
        deliver(cur);
        for (View* v : views)
            if (v != cur && Contains(zOrder_, v) && (v->options & ofPostProcess)) deliver(v);
    } else if (event.what & evMouse) {
        const Point p = makeLocal(event.mouse.where);
        // The topmost visible view under the pointer ends the search even when disabled, so the
        // event does not fall through to a view beneath. The walk stops after delivery and so
        // needs no snapshot.
        for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
            View* v = *it;
            if (v->getState(sfVisible) && v->getBounds().contains(p)) {
                deliver(v);
                break;
            }
        }
    } else {
        const std::vector<View*> views(zOrder_.rbegin(), zOrder_.rend());
        for (View* v : views) deliver(v);
    }
}

std::size_t Group::dataSize() const {
    std::size_t total = 0;
    for (const View* v : tabOrder_) total += v->dataSize();
    return total;
}

void Group::getData(void* record) {
    auto* p = static_cast<unsigned char*>(record);
    // Fields lie back to back: input lines of 10 and 255 characters take 11 and 256 bytes, so the
    // second starts at offset 11. setData must step the same way.
    for (View* v : tabOrder_) {
        v->getData(p);
        p += v->dataSize();
    }
}

void Group::setData(const void* record) {
    const auto* p = static_cast<const unsigned char*>(record);
    for (View* v : tabOrder_) {
        v->setData(p);
        p += v->dataSize();
    }
}

bool Group::valid(std::uint16_t command) {
    for (View* v : tabOrder_)
        if (!v->valid(command)) return false;
    return true;
}

void Group::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if ((flag & sfFocused) && current_) current_->setState(sfFocused, enable);
}

std::uint16_t Group::execute() {
    Application* app = Application::instance();
    if (!app) return cmCancel;
    const bool wasModal = getState(sfModal);
    setState(sfModal, true);
    // When a subview refuses the command in valid, the loop starts again with the end state
    // cleared and the group still modal.
    do {
        ending_ = false;
        endState_ = 0;
        while (!ending_) {
            Event e;
            app->getEvent(e);
            if (e.what == evNothing) {
                // Once the loop has been told to end, it must not block for more input.
                if (!ending_) app->waitForInput();
                continue;
            }
            handleEvent(e);
            if (e.what != evNothing) eventError(e);
        }
    } while (!valid(endState_));
    ending_ = false;
    if (!wasModal) setState(sfModal, false);
    return endState_;
}

void Group::endModal(std::uint16_t command) {
    if (getState(sfModal)) {
        endState_ = command;
        ending_ = true;
    } else {
        View::endModal(command);
    }
}

}  // namespace twin
