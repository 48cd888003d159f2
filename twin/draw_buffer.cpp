/*
 * Builds one screen row in a fixed array of cells, for a view to write out afterwards. Writes left
 * of column 0 or from kMaxWidth on are dropped, so callers may pass positions partly outside the
 * row.
 */
#include "draw_buffer.h"

namespace twin {

// A character 0 or an attribute 0 leaves what the cell holds, so a row can be coloured and
// filled in separate steps.
void DrawBuffer::moveChar(int x, char ch, std::uint8_t attr, int count) {
    for (int i = 0; i < count; ++i) {
        const int at = x + i;
        if (at < 0) continue;
        if (at >= kMaxWidth) break;
        if (ch != 0) cells_[at].ch = ch;
        if (attr != 0) cells_[at].attr = attr;
    }
}

int DrawBuffer::moveStr(int x, std::string_view text, std::uint8_t attr) {
    int written = 0;
    for (char c : text) {
        const int at = x + written;
        if (at >= kMaxWidth) break;
        if (at >= 0) {
            cells_[at].ch = c;
            if (attr != 0) cells_[at].attr = attr;
        }
        // Cells cut off on the left still count: "Hello" at -2 stores "llo" from column 0 and
        // returns 5.
        ++written;
    }
    return written;
}

int DrawBuffer::moveCStr(int x, std::string_view text, std::uint8_t attr, std::uint8_t hotAttr) {
    int written = 0;
    bool hot = false;
    for (char c : text) {
        if (c == '~') {
            // A tilde switches the attribute and takes no column: "~O~K" fills two cells, with
            // only the O in hotAttr.
            hot = !hot;
            continue;
        }
        const int at = x + written;
        if (at >= kMaxWidth) break;
        if (at >= 0) {
            cells_[at].ch = c;
            const std::uint8_t a = hot ? hotAttr : attr;
            if (a != 0) cells_[at].attr = a;
        }
        ++written;
    }
    return written;
}

void DrawBuffer::putChar(int x, char ch) {
    if (x >= 0 && x < kMaxWidth) cells_[x].ch = ch;
}

void DrawBuffer::putAttribute(int x, std::uint8_t attr) {
    if (x >= 0 && x < kMaxWidth) cells_[x].attr = attr;
}

int CStrLen(std::string_view text) {
    int n = 0;
    for (char c : text)
        if (c != '~') ++n;
    return n;
}

}  // namespace twin
