#pragma once
// BASIC bodies put together line by line for the tests of the machine's formats: links as the
// machine sets them (the program at 1723h), the zero end link and CSAVE's pad, or flaws made
// on purpose.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::formats::testing {

using Bytes = std::vector<std::uint8_t>;

struct Line {
    std::uint16_t Number;
    Bytes Text;
};

// Text bytes from a string, each char one byte.
Bytes Text(const std::string& text);

// A sound body: the lines linked right, the end link, then `pad` zero bytes.
Bytes Body(const std::vector<Line>& lines, std::size_t pad = 7);

// The body of a corpus image (`kind` as for CorpusFile); empty when it is missing.
Bytes CorpusBody(const std::string& kind, const std::string& name);

// The corpus folder of a kind ("lvt", "ea", "listing") beside the LVT images.
std::filesystem::path CorpusFile(const std::string& kind, const std::string& name);

}  // namespace korvel::formats::testing
