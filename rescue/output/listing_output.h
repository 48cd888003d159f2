#pragma once
// Listings beside the LVT files: NN-NAME.bas for a BASIC file (its program as the machine's
// LIST prints it), NN-NAME.txt for a SAVE text; other types get none. The bytes the decoder
// doubted (framing errors, doubtful bytes, and bytes of a low margin) are noted in the listing
// after the line that holds them. Written like the LVT files, through the same writer.
#include <filesystem>
#include <optional>
#include <string>

#include "formats/listing.h"
#include "rescue/output/lvt_output.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// "NN-NAME.bas" or "NN-NAME.txt" beside LvtFileName's name; nothing for other types.
std::optional<std::string> ListingFileName(std::size_t index, const TapeFile& file);

// The body offsets of the bytes the decoder doubted, from every list the record keeps.
formats::ByteDoubts DoubtsOf(const TapeFile& file);

// The listing of a BASIC or SAVE file; nothing for other types.
std::optional<formats::Listing> ListingOf(const TapeFile& file, formats::ListingForm form);

// Writes the listing of `file` as `path`, as WriteLvt writes an image. A type without a
// listing writes nothing and counts as written.
WriteResult WriteListing(const std::filesystem::path& path, const TapeFile& file,
                         formats::ListingForm form, bool overwrite);

}  // namespace korvel::rescue
