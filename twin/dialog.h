#pragma once
// A gray movable window with a close icon. After its focused view has had a key: Esc becomes
// the cancel command, put back and the key event itself turned into it before being cleared;
// Enter becomes the default-button broadcast, put back. A modal dialog ends on accept, cancel,
// yes and no; a modeless one ignores them.
#include "window.h"

namespace twin {

class Dialog : public Window {
public:
    Dialog(const Rect& bounds, std::string_view title);
    void handleEvent(Event& event) override;
};

}  // namespace twin
