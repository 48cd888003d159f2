/*
 * Builds program bodies byte by byte for the format tests and loads real ones from the corpus with
 * their header removed.
 */
#include "formats/support/basic_bodies.h"

#include "files/test_files.h"
#include "formats/lvt.h"

namespace korvel::formats::testing {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Body(const std::vector<Line>& lines, std::size_t pad) {
    Bytes body;
    for (const Line& line : lines) {
        // The link is the address of the next line: 4 bytes for link and number, the text and its
        // closing zero. A first line of one character gives 1723h + 6 = 1729h, stored low byte
        // first.
        const std::size_t next = body.size() + 4 + line.Text.size() + 1 + 0x1723;
        body.push_back(static_cast<std::uint8_t>(next & 0xFF));
        body.push_back(static_cast<std::uint8_t>(next >> 8));
        body.push_back(static_cast<std::uint8_t>(line.Number & 0xFF));
        body.push_back(static_cast<std::uint8_t>(line.Number >> 8));
        body.insert(body.end(), line.Text.begin(), line.Text.end());
        body.push_back(0);
    }
    body.insert(body.end(), 2 + pad, 0);
    return body;
}

std::filesystem::path CorpusFile(const std::string& kind, const std::string& name) {
    return testfiles::CorpusDir() / ".." / kind / name;
}

Bytes CorpusBody(const std::string& kind, const std::string& name) {
    const Bytes image = testfiles::ReadBytes(CorpusFile(kind, name));
    // An image shorter than its header counts as missing; the iterator below would otherwise start
    // past its end.
    if (image.size() < kBodyOffset) return {};
    return Bytes(image.begin() + kBodyOffset, image.end());
}

}  // namespace korvel::formats::testing
