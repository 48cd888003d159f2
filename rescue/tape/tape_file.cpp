#include "rescue/tape/tape_file.h"

#include "formats/lvt.h"

namespace korvel::rescue {

std::optional<BinaryAddresses> TapeFile::Addresses() const {
    if (!IsBinary() || Body.size() < kAddressBytes) return std::nullopt;
    const auto word = [this](std::size_t at) {
        return static_cast<std::uint16_t>(Body[at] | (Body[at + 1] << 8));
    };
    return BinaryAddresses{word(0), word(2), word(4)};
}

std::optional<std::size_t> TapeFile::ExpectedBodyLength() const {
    const std::optional<BinaryAddresses> words = Addresses();
    if (!words) return std::nullopt;
    // As the machine copies: nothing when the end lies below the start.
    const std::size_t data = words->End >= words->Start
                                 ? std::size_t{words->End} - words->Start + 1
                                 : 0;
    return kAddressBytes + data;
}

bool TapeFile::BasicProgramClosed() const {
    // The program's load address is not on tape: the first link fixes it, and every later
    // link must point where the next line really begins.
    std::size_t line = 0;
    std::optional<std::size_t> base;
    while (line + 2 <= Body.size()) {
        const std::size_t link = Body[line] | (Body[line + 1] << 8);
        if (link == 0) return true;
        std::size_t end = line + 4;
        while (end < Body.size() && Body[end] != 0) ++end;
        if (end >= Body.size()) return false;
        const std::size_t next = end + 1;
        if (!base) {
            if (link < next) return false;
            base = link - next;
        } else if (link != *base + next) {
            return false;
        }
        line = next;
    }
    return false;
}

std::vector<std::uint8_t> TapeFile::LvtImage() const {
    std::vector<std::uint8_t> image(formats::kLvtSignature.begin(), formats::kLvtSignature.end());
    image.push_back(Type);
    image.insert(image.end(), std::begin(Name), std::end(Name));
    image.insert(image.end(), Body.begin(), Body.end());
    return image;
}

}  // namespace korvel::rescue
