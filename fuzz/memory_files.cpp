/*
 * Serves file calls from two byte buffers, using the handle as the index into a position and an
 * open flag per file. Calls on a handle pass through Valid, which notes misuse in a flag that is
 * never cleared, so HandlesBalanced can still report it after the run.
 */
#include "fuzz/memory_files.h"

#include <algorithm>
#include <cstring>

namespace korvel::fuzz {

bool MemoryFiles::Valid(Handle file) {
    if ((file == kSource || file == kTarget) && open_[file]) return true;
    misused_ = true;
    return false;
}

FileAccess::Handle MemoryFiles::OpenExisting(const std::string&) {
    if (open_[kSource]) misused_ = true;
    open_[kSource] = true;
    position_[kSource] = 0;
    return kSource;
}

FileAccess::CreateResult MemoryFiles::CreateTruncated(const std::string&, Handle, Handle& handle) {
    if (open_[kTarget]) misused_ = true;
    open_[kTarget] = true;
    target_created_ = true;
    target_.clear();
    position_[kTarget] = 0;
    handle = kTarget;
    return CreateResult::Created;
}

bool MemoryFiles::Size(Handle file, std::int64_t& size) {
    if (!Valid(file)) return false;
    size = static_cast<std::int64_t>(Bytes(file).size());
    return true;
}

bool MemoryFiles::Seek(Handle file, std::int64_t offset) {
    if (!Valid(file) || offset < 0) return false;
    position_[file] = static_cast<std::size_t>(offset);
    return true;
}

std::ptrdiff_t MemoryFiles::Read(Handle file, void* buffer, std::size_t count) {
    if (!Valid(file)) return -1;
    // The count rises before the test and only while a limit is set: with a limit of 2 the first
    // source read works, and the second and all later ones fail.
    if (file == kSource && fail_read_at_ != 0 && ++reads_ >= fail_read_at_) {
        read_failed_ = true;
        return -1;
    }
    const std::vector<std::uint8_t>& bytes = Bytes(file);
    std::size_t& at = position_[file];
    // Seek sets no upper bound, so the position may lie past the end; testing that first keeps the
    // unsigned subtraction from wrapping.
    const std::size_t n = at >= bytes.size() ? 0 : std::min(count, bytes.size() - at);
    if (n > 0) std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t MemoryFiles::Write(Handle file, const void* data, std::size_t count) {
    if (!Valid(file) || file != kTarget) return -1;
    if (fail_write_at_ != 0 && ++writes_ >= fail_write_at_) {
        write_failed_ = true;
        return -1;
    }
    std::size_t& at = position_[file];
    // Grows only when needed: rewriting earlier bytes keeps the length, and a write past the end
    // fills the gap with zeros.
    if (target_.size() < at + count) target_.resize(at + count);
    std::memcpy(target_.data() + at, data, count);
    at += count;
    return static_cast<std::ptrdiff_t>(count);
}

bool MemoryFiles::Close(Handle file) {
    if (!Valid(file)) return false;
    open_[file] = false;
    return true;
}

}  // namespace korvel::fuzz
