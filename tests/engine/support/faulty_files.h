#pragma once
// A file-access layer over the real files of the operating system that can make any chosen
// call of any operation fail or come up short, pretend a file is larger than it is, and keeps
// a log of every call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_access.h"

namespace korvel::testing {

enum class FileOp : std::uint8_t { OpenExisting, CreateTruncated, Size, Seek, Read, Write, Close };

// Which file a call concerned, as the run uses them.
enum class FileRole : std::uint8_t { Any, Source, Target };

struct FileCall {
    FileOp Op;
    FileRole Role;
    std::size_t Count = 0;      // bytes asked for (Read, Write)
    std::ptrdiff_t Result = 0;  // bytes delivered, or -1; for the others 1 success, 0 failure
};

class FaultyFiles final : public korvel::FileAccess {
public:
    // The `nth` call (from 1) of `op` on a file of `role` fails.
    void FailCall(FileOp op, int nth, FileRole role = FileRole::Any);
    // The `nth` Read or Write on a file of `role` moves at most `bytes` bytes.
    void ShortenCall(FileOp op, int nth, std::size_t bytes, FileRole role = FileRole::Any);
    // Size reports this for the source instead of the real size; reads of the source past its
    // real end deliver `filler` bytes instead of ending.
    void PretendSourceSize(std::int64_t size, std::uint8_t filler);

    const std::vector<FileCall>& Calls() const { return calls_; }
    int CountOf(FileOp op, FileRole role = FileRole::Any) const;
    // The number of files opened or created and not yet closed.
    int OpenFiles() const { return open_; }

    Handle OpenExisting(const std::string& path) override;
    CreateResult CreateTruncated(const std::string& path, Handle source, Handle& handle) override;
    bool Size(Handle file, std::int64_t& size) override;
    bool Seek(Handle file, std::int64_t offset) override;
    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override;
    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override;
    bool Close(Handle file) override;

private:
    struct Fault {
        FileOp Op;
        FileRole Role;
        int Nth;
        std::optional<std::size_t> ShortTo;  // none: fail
    };
    FileRole RoleOf(Handle file) const;
    // The fault that hits this call, if any; counts the call.
    const Fault* Hit(FileOp op, FileRole role);
    void Log(FileOp op, FileRole role, std::size_t count, std::ptrdiff_t result);

    korvel::FileAccess* real_ = &korvel::SystemFiles();
    std::vector<Fault> faults_;
    std::vector<FileCall> calls_;
    std::vector<std::pair<FileOp, FileRole>> seen_;
    Handle source_ = NoFile;
    Handle target_ = NoFile;
    std::optional<std::int64_t> pretended_size_;
    std::uint8_t filler_ = 0;
    int open_ = 0;
};

}  // namespace korvel::testing
