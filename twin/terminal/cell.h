#pragma once
#include <cstdint>

namespace twin::terminal {

// One character cell: a code-page-866 character and a PC colour attribute.
struct Cell {
    char ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace twin::terminal
