#include "dialog.h"

namespace twin {

Dialog::Dialog(const Rect& bounds, std::string_view text) : Window(bounds, text) {
    palette = wpGrayWindow;
    flags = wfMove | wfClose;
}

void Dialog::handleEvent(Event& event) {
    Window::handleEvent(event);
    switch (event.what) {
        case evKeyDown:
            if (event.code == kbEsc) {
                // The key itself becomes the cancel command, so whoever looks at the cleared
                // event still reads 11; a copy goes back for the loop to act on.
                event.what = evCommand;
                event.code = cmCancel;
                event.info = nullptr;
                putEvent(event);
                clearEvent(event);
            } else if (event.code == kbEnter) {
                putEvent(Event::Broadcast(cmDefault));
                clearEvent(event);
            }
            break;
        case evCommand:
            switch (event.code) {
                case cmOK:
                case cmCancel:
                case cmYes:
                case cmNo:
                    if (getState(sfModal)) {
                        endModal(event.code);
                        clearEvent(event);
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace twin
