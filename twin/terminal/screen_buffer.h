#pragma once
// The in-memory screen that views draw into; the backend sends it to the terminal.
#include <vector>

#include "../geometry.h"
#include "cell.h"

namespace twin::terminal {

class ScreenBuffer {
public:
    ScreenBuffer() = default;
    ScreenBuffer(int width, int height) { resize(width, height); }

    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
    const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
    const std::vector<Cell>& cells() const { return cells_; }

    // The cursor the terminal shows, in screen cells.
    Point cursor;
    bool cursorVisible = false;
    bool cursorBlock = false;
    // Set by every write; the backend clears it when it has sent the screen.
    bool dirty = true;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Cell> cells_;
};

}  // namespace twin::terminal
