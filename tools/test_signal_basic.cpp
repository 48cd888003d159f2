/*
 * Makes LVT images of BASIC programs, either from given lines or from a seed and a wanted body
 * length. BasicImage lays out the header, the linked lines and the closing zeros.
 * BasicImageOfLength shares the wanted bytes out among lines, fills each with statements drawn
 * from Statements, pads it to its exact size and hands the lines to BasicImage. The text comes
 * from one random sequence, so the same seed and length give the same program, and an added or
 * reordered draw changes what follows it.
 */
#include "tools/test_signal_basic.h"

#include <algorithm>
#include <string>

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
        // Adds the link, the number, the text and the closing zero before the link is written,
        // since a link points at the line after its own. From 0x1723 a first line with three bytes
        // of text takes 8 bytes, so its link is 0x172B.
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

namespace {
// Tokens of the machine's BASIC used here.
enum Token : std::uint8_t {
    // The fixed std::uint8_t type matters to Text::Put: it makes a token prefer the byte overload.
    // Without it a token would convert equally well to char and the call would be ambiguous.
    kFor = 0x81, kNext = 0x82, kGoto = 0x88, kIf = 0x8A, kGosub = 0x8C, kReturn = 0x8D,
    kRem = 0x8E, kCls = 0x90, kPoke = 0x94, kPrint = 0x95, kTab = 0xBC, kTo = 0xBD,
    kThen = 0xC0, kPlus = 0xC3, kMinus = 0xC4, kTimes = 0xC5, kGreater = 0xCA, kEquals = 0xCB,
    kLess = 0xCC, kInt = 0xD1, kRnd = 0xD8, kPeek = 0xDF, kChr = 0xE4,
};

// Seeded statements, each a line's worth or a part of one.
class Statements {
public:
    explicit Statements(std::uint64_t seed) : random_(seed) {}

    std::vector<std::uint8_t> Next(std::uint16_t line, std::uint16_t first_line) {
        Text t;
        const char var = Letter();
        // The values 0 to 7 have cases of their own and 8 falls to the default. What is put here
        // is a token, a printable character or a byte from 0x60 to 0x7E, so no zero byte can end
        // the line early.
        switch (random_.Next() % 9) {
            case 0: t.Put(kPrint).Put('"').Words(1 + Pick(12)).Put('"'); break;
            case 1: t.Put(kFor).Put(var).Put(kEquals).Number(1).Put(kTo).Number(1 + Pick(99)); break;
            case 2: t.Put(kNext).Put(var); break;
            case 3:
                t.Put(var).Put(kEquals).Put(var).Put(Pick(2) == 0 ? kPlus : kMinus).Number(1 + Pick(9));
                break;
            case 4:
                t.Put(kIf).Put(var).Put(Pick(2) == 0 ? kGreater : kLess).Number(Pick(100));
                t.Put(kThen).Number(Target(line, first_line));
                break;
            case 5: t.Put(Pick(2) == 0 ? kGoto : kGosub).Number(Target(line, first_line)); break;
            case 6:
                // Numbers are stored as decimal digits, so 0x8000 goes into the text as the five
                // characters 32768.
                t.Put(kPoke).Number(0x8000 + Pick(0x4000)).Put(',').Number(Pick(256));
                break;
            case 7:
                t.Put(var).Put(kEquals).Put(kInt).Put('(').Put(kRnd).Put('(').Number(1).Put(')');
                t.Put(kTimes).Number(2 + Pick(50)).Put(')');
                break;
            default:
                t.Put(kPrint).Put(kTab).Put('(').Number(Pick(30)).Put(')').Put(';');
                t.Put(kChr).Put('(').Put(kPeek).Put('(').Number(0xBE00 + Pick(0x100)).Put(')');
                t.Put(')');
                break;
        }
        return t.Bytes;
    }

    // A REM statement of exactly `n` bytes (n >= 1): the token and letters as typed.
    std::vector<std::uint8_t> Remark(std::size_t n) {
        Text t;
        // The token is put whatever `n` is, so an `n` of 0 would still give one byte; the caller
        // asks for at least 1.
        t.Put(kRem);
        while (t.Bytes.size() < n) t.Put(Typed());
        return t.Bytes;
    }

