/*
 * Puts the command line's two names into the calls that open files and forwards every other call,
 * with its handles and results, to the FileAccess it wraps.
 */
#include "convert/command_line_files.h"

#include <utility>

namespace korvel::convert {

// `files` is held by reference and must outlive this object; the names are its own.
CommandLineFiles::CommandLineFiles(FileAccess& files, std::string source, std::string target)
    : files_(files), source_(std::move(source)), target_(std::move(target)) {}

// A run opens exactly one existing file, its source, and creates exactly one, its target.
FileAccess::Handle CommandLineFiles::OpenExisting(const std::string&) {
    // The path asked for is ignored, so a second call would open the same source again.
    return files_.OpenExisting(source_);
}

FileAccess::CreateResult CommandLineFiles::CreateTruncated(const std::string&, Handle source,
                                                           Handle& handle) {
    // Only the name is replaced: the source handle goes on to the wrapped object, and the new
    // handle and result come from it.
    return files_.CreateTruncated(target_, source, handle);
}

bool CommandLineFiles::Size(Handle file, std::int64_t& size) { return files_.Size(file, size); }

bool CommandLineFiles::Seek(Handle file, std::int64_t offset) {
    return files_.Seek(file, offset);
}

std::ptrdiff_t CommandLineFiles::Read(Handle file, void* buffer, std::size_t count) {
    return files_.Read(file, buffer, count);
}

std::ptrdiff_t CommandLineFiles::Write(Handle file, const void* data, std::size_t count) {
    return files_.Write(file, data, count);
}

bool CommandLineFiles::Close(Handle file) { return files_.Close(file); }

}  // namespace korvel::convert
