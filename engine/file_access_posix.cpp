// The POSIX form of the file-access layer. Interrupted calls are repeated; reads and writes
// loop until the whole count is done, the file ends or an error comes.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_access.h"

namespace korvel {
namespace {

class PosixFiles final : public FileAccess {
public:
    Handle OpenExisting(const std::string& path) override {
        // Opened without blocking: a named pipe with no writer would otherwise hold the
        // whole program in open() with the settings dialog frozen on the screen.
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return NoFile;
        // A directory, a pipe or a socket opens here but is no file of samples: it is not
        // found as a recording, before any target is cut.
        struct stat st {};
        const bool usable = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISFIFO(st.st_mode) &&
                            !S_ISSOCK(st.st_mode);
        const int flags = usable ? ::fcntl(fd, F_GETFL) : -1;
        if (!usable || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return NoFile;
        }
        return fd;
    }

    CreateResult CreateTruncated(const std::string& path, Handle source,
                                 Handle& handle) override {
        handle = NoFile;
        // Opened without O_TRUNC: the recording must survive when both names denote it.
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return CreateResult::Failed;
        struct stat target_stat {};
        if (::fstat(fd, &target_stat) != 0 || S_ISFIFO(target_stat.st_mode)) {
            // A named pipe cannot be read back for the checksum, and with nobody reading it
            // the copy would stall for good once its buffer is full.
            ::close(fd);
            return CreateResult::Failed;
        }
        if (source != NoFile) {
            struct stat source_stat {};
            if (::fstat(source, &source_stat) != 0) {
                ::close(fd);
                return CreateResult::Failed;
            }
            if (target_stat.st_dev == source_stat.st_dev &&
                target_stat.st_ino == source_stat.st_ino) {
                ::close(fd);
                return CreateResult::SameAsSource;
            }
        }
        // Only a regular file has a length to cut. A device such as /dev/null or /dev/full is
        // written as it is, and its writes meet the run's own failure tests.
        if (S_ISREG(target_stat.st_mode)) {
            int rc;
            do {
                rc = ::ftruncate(fd, 0);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                ::close(fd);
                return CreateResult::Failed;
            }
        }
        handle = fd;
        return CreateResult::Created;
    }

    bool Size(Handle file, std::int64_t& size) override {
        struct stat st {};
        if (::fstat(file, &st) != 0) return false;
        size = static_cast<std::int64_t>(st.st_size);
        return true;
    }

    bool Seek(Handle file, std::int64_t offset) override {
        return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }

    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override {
        auto* at = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(file, at + done, count - done);
            if (got < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (got == 0) break;  // end of file
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::ptrdiff_t>(done);
    }

    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override {
        const auto* at = static_cast<const unsigned char*>(data);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(file, at + done, count - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                return done > 0 ? static_cast<std::ptrdiff_t>(done) : -1;
            }
            if (put == 0) break;
            done += static_cast<std::size_t>(put);
        }
        return static_cast<std::ptrdiff_t>(done);
    }

    bool Close(Handle file) override {
        // POSIX leaves the descriptor's state unspecified after EINTR; on Linux it is closed,
        // so a repeat could close another file. EINTR is therefore not retried.
        return ::close(file) == 0;
    }
};

}  // namespace

FileAccess& SystemFiles() {
    static PosixFiles files;
    return files;
}

}  // namespace korvel
