/*
 * Answers questions about a loaded file's body: its binary address words, where its BASIC program
 * ends, which link bytes are wrong, and which bytes are faulty. The BASIC methods share one walk,
 * which finds each line by the zero byte ending the text before it, so a damaged link does not
 * lead it astray. Byte marks, where there is one per body byte, keep gaps from passing for data.
 */
#include "rescue/tape/tape_file.h"

#include <algorithm>

#include "formats/lvt.h"

namespace korvel::rescue {
namespace {

// Walks the lines of a BASIC body as the machine's loader does, calling `line_done(line,
// next)` for every line with a link, and gives the body length through the zero link.
template <typename LineDone>
std::optional<std::size_t> WalkBasicLines(const TapeFile& file, LineDone line_done) {
    const std::vector<std::uint8_t>& body = file.Body;
    const bool marked = file.Marks.size() == body.size();
    const auto clear = [&](std::size_t i) { return !marked || file.Marks[i].Clear(); };
    const auto read = [&](std::size_t i) { return !marked || file.Marks[i].Fault != ByteFault::Missing; };
    std::size_t line = 0;
    while (line + 2 <= body.size()) {
        // A zero link ends the program only where it was read, not where a gap left zeros.
        if (body[line] == 0 && body[line + 1] == 0 && read(line) && read(line + 1)) {
            const std::size_t end = line + 2;
            const std::size_t pad_end = std::min(body.size(), end + kBasicPadZeros);
            // A clearly read byte other than zero in the padding shows that the zero link was
            // damage, and the walk goes on as if it were an ordinary line. A body that stops right
            // after the link still counts as ended.
            bool made_by_damage = false;
            for (std::size_t i = end; i < pad_end && !made_by_damage; ++i)
                made_by_damage = body[i] != 0 && clear(i);
            if (!made_by_damage) return end;
        }
        // The line number word, then the text up to its zero byte.
        std::size_t text_end = line + 4;
        while (text_end < body.size() && body[text_end] != 0) ++text_end;
        // A line cut off before its zero byte is not reported to line_done, and the program has no
        // known end.
        if (text_end >= body.size()) return std::nullopt;
        line_done(line, text_end + 1);
        line = text_end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<BinaryAddresses> TapeFile::Addresses() const {
    if (!IsBinary() || Body.size() < kAddressBytes) return std::nullopt;
    using formats::ReadWord;
    return BinaryAddresses{ReadWord(Body, 0), ReadWord(Body, 2), ReadWord(Body, 4)};
}

std::optional<std::size_t> TapeFile::ExpectedBodyLength() const {
    const std::optional<BinaryAddresses> words = Addresses();
    if (!words) return std::nullopt;
    return kAddressBytes + formats::AnnouncedDataBytes(words->Start, words->End);
}

std::optional<std::size_t> TapeFile::BasicProgramEnd() const {
    return WalkBasicLines(*this, [](std::size_t, std::size_t) {});
}

std::vector<std::size_t> TapeFile::BasicWrongLinkBytes() const {
    std::vector<std::size_t> wrong;
    // A placeholder is a framing error already, whatever it holds.
    const bool marked = Marks.size() == Body.size();
    const auto read = [&](std::size_t i) { return !marked || Marks[i].Fault != ByteFault::Missing; };
    WalkBasicLines(*this, [&](std::size_t line, std::size_t next) {
        // The link should hold the address of the next line, low byte first. With one text byte in
        // the first line, its zero is at offset 5 and next is 6.
        const std::size_t address = kBasicTextAddress + next;
        if (read(line) && Body[line] != (address & 0xFF)) wrong.push_back(line);
        if (read(line + 1) && Body[line + 1] != ((address >> 8) & 0xFF)) wrong.push_back(line + 1);
    });
    return wrong;
}

bool TapeFile::TextBlocksClosed() const {
    // The empty check comes first because zero is a multiple of any block size and back() needs a
    // byte.
    return !Body.empty() && Body.size() % kTextBlockBytes == 0 && Body.back() == kTextEnd;
}

void TapeFile::ListBodyFaults() {
    const auto in_body = [](std::uint32_t offset) { return offset >= kBodyOffset; };
    // Old body entries go first, so a second call does not list them twice; offsets before the
    // body stay.
    for (std::vector<std::uint32_t>* offsets : {&FramingErrors, &Doubtful})
        offsets->erase(std::remove_if(offsets->begin(), offsets->end(), in_body), offsets->end());
    for (std::size_t i = 0; i < Marks.size(); ++i) {
        const auto offset = static_cast<std::uint32_t>(kBodyOffset + i);
        // The fault decides before the margin, so an offset lands in one list at most.
        const ByteFault fault = Marks[i].Fault;
        if (fault == ByteFault::Framing || fault == ByteFault::Missing) FramingErrors.push_back(offset);
        else if (fault == ByteFault::Damaged || Marks[i].Margin < kDoubtfulMargin) Doubtful.push_back(offset);
    }
}

std::vector<std::uint8_t> TapeFile::LvtImage() const {
    std::vector<std::uint8_t> image(formats::kLvtSignature.begin(), formats::kLvtSignature.end());
    image.push_back(Type);
    image.insert(image.end(), std::begin(Name), std::end(Name));
    image.insert(image.end(), Body.begin(), Body.end());
    return image;
}

}  // namespace korvel::rescue
