#pragma once
// One row of cells that a view composes before writing it to the screen.
#include <cstdint>
#include <string_view>

#include "terminal/cell.h"

namespace twin {

class DrawBuffer {
public:
    static constexpr int kMaxWidth = 1024;

    // Fills `count` cells from `x` with one character and attribute.
    void moveChar(int x, char ch, std::uint8_t attr, int count);
    // Copies a code-page-866 text from `x`; returns the number of cells written.
    int moveStr(int x, std::string_view text, std::uint8_t attr);
    // Copies a text whose ~marked~ parts take `hotAttr`; returns the cells written (tildes
    // take none).
    int moveCStr(int x, std::string_view text, std::uint8_t attr, std::uint8_t hotAttr);
    void putChar(int x, char ch);
    void putAttribute(int x, std::uint8_t attr);

    terminal::Cell& operator[](int x) { return cells_[clamp(x)]; }
    const terminal::Cell& operator[](int x) const { return cells_[clamp(x)]; }
    const terminal::Cell* data() const { return cells_; }

private:
    static int clamp(int x) { return x < 0 ? 0 : (x >= kMaxWidth ? kMaxWidth - 1 : x); }
    terminal::Cell cells_[kMaxWidth] = {};
};

// The visible length of a ~marked~ text (tildes excluded).
int CStrLen(std::string_view text);

}  // namespace twin
