/*
 * Splits a path into parent, folder and file name so that a single file can be written through
 * OutputFolder; WriteLvt sends a tape file's image the same way.
 */
#include "rescue/output/lvt_output.h"

#include <cerrno>
#include <string>
#include <vector>

namespace korvel::rescue {

WriteResult WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           bool overwrite) {
    std::filesystem::path folder = path.parent_path();
    // A bare "a.lvt" gets "." for both folder and parent; "out/a.lvt" gets folder "out" in ".".
    if (folder.empty()) folder = ".";
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty()) parent = ".";
    std::string error;
    // Cleared so that an older error is not reported as this one; EIO stands in when Open fails
    // without setting it.
    errno = 0;
    const std::unique_ptr<OutputFolder> out = OutputFolder::Open(parent, folder.filename().string(), error);
    if (!out) return {WriteOutcome::Failed, errno != 0 ? errno : EIO};
    return out->Write(path.filename().string(), bytes, overwrite);
}

WriteResult WriteLvt(const std::filesystem::path& path, const TapeFile& file, bool overwrite) {
    const std::vector<std::uint8_t> image = file.LvtImage();
    return WriteFileBytes(path, image, overwrite);
}

}  // namespace korvel::rescue
