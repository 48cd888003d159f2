/*
 * Turns a tape file's body into text by its type and writes it beside the image. ListingOf picks
 * the formatter and hands it the doubted bytes from DoubtsOf; WriteListing passes the text on to
 * WriteFileBytes. Types other than BASIC and text yield nothing at each step.
 */
#include "rescue/output/listing_output.h"

#include <algorithm>
#include <iterator>

#include "rescue/output/file_naming.h"

namespace korvel::rescue {

std::optional<std::string> ListingFileName(std::size_t index, const TapeFile& file) {
    const char* extension = file.Type == kBasicType ? ".bas" : file.Type == kTextType ? ".txt" : nullptr;
    if (extension == nullptr) return std::nullopt;
    return std::filesystem::path(LvtFileName(index, file)).replace_extension(extension).string();
}

formats::ByteDoubts DoubtsOf(const TapeFile& file) {
    formats::ByteDoubts doubts;
    // The lists hold LVT offsets; those before the body (the type) concern no line.
    const auto body_offsets = [](const std::vector<std::uint32_t>& offsets, std::vector<std::size_t>& out) {
        // Offsets below kBodyOffset are dropped before the subtraction, which would otherwise wrap
        // round.
        for (std::uint32_t offset : offsets)
            if (offset >= kBodyOffset) out.push_back(offset - kBodyOffset);
    };
    body_offsets(file.FramingErrors, doubts.Framing);
    body_offsets(file.Doubtful, doubts.Doubtful);
    // Marks are indexed by body position already, so they need no shift; the shorter of the two
    // lengths bounds the loop.
    for (std::size_t i = 0; i < file.Marks.size() && i < file.Body.size(); ++i)
        if (file.Marks[i].Margin < kDoubtfulMargin) doubts.Doubtful.push_back(i);
    // Each byte once, and a framing error only as that.
    std::sort(doubts.Framing.begin(), doubts.Framing.end());
    // Both unique and set_difference rely on sorted input. Doubtful 5, 3, 3 with framing 3 becomes
    // 3, 5 and then just 5.
    std::sort(doubts.Doubtful.begin(), doubts.Doubtful.end());
    doubts.Doubtful.erase(std::unique(doubts.Doubtful.begin(), doubts.Doubtful.end()), doubts.Doubtful.end());
    std::vector<std::size_t> doubtful;
    std::set_difference(doubts.Doubtful.begin(), doubts.Doubtful.end(), doubts.Framing.begin(),
                        doubts.Framing.end(), std::back_inserter(doubtful));
    doubts.Doubtful = std::move(doubtful);
    return doubts;
}

std::optional<formats::Listing> ListingOf(const TapeFile& file, formats::ListingForm form) {
    if (file.Type == kBasicType) return formats::BasicListing(file.Body, form, DoubtsOf(file));
    if (file.Type == kTextType) return formats::SavedTextListing(file.Body, form, DoubtsOf(file));
    return std::nullopt;
}

WriteResult WriteListing(const std::filesystem::path& path, const TapeFile& file,
                         formats::ListingForm form, bool overwrite) {
    const std::optional<formats::Listing> listing = ListingOf(file, form);
    // Returns before `path` is touched, so no empty file is made.
    if (!listing) return {WriteOutcome::Written};
    // A view into `listing`, which must stay alive until the write returns.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(listing->Text.data());
    return WriteFileBytes(path, std::span(bytes, listing->Text.size()), overwrite);
}

}  // namespace korvel::rescue