    std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(random_.Next() % n); }

private:
    struct Text {
        std::vector<std::uint8_t> Bytes;
        Text& Put(std::uint8_t b) {
            Bytes.push_back(b);
            return *this;
        }
        Text& Put(char c) { return Put(static_cast<std::uint8_t>(c)); }
        Text& Number(std::size_t n) {
            for (char c : std::to_string(n)) Put(c);
            return *this;
        }
        Text& Words(std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) Put(static_cast<std::uint8_t>(0x60 + i % 31));
            return *this;
        }
    };
    char Letter() { return static_cast<char>('A' + Pick(26)); }
    // A character as typed in quotes or a remark: a letter, a digit, a blank or Cyrillic.
    std::uint8_t Typed() {
        switch (Pick(4)) {
            case 0: return static_cast<std::uint8_t>(Letter());
            case 1: return static_cast<std::uint8_t>('0' + Pick(10));
            case 2: return ' ';
            default: return static_cast<std::uint8_t>(0x60 + Pick(31));
        }
    }
    std::uint16_t Target(std::uint16_t line, std::uint16_t first_line) {
        return static_cast<std::uint16_t>(first_line + 10 * Pick((line - first_line) / 10 + 1));
    }
    Random random_;
};
}  // namespace

std::vector<std::uint8_t> BasicImageOfLength(const std::string& name, std::size_t body_bytes,
                                             std::uint64_t seed) {
    constexpr std::size_t kClosing = 2 + kBasicTrailingZeros;
    constexpr std::size_t kLineOverhead = 5;  // link, number, closing zero
    constexpr std::size_t kLongestText = 60;
    constexpr std::uint16_t kFirstLine = 10;
    Statements statements(seed);
    std::vector<BasicLine> lines;
    // From here on `left` counts the bytes still to be given to lines, their overhead included. It
    // is kept at 0 or at 6 and more, the smallest line, so the loop ends with nothing over. A body
    // of 12 leaves 3, raised to 6, and comes out as 15 bytes.
    std::size_t left = body_bytes > kClosing ? body_bytes - kClosing : 0;
    if (left > 0 && left < kLineOverhead + 1) left = kLineOverhead + 1;
    std::uint16_t number = kFirstLine;
    while (left >= kLineOverhead + 1) {
        // This line's text: what is left when too little would be left for another line.
        std::size_t room = std::min(left - kLineOverhead, 1 + statements.Pick(kLongestText));
        // With 40 bytes left and 32 drawn, 3 would remain, too few for a line. The room becomes 35
        // and this line takes the whole 40, which is how a text can grow past kLongestText, by up
        // to 5 bytes.
        if (left - kLineOverhead - room < kLineOverhead + 1) room = left - kLineOverhead;
        BasicLine line{number, {}};
        for (;;) {
            const auto s = statements.Next(number, kFirstLine);
            const std::size_t joined = line.Text.size() + (line.Text.empty() ? 0 : 1) + s.size();
            // The statement that does not fit is dropped, but its draws have been used up.
            if (joined > room) break;
            if (!line.Text.empty()) line.Text.push_back(':');
            line.Text.insert(line.Text.end(), s.begin(), s.end());
        }
        // The rest of the line's room: a remark, or a blank where only one byte is left.
        const std::size_t rest = room - line.Text.size();
        // A remark after a statement needs two bytes, the colon and the token, so a single one
        // cannot hold it. With a room of 20 and 14 used, the rest of 6 becomes a colon and a
        // remark of 5. The remark comes last because the rest of the line belongs to it.
        if (rest == 1 && !line.Text.empty()) {
            line.Text.push_back(' ');  // blanks typed after a statement are kept
        } else if (rest > 0) {
            if (!line.Text.empty()) line.Text.push_back(':');
            const auto r = statements.Remark(room - line.Text.size());
            line.Text.insert(line.Text.end(), r.begin(), r.end());
        }
        lines.push_back(std::move(line));
        left -= kLineOverhead + room;
        // Near the top of the 16-bit range the step falls to 1, which makes room for more lines
        // before the number would wrap.
        number = static_cast<std::uint16_t>(number + (number < 65000 ? 10 : 1));
    }
    return BasicImage(name, lines);
}

}  // namespace korvel::testsignal
