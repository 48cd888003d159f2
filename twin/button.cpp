#include "button.h"

#include <algorithm>

#include "group.h"
#include "hot_key.h"

namespace twin {
namespace {

constexpr char kShadowTop = '\xDC';     // ▄
constexpr char kShadowSide = '\xDB';    // █
constexpr char kShadowBottom = '\xDF';  // ▀

}  // namespace

Button::Button(const Rect& bounds, std::string_view title, std::uint16_t command, std::uint8_t flags)
    : View(bounds), title_(title), command_(command), flags_(flags), amDefault_((flags & bfDefault) != 0) {
    // Buttons take the first click themselves and are pressed by it without taking the focus.
    options |= ofSelectable | ofFirstClick | ofPostProcess;
    eventMask |= evBroadcast;
}

void Button::draw() { drawState(false); }

void Button::drawState(bool down) {
    const ColorScheme& scheme = colors();
    std::uint8_t face = scheme.buttonNormal;
    std::uint8_t hot = scheme.buttonHot;
    if (getState(sfDisabled)) {
        face = hot = scheme.buttonDisabled;
    } else if (getState(sfFocused)) {
        face = scheme.buttonFocused;
    } else if (amDefault_) {
        face = scheme.buttonDefault;
    }
    const std::uint8_t shadow = scheme.buttonShadow;

    // The face fills all rows but the last and all columns but the first and the last; a
    // pressed face moves right by one and its shadow is gone.
    const int faceLeft = down ? 2 : 1;
    const int faceWidth = std::max(size.x - 2, 0);
    const int titleRow = std::max(size.y / 2 - 1, 0);
    DrawBuffer b;
    for (int y = 0; y + 1 < size.y || (y == 0 && size.y == 1); ++y) {
        b.moveChar(0, ' ', shadow, size.x);
        b.moveChar(faceLeft, ' ', face, std::min(faceWidth, size.x - faceLeft));
        if (!down && size.x > 1) b.moveChar(size.x - 1, y == 0 ? kShadowTop : kShadowSide, shadow, 1);
        if (y == titleRow && !title_.empty()) {
            const int len = CStrLen(title_);
            // Centred on the face, with at least one blank before it.
            const int margin = (flags_ & bfLeftJust) ? 1 : std::max((faceWidth - len) / 2, 1);
            b.moveCStr(faceLeft + margin, title_, face, hot);
            // Nothing of the caption may spill onto the shadow column.
            if (!down && size.x > 1) b.moveChar(size.x - 1, y == 0 ? kShadowTop : kShadowSide, shadow, 1);
        }
        writeBuf(0, y, size.x, b);
    }
    if (size.y >= 2) {
        b.moveChar(0, ' ', shadow, size.x);
        if (!down) b.moveChar(2, kShadowBottom, shadow, size.x - 2);
        writeBuf(0, size.y - 1, size.x, b);
    }
}

void Button::handleEvent(Event& event) {
    switch (event.what) {
        case evMouseDown: {
            if (getState(sfDisabled)) {
                clearEvent(event);
                return;
            }
            // The face, without the shadow column and row.
            const Rect face(1, 0, size.x - 1, std::max(size.y - 1, 1));
            bool down = false;
            do {
                const bool inside = face.contains(makeLocal(event.mouse.where));
                if (inside != down) {
                    down = inside;
                    drawState(down);
                }
            } while (mouseEvent(event, evMouseMove));
            // The release decides, wherever the last move was.
            const bool released = event.what == evMouseUp;
            if (released) down = face.contains(makeLocal(event.mouse.where));
            drawState(false);
            if (released && down) press();
            clearEvent(event);
            return;
        }
        case evKeyDown: {
            const char hot = HotLetter(title_);
            const bool space = getState(sfFocused) && event.charCode() == ' ';
            if (!getState(sfDisabled) && (space || IsHotKey(event, hot, true))) {
                press();
                clearEvent(event);
            }
            return;
        }
        case evBroadcast:
            switch (event.command()) {
                case cmDefault:
                    if (amDefault_ && !getState(sfDisabled)) {
                        press();
                        clearEvent(event);
                    }
                    break;
                case cmGrabDefault:
                case cmReleaseDefault:
                    if (flags_ & bfDefault) {
                        amDefault_ = event.command() == cmReleaseDefault;
                        drawView();
                    }
                    break;
                default:
                    break;
            }
            return;
        default:
            View::handleEvent(event);
            return;
    }
}

void Button::setState(std::uint16_t flag, bool enable) {
    View::setState(flag, enable);
    if (flag & sfFocused) {
        // A normal button holds the default role while it has the focus; the dialog's own
        // default button hands it over and takes it back through the broadcasts.
        if (!(flags_ & bfDefault)) {
            if (owner() != nullptr) {
                Event e = Event::Broadcast(enable ? cmGrabDefault : cmReleaseDefault, this);
                owner()->handleEvent(e);
            }
            amDefault_ = enable;
        }
    }
    if (flag & (sfSelected | sfActive | sfFocused | sfDisabled)) drawView();
}

void Button::press() {
    if (getState(sfDisabled)) return;
    if (flags_ & bfBroadcast) {
        if (owner() != nullptr) {
            Event e = Event::Broadcast(command_, this);
            owner()->handleEvent(e);
        }
        return;
    }
    putEvent(Event::Command(command_, this));
}

}  // namespace twin
