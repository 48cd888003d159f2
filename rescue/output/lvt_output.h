#pragma once
// Files out by path, for what goes beside a recording's own folder (the merged programs and
// their page): the LVT image of a tape file, or any bytes, written as OutputFolder writes, never
// half-written under its name, never through a link or into a pipe planted there. An
// existing different file is left alone unless overwriting was asked for; one with the same
// bytes is left as it is.
#include <cstdint>
#include <filesystem>
#include <span>

#include "rescue/output/output_folder.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// Writes `bytes` as `path`, making its folder (the last component of the parent) when
// missing.
WriteResult WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           bool overwrite);

// Writes the image of `file` as `path`, as WriteFileBytes.
WriteResult WriteLvt(const std::filesystem::path& path, const TapeFile& file, bool overwrite);

}  // namespace korvel::rescue
