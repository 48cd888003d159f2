#pragma once
// The LVT tape image, the one place that draws its layout (all numbers little-endian):
//
//   offset  size  content
//   0       9     signature "LVOV/2.0/"
//   9       1     file type (kBinaryType, kBasicType, kTextType, or any other byte)
//   10      6     the tape name as read; it ends at its first zero byte
//   16      ...   the body exactly as sent after the body's pilot tone. For a binary file:
//                 start, end and run address (16, 18, 20), then end - start + 1 data bytes
//                 from 22 on.
//
// On tape the name header is the type byte ten times, then the six name bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::formats {

inline constexpr std::array<std::uint8_t, 9> kLvtSignature = {'L', 'V', 'O', 'V', '/',
                                                              '2', '.', '0', '/'};
inline constexpr std::size_t kTypeOffset = 9;
inline constexpr std::size_t kNameOffset = 10;
inline constexpr std::size_t kNameBytes = 6;
inline constexpr std::size_t kBodyOffset = 16;     // where the body starts in an LVT image
inline constexpr std::size_t kTypeCopies = 10;     // the type byte's copies in a name header
inline constexpr std::size_t kHeaderBytes = kTypeCopies + kNameBytes;  // a name header on tape
inline constexpr std::size_t kAddressBytes = 6;    // start, end and run of a binary body
inline constexpr std::size_t kBinaryDataOffset = kBodyOffset + kAddressBytes;

inline constexpr std::uint8_t kBinaryType = 0xD0;  // machine code: three addresses, then data
inline constexpr std::uint8_t kBasicType = 0xD3;   // a tokenised BASIC program (CSAVE)
inline constexpr std::uint8_t kTextType = 0xEA;    // a BASIC listing as text (SAVE), in blocks
inline constexpr std::uint8_t kTextEnd = 0x1A;     // ends a SAVE text and fills its last block
inline constexpr std::size_t kTextBlockBytes = 256;  // a SAVE text is sent in blocks this long

// The little-endian word at `at` in `bytes`, which holds it whole.
constexpr std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The data bytes a binary body's start and end addresses announce, as the machine copies
// them: from start to end, none when the end lies below the start.
constexpr std::size_t AnnouncedDataBytes(std::uint16_t start, std::uint16_t end) {
    return end >= start ? std::size_t{end} - start + 1 : 0;
}

}  // namespace korvel::formats
