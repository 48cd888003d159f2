#pragma once
// A folder the extractor writes into, held open, so that every name is looked up inside it
// and nothing is written through a symlink or into a pipe or device planted at a name. Each
// file is written whole under a temporary name (".NAME.partial-XXXXXX", made exclusively and
// never through a symlink) and only then given its final name, so a name never stands for a
// half-written file: a failed write (a full disk, a file-size limit) removes the temporary.
// An existing regular file with the same bytes is left as it is; a different one is kept
// unless replacing was asked for, and then the new file is renamed over it (a symlink at the
// name is replaced, whatever it points to is untouched). One open descriptor per folder, and
// one more only while a file is being compared or written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korvel::rescue {

enum class WriteOutcome : std::uint8_t {
    Written,     // the file stands under its name with the bytes given
    Unchanged,   // a regular file with the same bytes stood there already; it was not touched
    Exists,      // something else stands there and replacing was not asked for; it was kept
    NotRegular,  // a folder, pipe, device or socket stands there; it was not touched
    Failed,      // the file could not be written; nothing was left under its name
};

struct WriteResult {
    WriteOutcome Outcome = WriteOutcome::Written;
    int Errno = 0;  // why it failed, for Failed
};

// The outcome for the report and standard error (UTF-8): empty for Written and Unchanged,
// otherwise why the file is not there (naming --force where it would help).
std::string WriteErrorText(const WriteResult& result);

// The bytes of a text, to be written as a file.
inline std::span<const std::uint8_t> TextBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class OutputFolder {
public:
    // Makes `parent` when missing (it is the user's own folder, a symlink there is followed)
    // and in it the subfolder `name` (one path component), which must be a real folder: a
    // symlink at that name is refused. Nothing, and `error` set (UTF-8), when that fails.
    static std::unique_ptr<OutputFolder> Open(const std::filesystem::path& parent,
                                              const std::string& name, std::string& error);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Whether anything stands under `name` (a link counts, whatever it points to).
    bool Holds(const std::string& name) const;

    // Puts `bytes` under `name` (one path component) as described above.
    WriteResult Write(const std::string& name, std::span<const std::uint8_t> bytes,
                      bool replace) const;

private:
    explicit OutputFolder(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvel::rescue
