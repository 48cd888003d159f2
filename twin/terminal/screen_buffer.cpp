/*
 * Sizes the screen's cell grid, dropping whatever was drawn.
 */
#include "screen_buffer.h"

#include <algorithm>

namespace twin::terminal {

void ScreenBuffer::resize(int width, int height) {
    // Clamped at 0, since a negative would cast to a huge count.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Cell{});
    cursor = {};
    dirty = true;
}

}  // namespace twin::terminal
