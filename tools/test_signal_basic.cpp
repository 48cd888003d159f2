#include "tools/test_signal_basic.h"

#include <algorithm>

#include "tools/test_signal_model.h"

namespace korvel::testsignal {

namespace {
void Word(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

std::vector<std::uint8_t> BasicImage(const std::string& name, const std::vector<BasicLine>& lines,
                                     std::uint16_t start) {
    std::vector<std::uint8_t> out = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD3};
    for (std::size_t i = 0; i < 6; ++i)
        out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    auto address = static_cast<std::uint32_t>(start);
    for (const BasicLine& line : lines) {
        address += static_cast<std::uint32_t>(2 + 2 + line.Text.size() + 1);
        Word(out, static_cast<std::uint16_t>(address));
        Word(out, line.Number);
        out.insert(out.end(), line.Text.begin(), line.Text.end());
        out.push_back(0);
    }
    Word(out, 0);
    out.insert(out.end(), kBasicTrailingZeros, 0);
    return out;
}

std::vector<std::uint8_t> BasicImageOfLength(const std::string& name, std::size_t body_bytes,
                                             std::uint64_t seed) {
    constexpr std::size_t kClosing = 2 + kBasicTrailingZeros;
    constexpr std::size_t kLineOverhead = 5;  // link, number, closing zero
    constexpr std::size_t kLongestText = 60;
    Random random(seed);
    std::vector<BasicLine> lines;
    std::size_t left = body_bytes > kClosing ? body_bytes - kClosing : 0;
    std::uint16_t number = 10;
    while (left >= kLineOverhead) {
        const std::size_t text = std::min(left - kLineOverhead, kLongestText);
        BasicLine line{number, {}};
        for (std::size_t i = 0; i < text; ++i)
            line.Text.push_back(static_cast<std::uint8_t>(' ' + 1 + random.Next() % 94));
        lines.push_back(std::move(line));
        left -= kLineOverhead + text;
        number = static_cast<std::uint16_t>(number + 10);
    }
    if (left > 0) {
        // Too little for a line of its own: the last line grows, or an empty one stands alone.
        if (lines.empty())
            lines.push_back({number, {}});
        else
            lines.back().Text.insert(lines.back().Text.end(), left, ' ');
    }
    return BasicImage(name, lines);
}

}  // namespace korvel::testsignal
