/*
 * Turns typed BASIC lines into the body of a stored program. ProgramFromText splits the text,
 * reads each line number and files the tokenised remainder in a map ordered by number. The body is
 * laid out only after the last line is read, because replacements and deletions change the lengths
 * that links depend on. TokeniseLine goes left to right with two flags, for quotes and DATA, and
 * asks KeywordAt only where neither protects the byte.
 */
#include "formats/basic_tokeniser.h"

#include <algorithm>
#include <map>

#include "formats/basic_program.h"
#include "formats/basic_tokens.h"
#include "formats/lvt.h"

namespace korvel::formats {
namespace {

constexpr std::uint8_t kRemToken = 0x8E;
constexpr std::uint8_t kDataToken = 0x83;
constexpr std::uint8_t kPrintToken = 0x95;
constexpr std::uint32_t kLargestLineNumber = 65529;

// The token whose keyword `text` starts with, the first in the table's order; 0 for none.
std::uint8_t KeywordAt(std::span<const std::uint8_t> text, std::size_t& length) {
    // Table order decides between keywords that share a beginning: INPUT (84h) is tried before INP
    // (D5h), so the longer one wins.
    for (unsigned byte = kFirstToken; byte <= kLastToken; ++byte) {
        const std::string_view keyword = BasicKeyword(static_cast<std::uint8_t>(byte));
        // Also keeps the comparison below from reading past the end of the text.
        if (keyword.size() > text.size()) continue;
        if (std::equal(keyword.begin(), keyword.end(), text.begin(),
                       [](char k, std::uint8_t t) { return static_cast<std::uint8_t>(k) == t; })) {
            length = keyword.size();
            return static_cast<std::uint8_t>(byte);
        }
    }
    return 0;
}

}  // namespace

// No word boundary is needed, so TOTAL becomes BDh (TO) followed by the letters TAL. A whole
// example: ?A:REM TO gives 95 41 3A 8E 20 54 4F.
std::vector<std::uint8_t> TokeniseLine(std::span<const std::uint8_t> text) {
    std::vector<std::uint8_t> out;
    bool quoted = false, data = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::uint8_t byte = text[at];
        if (byte == '"') quoted = !quoted;
        // The closing quote has already cleared the flag, so it is tested by itself. A colon
        // inside quotes does not end a DATA statement.
        if (quoted || byte == '"' || (data && byte != ':')) {
            out.push_back(byte);
            ++at;
            continue;
        }
        // If data was set, the byte here is the unquoted colon that ends the statement.
        data = false;
        if (byte == '?') {
            out.push_back(kPrintToken);
            ++at;
            continue;
        }
        std::size_t length = 0;
        const std::uint8_t token = KeywordAt(text.subspan(at), length);
        if (token == 0) {
            out.push_back(byte);
            ++at;
            continue;
        }
        out.push_back(token);
        at += length;
        if (token == kRemToken) {
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at), text.end());
            break;
        }
        data = token == kDataToken;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> ProgramFromText(std::span<const std::uint8_t> text) {
    const auto end = std::find(text.begin(), text.end(), kTextEnd);
    std::map<std::uint16_t, std::vector<std::uint8_t>> lines;
    for (auto at = text.begin(); at < end;) {
        // A CR LF pair yields an empty line between its two bytes, which is skipped below.
        auto stop = std::find_if(at, end, [](std::uint8_t b) { return b == '\r' || b == '\n'; });
        std::span<const std::uint8_t> line(at, stop);
        at = stop == end ? end : stop + 1;
        // Blanks before the number are skipped, as the machine's line input does.
        while (!line.empty() && line.front() == ' ') line = line.subspan(1);
        if (line.empty()) continue;
        if (line.front() < '0' || line.front() > '9') return std::nullopt;
        std::uint32_t number = 0;
        while (!line.empty() && line.front() >= '0' && line.front() <= '9') {
            number = number * 10 + static_cast<std::uint32_t>(line.front() - '0');
            // Checking after each digit stops a long run before it can overflow and makes the
            // 16-bit cast below lossless.
            if (number > kLargestLineNumber) return std::nullopt;
            line = line.subspan(1);
        }
        if (!line.empty() && line.front() == ' ') line = line.subspan(1);
        const auto key = static_cast<std::uint16_t>(number);
        // A number followed by a single blank also counts as a number alone and deletes the line.
        if (line.empty()) lines.erase(key);
        else lines[key] = TokeniseLine(line);
    }
    std::vector<std::uint8_t> body;
    for (const auto& [number, stored] : lines) {
        // For 10 CLS alone, 0 + 4 + 1 + 1 + 1723h = 1729h, and the body is 29 17 0A 00 90 00 00
        // 00.
        const std::size_t next = body.size() + 4 + stored.size() + 1 + kBasicTextAddress;
        body.push_back(static_cast<std::uint8_t>(next & 0xFF));
        body.push_back(static_cast<std::uint8_t>((next >> 8) & 0xFF));
        body.push_back(static_cast<std::uint8_t>(number & 0xFF));
        body.push_back(static_cast<std::uint8_t>(number >> 8));
        body.insert(body.end(), stored.begin(), stored.end());
        body.push_back(0);
    }
    body.push_back(0);
    body.push_back(0);
    return body;
}

}  // namespace korvel::formats
