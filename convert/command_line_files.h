#pragma once
// The run's files under the names given on the command line. The settings record holds the
// names in code page 866, one byte a character and at most 255 of them, which is how the run
// shows them; a name with characters the code page lacks, or a longer one, does not survive
// that form. So the run's one source and one target are opened here by the command line's
// own bytes, whatever name the record gives them; every other operation passes through.
#include <string>

#include "engine/file_access.h"

namespace korvel::convert {

class CommandLineFiles final : public FileAccess {
public:
    CommandLineFiles(FileAccess& files, std::string source, std::string target);

    Handle OpenExisting(const std::string& path) override;
    CreateResult CreateTruncated(const std::string& path, Handle source,
                                 Handle& handle) override;
    bool Size(Handle file, std::int64_t& size) override;
    bool Seek(Handle file, std::int64_t offset) override;
    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override;
    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override;
    bool Close(Handle file) override;

private:
    FileAccess& files_;
    std::string source_;
    std::string target_;
};

}  // namespace korvel::convert
