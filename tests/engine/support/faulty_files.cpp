/*
 * Passes calls on to the real files unless a planned fault stops or shortens them. An operation
 * works out the role of its file, asks Hit for a fault, does the real work and ends with Log.
 * Roles follow the handles that OpenExisting and CreateTruncated last gave out, so a fault aimed
 * at the source or target only meets files opened through this object.
 */
#include "faulty_files.h"

#include <algorithm>
#include <cstring>

namespace korvel::testing {

// `nth` counts from the creation of this object, not from this call: after two reads, a fault on
// read 3 hits the next one.
void FaultyFiles::FailCall(FileOp op, int nth, FileRole role) {
    faults_.push_back({op, role, nth, std::nullopt});
}

void FaultyFiles::ShortenCall(FileOp op, int nth, std::size_t bytes, FileRole role) {
    faults_.push_back({op, role, nth, bytes});
}

void FaultyFiles::PretendSourceSize(std::int64_t size, std::uint8_t filler) {
    pretended_size_ = size;
    filler_ = filler;
}

int FaultyFiles::CountOf(FileOp op, FileRole role) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const FileCall& c) {
        return c.Op == op && (role == FileRole::Any || c.Role == role);
    }));
}

FileRole FaultyFiles::RoleOf(Handle file) const {
    // The NoFile test matters because source_ and target_ hold NoFile while nothing is open, and
    // an invalid handle would otherwise match them.
    if (file != NoFile && file == source_) return FileRole::Source;
    if (file != NoFile && file == target_) return FileRole::Target;
    return FileRole::Any;
}

const FaultyFiles::Fault* FaultyFiles::Hit(FileOp op, FileRole role) {
    // Noted before the search, so the count below includes the current call and the first call is
    // number 1.
    seen_.emplace_back(op, role);
    for (const Fault& f : faults_) {
        if (f.Op != op || (f.Role != FileRole::Any && f.Role != role)) continue;
        // Each fault counts only the calls it could apply to. With reads of source, target,
        // source, a fault on source read 2 hits the third call, while one on read 2 of any role
        // hits the second.
        const auto n = std::count_if(seen_.begin(), seen_.end(), [&](const auto& s) {
            return s.first == op && (f.Role == FileRole::Any || s.second == f.Role);
        });
        if (n == f.Nth) return &f;
    }
    return nullptr;
}

void FaultyFiles::Log(FileOp op, FileRole role, std::size_t count, std::ptrdiff_t result) {
    calls_.push_back({op, role, count, result});
}

FileAccess::Handle FaultyFiles::OpenExisting(const std::string& path) {
    const Fault* fault = Hit(FileOp::OpenExisting, FileRole::Source);
    Handle h = fault ? NoFile : real_->OpenExisting(path);
    if (h != NoFile) {
        source_ = h;
        ++open_;
    }
    Log(FileOp::OpenExisting, FileRole::Source, 0, h != NoFile);
    return h;
}

FileAccess::CreateResult FaultyFiles::CreateTruncated(const std::string& path, Handle source,
                                                      Handle& handle) {
    const Fault* fault = Hit(FileOp::CreateTruncated, FileRole::Target);
    CreateResult result = CreateResult::Failed;
    // Set first, so that a planned failure leaves the caller with no file and the role and open
    // count below stay unchanged.
    handle = NoFile;
    if (!fault) result = real_->CreateTruncated(path, source, handle);
    if (handle != NoFile) {
        target_ = handle;
        ++open_;
    }
    Log(FileOp::CreateTruncated, FileRole::Target, 0, result == CreateResult::Created);
    return result;
}

bool FaultyFiles::Size(Handle file, std::int64_t& size) {
    const FileRole role = RoleOf(file);
    const Fault* fault = Hit(FileOp::Size, role);
    bool ok = !fault && real_->Size(file, size);
    if (ok && role == FileRole::Source && pretended_size_) size = *pretended_size_;
    Log(FileOp::Size, role, 0, ok);
    return ok;
}

bool FaultyFiles::Seek(Handle file, std::int64_t offset) {
    const FileRole role = RoleOf(file);
    const Fault* fault = Hit(FileOp::Seek, role);
    const bool ok = !fault && real_->Seek(file, offset);
    Log(FileOp::Seek, role, 0, ok);
    return ok;
}

std::ptrdiff_t FaultyFiles::Read(Handle file, void* buffer, std::size_t count) {
    const FileRole role = RoleOf(file);
    const Fault* fault = Hit(FileOp::Read, role);
    std::ptrdiff_t got = -1;
    if (!fault || fault->ShortTo) {
        // A shortened call still does a real read, only of fewer bytes; a failing one skips it and
        // returns -1 with the buffer untouched.
        const std::size_t asked = fault ? std::min(count, *fault->ShortTo) : count;
        got = real_->Read(file, buffer, asked);
        // Filler completes the read up to `asked`, not `count`, so a shortening fault still holds.
        // With 10 real bytes left and 16 asked for, 6 filler bytes follow and 16 is returned;
        // shortened to 12, it is 2 and 12.
        if (got >= 0 && role == FileRole::Source && pretended_size_ &&
            static_cast<std::size_t>(got) < asked) {
            std::memset(static_cast<char*>(buffer) + got, filler_, asked - static_cast<std::size_t>(got));
            got = static_cast<std::ptrdiff_t>(asked);
        }
    }
    // The log keeps the size the caller wanted, so a short transfer shows as a result below the
    // count.
    Log(FileOp::Read, role, count, got);
    return got;
}

std::ptrdiff_t FaultyFiles::Write(Handle file, const void* data, std::size_t count) {
    const FileRole role = RoleOf(file);
    const Fault* fault = Hit(FileOp::Write, role);
    std::ptrdiff_t put = -1;
    if (!fault || fault->ShortTo) put = real_->Write(file, data, fault ? std::min(count, *fault->ShortTo) : count);
    Log(FileOp::Write, role, count, put);
    return put;
}

bool FaultyFiles::Close(Handle file) {
    const FileRole role = RoleOf(file);
    const Fault* fault = Hit(FileOp::Close, role);
    const bool ok = real_->Close(file) && !fault;  // a failing close still releases the file
    --open_;
    // Forgetting the handle keeps a later file with the same handle value from inheriting this
    // role.
    if (file == source_) source_ = NoFile;
    if (file == target_) target_ = NoFile;
    Log(FileOp::Close, role, 0, ok);
    return ok;
}

}  // namespace korvel::testing
