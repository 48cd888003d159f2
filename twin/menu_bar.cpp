/*
 * Draws a row of items and turns a key, a click or the menu command into the command of one item.
 * handleEvent either looks the item up directly by its key or enters runMenu, a loop that takes
 * events from the application until something is picked or the menu is left. The loop shares
 * current_, the lit item, with draw and sets it back to -1 at the end; lastUsed_ carries the place
 * over to the next opening from the keyboard. A result of 0 means that nothing was picked, so no
 * command is posted.
 */
#include "menu_bar.h"

#include <cctype>

#include "application.h"

namespace twin {
namespace {

constexpr int kFirstItemX = 1;

// The ~marked~ letter of an item's text, upper-cased when Latin; 0 when it has none.
char HotLetter(const std::string& text) {
    // A mark at the very end has no letter after it and counts as none. The 0 returned matches
    // nothing, since hotItem gives up before comparing when it has no letter itself.
    const auto p = text.find('~');
    if (p == std::string::npos || p + 1 >= text.size()) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[p + 1])));
}

}  // namespace

MenuBar::MenuBar(const Rect& bounds, std::vector<MenuItem> items) : View(bounds), items_(std::move(items)) {
    options |= ofPreProcess;
    eventMask |= evBroadcast;
}

// Walks the same layout as draw, a blank on each side of every text, so the two must change
// together. Two texts of length 4 cover columns 1 to 6 and 7 to 12.
int MenuBar::itemAt(int x) const {
    int at = kFirstItemX;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int w = CStrLen(items_[i].text) + 2;
        if (x >= at && x < at + w) return static_cast<int>(i);
        at += w;
    }
    return -1;
}

int MenuBar::hotItem(std::uint16_t keyCode, bool altOnly) const {
    char letter = LetterOfAltKey(keyCode);
    // Without an Alt letter, the low byte of the key code is taken as a typed character if it is
    // not a control code, and upper-cased to compare with HotLetter.
    if (!letter && !altOnly && (keyCode & 0xFF) >= 0x20)
        letter = static_cast<char>(std::toupper(static_cast<int>(keyCode & 0xFF)));
    if (!letter) return -1;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (HotLetter(items_[i].text) == letter) return static_cast<int>(i);
    return -1;
}

void MenuBar::draw() {
    DrawBuffer b;
    b.moveChar(0, ' ', AppColors::menuText, size.x);
    int at = kFirstItemX;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const bool lit = static_cast<int>(i) == current_;
        const std::uint8_t attr = lit ? AppColors::menuSelected : AppColors::menuText;
        const std::uint8_t hot = lit ? AppColors::menuSelectedHot : AppColors::menuHot;
        b.moveChar(at, ' ', attr, 1);
        const int n = b.moveCStr(at + 1, items_[i].text, attr, hot);
        b.moveChar(at + 1 + n, ' ', attr, 1);
        at += n + 2;
    }
    writeBuf(0, 0, size.x, b);
}

void MenuBar::handleEvent(Event& event) {
    View::handleEvent(event);
    std::uint16_t picked = 0;
    switch (event.what) {
        case evMouseDown:
            if (!mouseInView(event.mouse.where)) return;
            picked = runMenu(&event);
            break;
        case evCommand:
            if (event.code != cmMenu) return;
            picked = runMenu(nullptr);
            break;
        case evKeyDown: {
            int item = -1;
            // An item's own key is tried across all items before the hot letters, so it wins if
            // both would match. Only Alt letters count here, as plain letters are ordinary typing
            // while the menu is closed.
            for (std::size_t i = 0; i < items_.size() && item < 0; ++i)
                if (items_[i].keyCode != kbNoKey && items_[i].keyCode == event.code) item = static_cast<int>(i);
            if (item < 0) item = hotItem(event.code, true);
            if (item < 0) return;
            picked = items_[static_cast<std::size_t>(item)].command;
            break;
        }
        default:
            return;
    }
    clearEvent(event);
    // The command comes back for later, so it reaches the handlers from the top.
    if (picked != 0) putEvent(Event::Command(picked));
}

std::uint16_t MenuBar::execute() { return runMenu(nullptr); }

std::uint16_t MenuBar::runMenu(const Event* press) {
    Application* app = Application::instance();
    const int n = static_cast<int>(items_.size());
    if (!app || n == 0) return 0;
    bool tracking = press != nullptr;  // a mouse button is held
    // A press beside the items gives -1, so the menu opens with nothing lit. From the keyboard it
    // opens on the last used item, if that index is still in range.
    current_ = tracking ? itemAt(makeLocal(press->mouse.where).x)
                        : (lastUsed_ >= 0 && lastUsed_ < n ? lastUsed_ : 0);
    drawView();
    std::uint16_t result = 0;
    bool done = false;
    auto move = [&](int to) {
        if (to != current_) {
            current_ = to;
            drawView();
        }
    };
    while (!done) {
        Event e;
        app->getEvent(e);
        switch (e.what) {
            case evNothing:
                app->waitForInput();
                break;
            case evMouseDown:
                if (!mouseInView(e.mouse.where)) {
                    // The press that closes the menu is used up here and is not put back for the
                    // view under it.
                    done = true;
                    break;
                }
                tracking = true;
                move(itemAt(makeLocal(e.mouse.where).x));
                break;
            case evMouseMove:
                if (tracking && mouseInView(e.mouse.where)) {
                    const int at = itemAt(makeLocal(e.mouse.where).x);
                    // Between or beside the items the last lit one stays lit.
                    if (at >= 0) move(at);
                }
                break;
            case evMouseUp:
                // A release counts only after a press on the bar, so a stray one does not close a
                // menu opened from the keyboard.
                if (!tracking) break;
                tracking = false;
                if (mouseInView(e.mouse.where)) {
                    const int at = itemAt(makeLocal(e.mouse.where).x);
                    // A release on the bar but off the items leaves the menu open for the keys.
                    if (at >= 0) {
                        current_ = at;
                        result = items_[static_cast<std::size_t>(at)].command;
                        done = true;
                    }
                } else {
                    done = true;
                }
                break;
            case evKeyDown:
                switch (e.code) {
                    // Wraps at the ends and also copes with -1: Left then goes to the last item,
                    // Right to the first.
                    case kbLeft: move(current_ <= 0 ? n - 1 : current_ - 1); break;
                    case kbRight: move(current_ < 0 || current_ >= n - 1 ? 0 : current_ + 1); break;
                    case kbHome: move(0); break;
                    case kbEnd: move(n - 1); break;
                    case kbEnter:
                        if (current_ >= 0) result = items_[static_cast<std::size_t>(current_)].command;
                        done = true;
                        break;
                    case kbEsc: done = true; break;
                    default: {
                        // The loop owns the keyboard, so a plain letter is enough to pick an item.
                        const int at = hotItem(e.code, false);
                        if (at >= 0) {
                            current_ = at;
                            result = items_[static_cast<std::size_t>(at)].command;
                            done = true;
                        }
                        break;
                    }
                }
                break;
            case evCommand:
                // The menu key again (F10 through the status line) closes the menu, and so does
                // the cancel command, as Esc does.
                if (e.code == cmMenu || e.code == cmCancel) done = true;
                break;
            default:
                break;
        }
    }
    // Remembered even when the menu was left without a pick.
    if (current_ >= 0) lastUsed_ = current_;
    current_ = -1;
    drawView();
    return result;
}

}  // namespace twin
