#pragma once
// Static text with the classic wrapping, row by row: the longest stretch that fits the width;
// a word that would cross the edge moves to the next row (the break comes before the blanks
// in front of it, which are skipped); a word longer than a row is cut hard. Rows beyond the
// view are not shown. A text that begins with '\x03' is centred on its rows.
#include <string>
#include <string_view>
#include <vector>

#include "view.h"

namespace twin {

// Splits a code-page-866 text into the rows a view of `width` columns shows (at most
// `maxRows`; all rows when negative).
std::vector<std::string> WrapText(std::string_view text, int width, int maxRows = -1);

class StaticText : public View {
public:
    StaticText(const Rect& bounds, std::string_view text);
    void draw() override;

protected:
    // The text to show at this draw.
    virtual std::string_view getText(char (&buffer)[256]) const;
    std::string text_;
};

// One parameter of a parameterised text, bound by reference: the text or the number is read
// afresh at every draw.
struct TextArg {
    // %s: `text(entry)` gives, at each draw, the length-prefixed text (length byte, then code
    // page 866) that the entry refers to now.
    const unsigned char* (*text)(const void* entry) = nullptr;
    const void* entry = nullptr;
    // %d: the entry that holds a signed 32-bit number.
    const std::int32_t* number = nullptr;

    static TextArg Text(const unsigned char* (*get)(const void*), const void* entry) {
        TextArg a; a.text = get; a.entry = entry; return a;
    }
    static TextArg Number(const std::int32_t* entry) { TextArg a; a.number = entry; return a; }
};

// Static text with "%s" and "%d" in its format, taking its parameters by reference and
// formatting afresh at each draw, into at most 255 characters and never past that. It copies
// nothing and allocates nothing at a draw.
class ParamText : public StaticText {
public:
    static constexpr int kMaxParams = 8;
    ParamText(const Rect& bounds, std::string_view format, int paramCount);
    // Binds the parameters (up to paramCount of them) and redraws the view: one operation.
    void setParams(const TextArg* args, int count);
    // Formats the text as a draw would; for tests and the draw itself.
    std::string_view formatted(char (&buffer)[256]) const;

protected:
    std::string_view getText(char (&buffer)[256]) const override;

private:
    int paramCount_;
    TextArg args_[kMaxParams] = {};
    int bound_ = 0;
};

}  // namespace twin
