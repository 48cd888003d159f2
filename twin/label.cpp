#include "label.h"

#include "hot_key.h"

namespace twin {

Label::Label(const Rect& bounds, std::string_view text, View* link)
    : View(bounds), text_(text), link_(link) {
    // Post-process only: a plain hot letter must not be taken before the focused view (an
    // input line) had the chance to type it.
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

void Label::draw() {
    const ColorScheme& scheme = colors();
    // Read afresh, so a label inserted beside an already focused view is lit from the start.
    light_ = link_ != nullptr && link_->getState(sfFocused);
    const std::uint8_t attr = light_ ? scheme.labelLit : scheme.labelNormal;
    DrawBuffer b;
    b.moveChar(0, ' ', attr, size.x);
    b.moveCStr(1, text_, attr, scheme.labelHot);
    writeBuf(0, 0, size.x, b);
}

void Label::focusLink() {
    if (link_ != nullptr && (link_->options & ofSelectable) && !link_->getState(sfDisabled))
        link_->focus();
}

void Label::handleEvent(Event& event) {
    View::handleEvent(event);
    switch (event.what) {
        case evMouseDown:
            focusLink();
            clearEvent(event);
            break;
        case evKeyDown:
            if (IsHotKey(event, HotLetter(text_), true)) {
                focusLink();
                clearEvent(event);
            }
            break;
        case evBroadcast:
            if ((event.command() == cmReceivedFocus || event.command() == cmReleasedFocus) &&
                link_ != nullptr) {
                const bool lit = link_->getState(sfFocused);
                if (lit != light_) {
                    light_ = lit;
                    drawView();
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace twin
