/*
 * Builds a flawless TapeFile and then damages it in chosen places. The helpers keep the record
 * consistent: one mark per body byte, and doubtful and misframed bytes listed by their offsets in
 * the whole image, not in the body.
 */
#include "rescue/support/tape_copies.h"

#include <algorithm>

namespace korvel::rescue::testing {
namespace {

// Keeps the list in rising order without repeats: 23 put into 22, 24 lands between them, and a
// second 23 changes nothing.
void List(std::vector<std::uint32_t>& offsets, std::size_t offset) {
    const auto value = static_cast<std::uint32_t>(offset);
    const auto at = std::lower_bound(offsets.begin(), offsets.end(), value);
    if (at == offsets.end() || *at != value) offsets.insert(at, value);
}

}  // namespace

TapeFile CleanCopy(std::uint8_t type, std::string_view name, std::vector<std::uint8_t> body) {
    TapeFile file;
    file.Type = type;
    file.TypeVotes = 10;
    for (std::size_t i = 0; i < name.size() && i < 6; ++i)
        file.Name[i] = static_cast<std::uint8_t>(name[i]);
    file.Body = std::move(body);
    // Positions rise by 40 samples a byte: 1000, 1040, 1080.
    for (std::size_t i = 0; i < file.Body.size(); ++i) file.Marks.push_back({1000 + 40 * i, 1.0f});
    file.Complete = true;
    return file;
}

std::vector<std::uint8_t> BinaryBody(std::uint16_t start, std::uint16_t end, std::uint16_t run) {
    std::vector<std::uint8_t> body;
    for (std::uint16_t word : {start, end, run}) {
        body.push_back(static_cast<std::uint8_t>(word & 0xFF));
        body.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // The end address is included. The counter is wider than 16 bits, as one of 16 would wrap at
    // 0xFFFF and never stop.
    for (unsigned address = start; address <= end; ++address)
        body.push_back(static_cast<std::uint8_t>(address * 37 + 11));
    return body;
}

void Doubt(TapeFile& file, std::size_t index, float margin) {
    file.Marks.at(index).Margin = margin;
    List(file.Doubtful, kBodyOffset + index);
}

void Misframe(TapeFile& file, std::size_t index, std::uint8_t value) {
    file.Body.at(index) = value;
    file.Marks.at(index).Margin = 0.0f;
    List(file.FramingErrors, kBodyOffset + index);
}

void DoubtName(TapeFile& file, std::size_t index, std::uint8_t value) {
    file.Name[index] = value;
    List(file.Doubtful, formats::kNameOffset + index);
}

void Cut(TapeFile& file, std::size_t length) {
    file.Body.resize(length);
    file.Marks.resize(length);
    // Cut to 4 bytes, entries from kBodyOffset + 4 on go; those of the name stay.
    const auto beyond = [length](std::uint32_t offset) { return offset >= kBodyOffset + length; };
    std::erase_if(file.Doubtful, beyond);
    std::erase_if(file.FramingErrors, beyond);
    file.Complete = false;
}

}  // namespace korvel::rescue::testing
