/*
 * Writes the LVT image to the target in call order, with no seek: signature and header go straight
 * to the file, data bytes through the pending buffer that Flush empties.
 */
#include "lvt_writer.h"

namespace korvel {

bool LvtWriter::WriteAll(const void* data, std::size_t count) {
    // Compared as signed, so a failed write's -1 and a short count both give false.
    return files_.Write(target_, data, count) == static_cast<std::ptrdiff_t>(count);
}

bool LvtWriter::WriteSignature() { return WriteAll(LvtSignature, sizeof LvtSignature); }

bool LvtWriter::WriteHeaderBlock(const std::uint8_t (&name_header)[16], std::uint16_t start_addr,
                                 std::uint16_t end_addr, std::uint16_t run_addr) {
    const auto word = [](std::uint16_t v, std::uint8_t (&out)[2]) {
        out[0] = static_cast<std::uint8_t>(v);
        // Low byte first: 0x1234 becomes 0x34, 0x12.
        out[1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::uint8_t start[2], end[2], run[2];
    word(start_addr, start);
    word(end_addr, end);
    word(run_addr, run);
    bool ok = WriteAll(name_header + 9, 7);
    // The write stands left of `&&`, so an earlier failure does not skip it.
    ok = WriteAll(start, 2) && ok;
    ok = WriteAll(end, 2) && ok;
    ok = WriteAll(run, 2) && ok;
    return ok;
}

bool LvtWriter::Flush() {
    if (pending_count_ == 0) return true;
    const bool ok = WriteAll(pending_, pending_count_);
    // Reset even after a failure: WriteDataByte stores at this index before any test, and a full
    // count would put the next byte past the buffer.
    pending_count_ = 0;
    return ok;
}

}  // namespace korvel
