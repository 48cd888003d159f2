#pragma once
// The file-access layer over two files held in memory: the recording, read-only, and the
// tape image the run creates. Whatever name the run asks for, it opens these two.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/file_access.h"

namespace korvel::fuzz {

class MemoryFiles final : public FileAccess {
public:
    // Reads of the source fail from the `fail_read_at`-th on, and writes to the target from
    // the `fail_write_at`-th on (counting from 1); 0 for never.
    MemoryFiles(std::vector<std::uint8_t> source, unsigned fail_read_at = 0, unsigned fail_write_at = 0)
        : source_(std::move(source)), fail_read_at_(fail_read_at), fail_write_at_(fail_write_at) {}

    Handle OpenExisting(const std::string& path) override;
    CreateResult CreateTruncated(const std::string& path, Handle source, Handle& handle) override;
    bool Size(Handle file, std::int64_t& size) override;
    bool Seek(Handle file, std::int64_t offset) override;
    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override;
    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override;
    bool Close(Handle file) override;

    const std::vector<std::uint8_t>& Target() const { return target_; }
    bool TargetCreated() const { return target_created_; }
    bool ReadFailed() const { return read_failed_; }
    bool WriteFailed() const { return write_failed_; }
    // Every handle opened was closed exactly once, and no call used a closed handle.
    bool HandlesBalanced() const { return open_[0] == false && open_[1] == false && !misused_; }

private:
    static constexpr Handle kSource = 0, kTarget = 1;
    bool Valid(Handle file);
    std::vector<std::uint8_t>& Bytes(Handle file) { return file == kSource ? source_ : target_; }

    std::vector<std::uint8_t> source_;
    std::vector<std::uint8_t> target_;
    std::size_t position_[2] = {0, 0};
    bool open_[2] = {false, false};
    bool target_created_ = false;
    bool misused_ = false;
    unsigned fail_read_at_, fail_write_at_;
    unsigned reads_ = 0, writes_ = 0;
    bool read_failed_ = false, write_failed_ = false;
};

}  // namespace korvel::fuzz
