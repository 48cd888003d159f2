#pragma once
// An LVT file read for listing: its header and body, or why it cannot be listed. Any LVT file
// is taken, not only a rescued one; nothing is written back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvel::list {

struct LvtView {
    std::uint8_t Type = 0;
    std::uint8_t Name[6] = {};
    std::vector<std::uint8_t> Body;  // every byte from offset 16 on
    std::size_t Size() const { return 16 + Body.size(); }
};

struct LvtRead {
    std::optional<LvtView> File;  // nothing when the file is no LVT image or its header is cut
    std::string Error;            // why it cannot be listed (or why not wholly): Russian, UTF-8
};

// The image in `bytes`: no image without the signature; a header cut short is an error.
LvtRead ParseLvt(std::span<const std::uint8_t> bytes);

// More than a whole cassette side holds: a file this long is no tape image, and one that
// never ends (a device, an endless pipe) is not read on past it.
inline constexpr std::size_t kLargestImage = std::size_t{16} << 20;

// The file at `path`, read whole; an unreadable one, or one longer than kLargestImage, is an
// error.
LvtRead ReadLvt(const std::string& path);

// What the body says of its completeness, by its type's rule: a binary file holds the data its
// addresses announce, a BASIC file reaches its zero end link, a SAVE text its 1Ah. Nothing for
// a type without a rule.
std::optional<bool> Complete(const LvtView& file);

// A body that claims more than it holds: a binary file cut inside its address words or short
// of the data they announce. Empty when it holds what it claims.
std::string ClaimError(const LvtView& file);

}  // namespace korvel::list
