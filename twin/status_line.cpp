/*
 * Shows the items that belong to the help context of the focused view and turns their keys and
 * clicks into commands. update compares the current context with shownCtx_ and picks a new
 * definition only when it has changed; draw and itemAt then work from active_. A key is translated
 * inside its own event, while a click is tracked until the button is let go and its command is
 * posted.
 */
#include "status_line.h"

#include "application.h"
#include "group.h"

namespace twin {
namespace {

// The help context of the focused view: the deepest non-zero context on the focus chain.
std::uint16_t FocusedHelpCtx() {
    Application* app = Application::instance();
    std::uint16_t ctx = hcNoContext;
    // Walks from the application down through each group's current view. A deeper context replaces
    // an outer one, and a view without a context leaves the outer one in force.
    for (View* v = app; v;) {
        const std::uint16_t c = v->getHelpCtx();
        if (c != hcNoContext) ctx = c;
        Group* g = v->asGroup();
        v = g ? g->current() : nullptr;
    }
    return ctx;
}

}  // namespace

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusDef> defs) : View(bounds), defs_(std::move(defs)) {
    options |= ofPreProcess;
    eventMask |= evBroadcast;
    // Looked up here because update does nothing while the context stays at hcNoContext. The
    // pointer leads into defs_, so changing that vector would leave it dangling.
    active_ = defFor(hcNoContext);
    shownCtx_ = hcNoContext;
}

const StatusDef* StatusLine::defFor(std::uint16_t ctx) const {
    // Both bounds are inclusive and the first match wins, so a narrow range must stand before a
    // wide one that contains it.
    for (const StatusDef& d : defs_)
        if (ctx >= d.minHelpCtx && ctx <= d.maxHelpCtx) return &d;
    return nullptr;
}

void StatusLine::update() {
    const std::uint16_t ctx = FocusedHelpCtx();
    if (ctx == shownCtx_) return;
    shownCtx_ = ctx;
    active_ = defFor(ctx);
    drawView();
}

int StatusLine::itemAt(int x) const {
    if (!active_) return -1;
    int at = 0;
    for (std::size_t i = 0; i < active_->items.size(); ++i) {
        const std::string& t = active_->items[i].text;
        // Hidden items take no columns but keep their index, so the result still fits the items
        // vector. The widths must agree with those in draw.
        if (t.empty()) continue;
        const int w = CStrLen(t) + 2;
        if (x >= at && x < at + w) return static_cast<int>(i);
        at += w;
    }
    return -1;
}

void StatusLine::draw() {
    DrawBuffer b;
    b.moveChar(0, ' ', AppColors::menuText, size.x);
    if (active_) {
        int at = 0;
        for (std::size_t i = 0; i < active_->items.size(); ++i) {
            const std::string& t = active_->items[i].text;
            if (t.empty()) continue;
            const bool lit = static_cast<int>(i) == pressed_;
            const std::uint8_t attr = lit ? AppColors::menuSelected : AppColors::menuText;
            const std::uint8_t hot = lit ? AppColors::menuSelectedHot : AppColors::menuHot;
            b.moveChar(at, ' ', attr, 1);
            const int n = b.moveCStr(at + 1, t, attr, hot);
            b.moveChar(at + 1 + n, ' ', attr, 1);
            at += n + 2;
        }
    }
    writeBuf(0, 0, size.x, b);
}

void StatusLine::handleEvent(Event& event) {
    View::handleEvent(event);
    if (event.what == evKeyDown) {
        // Hidden items too: an empty text hides the item, not its key.
        const StatusDef* def = defFor(FocusedHelpCtx());
        // The definition was looked up for the focus of this moment, as active_ may lag until the
        // next update.
        if (!def) return;
        for (const StatusItem& item : def->items) {
            if (item.keyCode != kbNoKey && item.keyCode == event.code) {
                // The key becomes the command in place and the event is not cleared, so whoever
                // handles it next sees a command.
                event.what = evCommand;
                event.code = item.command;
                event.info = nullptr;
                return;
            }
        }
    } else if (event.what == evMouseDown && mouseInView(event.mouse.where)) {
        // Refreshed first, so that the hit test uses the items of the current context.
        update();
        pressed_ = itemAt(makeLocal(event.mouse.where).x);
        drawView();
        while (mouseEvent(event, evMouseMove)) {
            const int under = mouseInView(event.mouse.where) ? itemAt(makeLocal(event.mouse.where).x) : -1;
            if (under != pressed_) {
                pressed_ = under;
                drawView();
            }
        }
        // The place of release decides: sliding off the items before letting go gives -1 and posts
        // nothing.
        const int picked = mouseInView(event.mouse.where) ? itemAt(makeLocal(event.mouse.where).x) : -1;
        pressed_ = -1;
        drawView();
        if (picked >= 0 && active_) putEvent(Event::Command(active_->items[static_cast<std::size_t>(picked)].command));
        clearEvent(event);
    }
}

}  // namespace twin
