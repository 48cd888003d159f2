#pragma once
// The static text's row-by-row wrapping as a splitter that allocates nothing, so a text can
// be drawn row by row straight from its buffer.
#include <cstddef>
#include <string_view>

namespace twin {

// A text that begins with this byte is centred on its rows.
inline constexpr char kCentreMark = '\x03';

struct TextRow {
    std::size_t begin = 0;   // into the text
    std::size_t length = 0;
    int offset = 0;          // the column the row starts in (centred texts)
};

class RowSplitter {
public:
    // `text` must outlive the splitter.
    RowSplitter(std::string_view text, int width);
    // The next row; false when the text is used up.
    bool next(TextRow& row);

private:
    std::string_view text_;
    int width_;
    std::size_t pos_ = 0;
    bool centred_ = false;
};

}  // namespace twin
