#pragma once
// The LVT tape image as the run writes it, front to back: the 9-byte signature, the 13-byte
// header block (type, six name bytes, start, end and run addresses, little-endian), then the
// data bytes in the order they were decoded. No checksum, no trailer.
#include <cstddef>
#include <cstdint>

#include "file_access.h"

namespace korvel {

inline constexpr char LvtSignature[9] = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/'};
inline constexpr std::size_t LvtDataOffset = 22;

class LvtWriter {
public:
    LvtWriter(FileAccess& files, FileAccess::Handle target) : files_(files), target_(target) {}

    // One write of the nine signature bytes; false when it failed or came short.
    bool WriteSignature();

    // Four writes: name header bytes 9 to 15, then the three addresses, two bytes each. All
    // four are made; false when any of them failed or came short.
    bool WriteHeaderBlock(const std::uint8_t (&name_header)[16], std::uint16_t start_addr,
                          std::uint16_t end_addr, std::uint16_t run_addr);

    // Appends one data byte. The bytes are handed to the file a few thousand at a time, so a
    // long copy costs a handful of writes; false when such a write failed or came short.
    bool WriteDataByte(std::uint8_t byte) {
        pending_[pending_count_++] = byte;
        return pending_count_ < sizeof pending_ || Flush();
    }

    // Hands the pending data bytes to the file; false when that failed or came short. Every
    // way out of the copy flushes, so the file holds each byte decoded before it stopped.
    bool Flush();

private:
    bool WriteAll(const void* data, std::size_t count);

    FileAccess& files_;
    FileAccess::Handle target_;
    std::uint8_t pending_[4096] = {};
    std::size_t pending_count_ = 0;
};

}  // namespace korvel
