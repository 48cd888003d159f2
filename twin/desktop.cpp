/*
 * Paints the patterned background first, so that the windows drawn afterwards cover it.
 */
#include "desktop.h"

namespace twin {

Desktop::Desktop(const Rect& bounds) : Group(bounds) { options |= ofSelectable; }

void Desktop::draw() {
    for (int y = 0; y < size.y; ++y) writeChar(0, y, AppColors::desktopPattern, AppColors::desktop, size.x);
    Group::draw();
}

}  // namespace twin
