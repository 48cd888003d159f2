#pragma once
// The operating system's file access as the conversion run uses it: binary files with
// byte-sized records, opened, created, sized, positioned, read, written and closed. The run
// and the sample stream go through this seam only, so that tests can make any one operation
// fail or come up short. No call here is made per sample: the stream reads whole blocks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel {

class FileAccess {
public:
    // An open file; NoFile for none. Handles are the layer's own and mean nothing elsewhere.
    using Handle = int;
    static constexpr Handle NoFile = -1;

    enum class CreateResult : std::uint8_t {
        Created,     // open for reading and writing; a regular file is empty
        Failed,      // it could not be opened or cut; an existing file may be unchanged
        SameAsSource // the name denotes the file given as `source`; nothing was changed
    };

    virtual ~FileAccess() = default;

    // Opens an existing file for reading. NoFile when it cannot be opened.
    virtual Handle OpenExisting(const std::string& path) = 0;

    // Creates `path`, or cuts an existing regular file of that name to zero length, open for
    // reading and writing. Anything else that opens so, a device for instance, is used as it
    // stands; a named pipe is refused. When `source` is an open handle and `path` denotes the
    // same file (same device and inode, whatever the names), nothing is created or cut and
    // `handle` stays NoFile: the comparison is made before any truncation.
    virtual CreateResult CreateTruncated(const std::string& path, Handle source,
                                         Handle& handle) = 0;

    // The file's size in bytes; false when it cannot be queried.
    virtual bool Size(Handle file, std::int64_t& size) = 0;

    // Positions the file at byte `offset` from its start; false on failure.
    virtual bool Seek(Handle file, std::int64_t offset) = 0;

    // Reads up to `count` bytes into `buffer`, fewer only at the end of the file. Returns the
    // number of bytes delivered, or -1 when the read failed (the buffer may then hold part of
    // what was read).
    virtual std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) = 0;

    // Writes `count` bytes at the file's position. Returns the number of bytes written, or -1
    // when the write failed; fewer than `count` means the rest could not be written. A write
    // refused for the process's file-size limit fails so, as on a full disk, provided the host
    // ignores SIGXFSZ, which would otherwise end the process.
    virtual std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) = 0;

    // Closes the file; false when the close reported an error (data may not have reached the
    // disk). The handle is invalid afterwards either way.
    virtual bool Close(Handle file) = 0;
};

// The operating system's files (POSIX). One instance for the program.
FileAccess& SystemFiles();

}  // namespace korvel
