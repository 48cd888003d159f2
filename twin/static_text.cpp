#include "static_text.h"

#include <algorithm>
#include <cstring>

#include "text_rows.h"

namespace twin {

RowSplitter::RowSplitter(std::string_view text, int width)
    : text_(text), width_(std::max(width, 0)) {
    if (!text_.empty() && text_.front() == kCentreMark) {
        centred_ = true;
        pos_ = 1;
    }
}

bool RowSplitter::next(TextRow& row) {
    const std::size_t len = text_.size();
    if (pos_ >= len || width_ == 0) return false;
    const std::size_t start = pos_;
    const std::size_t limit = start + static_cast<std::size_t>(width_);
    auto blank = [&](std::size_t i) { return text_[i] == ' '; };

    // Take whole words (each with the blanks in front of it) while the stretch fits; a newline
    // ends the row early.
    std::size_t end = start;
    std::size_t blanksBefore = start;  // where the blanks in front of the last word began
    do {
        blanksBefore = end;
        while (end < len && blank(end)) ++end;
        while (end < len && !blank(end) && text_[end] != '\n') ++end;
    } while (end < len && end < limit && text_[end] != '\n');

    if (end > limit) {
        // The last word crosses the edge: break before its blanks, or cut a word that fills
        // the whole row on its own.
        end = blanksBefore > start ? blanksBefore : limit;
    }
    row.begin = start;
    row.length = end - start;
    row.offset = centred_ ? (width_ - static_cast<int>(row.length)) / 2 : 0;

    // Blanks at a break are skipped, and so is a newline that ended the row.
    pos_ = end;
    while (pos_ < len && blank(pos_)) ++pos_;
    if (pos_ < len && text_[pos_] == '\n') ++pos_;
    return true;
}

std::vector<std::string> WrapText(std::string_view text, int width, int maxRows) {
    std::vector<std::string> rows;
    RowSplitter splitter(text, width);
    TextRow row;
    while ((maxRows < 0 || static_cast<int>(rows.size()) < maxRows) && splitter.next(row))
        rows.emplace_back(std::string(static_cast<std::size_t>(std::max(row.offset, 0)), ' ') +
                          std::string(text.substr(row.begin, row.length)));
    return rows;
}

StaticText::StaticText(const Rect& bounds, std::string_view text) : View(bounds), text_(text) {}

std::string_view StaticText::getText(char (&buffer)[256]) const {
    (void)buffer;
    return text_;
}

void StaticText::draw() {
    // Drawn once per decoded byte in the progress window: no allocation and no row buffer on
    // this path, each cell written once.
    char buffer[256];
    const std::string_view text = getText(buffer);
    const std::uint8_t attr = colors().staticText;
    RowSplitter splitter(text, size.x);
    for (int y = 0; y < size.y; ++y) {
        TextRow row;
        int x = 0;
        if (splitter.next(row)) {
            const int start = std::clamp(row.offset, 0, size.x);
            const int len = std::min(static_cast<int>(row.length), size.x - start);
            if (start > 0) writeChar(0, y, ' ', attr, start);
            writeStr(start, y, text.substr(row.begin, static_cast<std::size_t>(len)), attr);
            x = start + len;
        }
        if (x < size.x) writeChar(x, y, ' ', attr, size.x - x);
    }
}

ParamText::ParamText(const Rect& bounds, std::string_view format, int paramCount)
    : StaticText(bounds, format), paramCount_(std::clamp(paramCount, 0, kMaxParams)) {}

void ParamText::setParams(const TextArg* args, int count) {
    bound_ = args == nullptr ? 0 : std::clamp(count, 0, paramCount_);
    for (int i = 0; i < kMaxParams; ++i) args_[i] = i < bound_ ? args[i] : TextArg{};
    drawView();
}

namespace {

// Appends into a fixed buffer, never past its last usable byte.
struct BoundedOut {
    char* data;
    std::size_t capacity;
    std::size_t used = 0;
    void put(char ch) {
        if (used < capacity) data[used++] = ch;
    }
    void put(const char* text, std::size_t n) {
        const std::size_t take = std::min(n, capacity - used);
        std::memcpy(data + used, text, take);
        used += take;
    }
    bool full() const { return used >= capacity; }
};

void PutNumber(BoundedOut& out, std::int32_t value) {
    // Through 64 bits so that the most negative value has a magnitude too.
    std::int64_t v = value;
    if (v < 0) {
        out.put('-');
        v = -v;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out.put(digits[--n]);
}

}  // namespace

std::string_view ParamText::formatted(char (&buffer)[256]) const {
    BoundedOut out{buffer, 255};
    const std::string_view format = text_;
    int next = 0;  // the parameter the next directive takes
    for (std::size_t i = 0; i < format.size() && !out.full(); ++i) {
        const char ch = format[i];
        if (ch != '%' || i + 1 >= format.size()) {
            out.put(ch);
            continue;
        }
        const char directive = format[i + 1];
        if (directive == '%') {
            out.put('%');
            ++i;
            continue;
        }
        if (directive != 's' && directive != 'd') {
            out.put(ch);
            continue;
        }
        ++i;
        // A directive without a bound parameter of its kind shows nothing.
        const TextArg* arg = next < bound_ ? &args_[next] : nullptr;
        ++next;
        if (arg == nullptr) continue;
        if (directive == 's' && arg->text != nullptr) {
            const unsigned char* text = arg->text(arg->entry);
            if (text != nullptr) out.put(reinterpret_cast<const char*>(text + 1), text[0]);
        } else if (directive == 'd' && arg->number != nullptr) {
            PutNumber(out, *arg->number);
        }
    }
    return {buffer, out.used};
}

std::string_view ParamText::getText(char (&buffer)[256]) const { return formatted(buffer); }

}  // namespace twin
