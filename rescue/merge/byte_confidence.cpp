/*
 * Grades bytes from 0 to 1: a starting margin, from the marks for the body and 1 for the header,
 * which the decoder's two offset lists can only lower.
 */
#include "rescue/merge/byte_confidence.h"

#include <algorithm>

namespace korvel::rescue {
namespace {

// Where the decoder doubted a byte and graded no lower margin, it stands here.
constexpr float kDoubtedMargin = kDoubtfulMargin / 2;

bool Listed(const std::vector<std::uint32_t>& offsets, std::size_t offset) {
    // Needs ascending offsets; in an unsorted list a named byte could be missed.
    return std::binary_search(offsets.begin(), offsets.end(), offset);
}

float Lowered(const TapeFile& file, std::size_t offset, float margin) {
    // Tested first, so an offset in both lists gets 0.
    if (Listed(file.FramingErrors, offset)) return 0.0f;
    if (Listed(file.Doubtful, offset)) return std::min(margin, kDoubtedMargin);
    return margin;
}

}  // namespace

std::vector<float> BodyConfidence(const TapeFile& file) {
    std::vector<float> confidence(file.Body.size(), 1.0f);
    for (std::size_t i = 0; i < confidence.size(); ++i) {
        const float margin = i < file.Marks.size() ? file.Marks[i].Margin : 1.0f;
        // The lists count in file offsets, so body byte 0 is looked up at kBodyOffset.
        confidence[i] = Lowered(file, kBodyOffset + i, std::clamp(margin, 0.0f, 1.0f));
    }
    return confidence;
}

float HeaderConfidence(const TapeFile& file, std::size_t offset) {
    return Lowered(file, offset, 1.0f);
}

}  // namespace korvel::rescue
