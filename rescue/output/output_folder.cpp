/*
 * Puts files into one folder through a descriptor that stays open for the life of the object.
 * Write looks at what stands under the name, returns early when it must stay or is already equal,
 * and otherwise fills a temporary, closes it and renames it into place. Once the temporary exists,
 * each failing path tries to remove it. Causes travel as errno values, which have to be saved
 * before the next system call can overwrite them, and WriteErrorText turns them into words.
 */
#include "rescue/output/output_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace korvel::rescue {
namespace {

// Bounds the retries when a temporary's name is already taken; other errors end them at once.
constexpr int kTemporaryAttempts = 100;

// Owns one descriptor and closes it at the end of the scope, so early returns need no cleanup. A
// negative number stands for a failed open and is not closed. Copying is off because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; the errno of a failed close, else 0.
    int Close() {
        // The member is cleared before closing so that the destructor cannot close the number
        // again; by then it might belong to another file.
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// A write may take fewer bytes than asked, so each round goes on from `done`. `error` is touched
// only on failure, and OutputFolder::Write relies on it staying 0 otherwise.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in for it, and the loop ends instead of
            // spinning.
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the regular file `name` holds exactly `bytes`. A file that cannot be read counts
// as different.
bool SameBytes(int folder, const std::string& name, std::span<const std::uint8_t> bytes) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOFOLLOW refuses a
    // link put there since the caller looked. The type and size are then taken from the descriptor
    // itself, not from the name.
    Descriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
    // One byte more than expected makes growth visible: with 10 bytes to compare, an eleventh one
    // fills the buffer and the file counts as different.
    std::vector<std::uint8_t> held(bytes.size() + 1);
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(file.Get(), held.data() + got, held.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got == held.size()) return false;  // grew while being read
    }
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin());
}

// Opens a fresh temporary for `name` in the folder, exclusively and never through a symlink.
int OpenTemporary(int folder, const std::string& name, std::string& temporary, int& error) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The clock, the process id and an address are mixed so that runs at the same moment tend to
    // start from different names. This only makes clashes rare; O_EXCL is what rejects a name
    // already in use.
    auto seed = static_cast<std::uint64_t>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<std::uint64_t>(::getpid()) << 32) ^
                reinterpret_cast<std::uintptr_t>(&temporary);
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // A linear congruential step, where unsigned overflow simply wraps. Its low bits repeat
        // soonest, so the six base-36 digits are taken from bit 16 upwards.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        std::string suffix;
        for (std::uint64_t bits = seed >> 16; suffix.size() < 6; bits /= 36)
            suffix += kDigits[bits % 36];
        temporary = "." + name + ".partial-" + suffix;
        const int fd = ::openat(folder, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        // Only a taken name is worth another try. Either way errno still holds the failure of the
        // last openat when the loop ends.
        if (errno != EEXIST) break;
    }
    error = errno;
    return -1;
}

// Gives the temporary the final name where nothing stands: never replaces what appeared
// there meanwhile. 0, EEXIST or the errno of the failure.
int PlaceNew(int folder, const std::string& temporary, const std::string& name) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two values lead to the fallback; any other, EEXIST included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a hard link never replaces either.
    if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    // The link alone decides success: the file already has its final name, so the result of
    // removing the temporary is not looked at.
    return 0;
}

}  // namespace

std::string WriteErrorText(const WriteResult& result) {
    switch (result.Outcome) {
    case WriteOutcome::Written:
    case WriteOutcome::Unchanged: return {};
    case WriteOutcome::Exists: return "другой файл с этим именем уже есть, он сохранён (--force: заменить)";
    case WriteOutcome::NotRegular: return "на месте файла папка, канал или устройство, не тронуто";
    case WriteOutcome::Failed: break;
    }
    // Failed leaves the switch and arrives here; two causes have wording of their own, the rest
    // take the system's message.
    if (result.Errno == ENOSPC) return "ошибка записи файла: нет места на диске";
    if (result.Errno == EFBIG) return "ошибка записи файла: превышен предел размера файла";
    return "ошибка записи файла: " + std::error_code(result.Errno, std::generic_category()).message();
}

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::filesystem::path& parent,
                                                 const std::string& name, std::string& error) {
    // This code is not examined: if the folder could not be made, the open below fails and its
    // errno supplies the message.
    std::error_code made;
    std::filesystem::create_directories(parent, made);
    Descriptor top(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.Get() < 0) {
        error = "не открыть папку: " + std::error_code(errno, std::generic_category()).message();
        return nullptr;
    }
    // EEXIST passes whatever stands there; the openat below tells a real folder from anything
    // else.
    if (::mkdirat(top.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "не создать папку: " + std::error_code(errno, std::generic_category()).message();
        return nullptr;
    }
    const int fd = ::openat(top.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A plain file or a link at the name ends in one of these two errors, so both share a
        // message.
        error = errno == ELOOP || errno == ENOTDIR
                    ? std::string("на месте папки файл или ссылка, не тронуто")
                    : "не открыть папку: " + std::error_code(errno, std::generic_category()).message();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot call it. The new object takes over fd,
    // while `top` closes the parent.
    return std::unique_ptr<OutputFolder>(new OutputFolder(fd));
}

// fd_ is valid here, because Open builds the object only after its openat succeeded.
OutputFolder::~OutputFolder() { ::close(fd_); }

bool OutputFolder::Holds(const std::string& name) const {
    struct stat there {};
    return ::fstatat(fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
}

WriteResult OutputFolder::Write(const std::string& name, std::span<const std::uint8_t> bytes,
                                bool replace) const {
    struct stat there {};
    const bool exists = ::fstatat(fd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        // A symlink passes this test, since the rename replaces the link itself.
        if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) return {WriteOutcome::NotRegular};
        // Comparing comes before looking at `replace`, so an equal file stays untouched even when
        // replacing was asked for. A symlink is never compared.
        if (S_ISREG(there.st_mode) && SameBytes(fd_, name, bytes)) return {WriteOutcome::Unchanged};
        if (!replace) return {WriteOutcome::Exists};
    } else if (errno != ENOENT) {
        return {WriteOutcome::Failed, errno};
    }

    std::string temporary;
    int error = 0;
    Descriptor file(OpenTemporary(fd_, name, temporary, error));
    if (file.Get() < 0) return {WriteOutcome::Failed, error};
    const bool written = WriteAll(file.Get(), bytes, error);
    // Some file systems report a failed write only on close, so its result counts too, but an
    // earlier write error is kept as the true cause.
    if (const int closed = file.Close(); written && closed != 0) error = closed;
    if (error != 0) {
        ::unlinkat(fd_, temporary.c_str(), 0);
        return {WriteOutcome::Failed, error};
    }
    if (exists) {
        // Renaming over the name replaces a regular file or a symlink itself, atomically.
        if (::renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0) return {WriteOutcome::Written};
        error = errno;
    } else {
        // The name was free at the first look but may have been taken since; PlaceNew then gives
        // EEXIST, which is reported as Exists below.
        error = PlaceNew(fd_, temporary, name);
        if (error == 0) return {WriteOutcome::Written};
    }
    ::unlinkat(fd_, temporary.c_str(), 0);
    if (error == EEXIST) return {WriteOutcome::Exists};
    return {WriteOutcome::Failed, error};
}

}  // namespace korvel::rescue
