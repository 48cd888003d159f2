#include "rescue/merge/channel_choice.h"

#include <tuple>

namespace korvel::rescue {

ChannelScore ScoreFiles(std::span<const TapeFile> files) {
    ChannelScore score;
    for (const TapeFile& file : files) {
        if (file.Complete) ++score.Complete;
        score.FramingErrors += file.FramingErrors.size();
        ++score.Files;
        score.Bytes += file.LvtSize();
    }
    return score;
}

bool Better(const ChannelScore& a, const ChannelScore& b) {
    // Fewer errors is better, so their order is the reverse of the others'.
    return std::tie(a.Complete, b.FramingErrors, a.Files, a.Bytes) >
           std::tie(b.Complete, a.FramingErrors, b.Files, b.Bytes);
}

}  // namespace korvel::rescue
