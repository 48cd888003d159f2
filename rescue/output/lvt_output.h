#pragma once
// Files out: the LVT image of each tape file, written into the output folder. An existing
// file is left alone unless overwriting was asked for.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

enum class WriteOutcome : std::uint8_t { Written, Exists, Failed };

// Writes the image of `file` as `path`. Without `overwrite` an existing file is never opened
// for writing (the creation is exclusive, so no race can cut one either).
WriteOutcome WriteLvt(const std::filesystem::path& path, const TapeFile& file, bool overwrite);

// Why a file was not written, in the report's words; empty when it was.
std::string WriteErrorText(WriteOutcome outcome);
// Writes `bytes` as `path`, on the same terms.
WriteOutcome WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        bool overwrite);

}  // namespace korvel::rescue
