#include "rescue/merge/channel_choice.h"

#include <algorithm>
#include <tuple>

namespace korvel::rescue {

ChannelScore ScoreFiles(std::span<const TapeFile> files) {
    ChannelScore score;
    for (const TapeFile& file : files) {
        if (file.Complete) ++score.Complete;
        score.FramingErrors += file.FramingErrors.size();
        score.FramedBytes += file.LvtSize() - std::min(file.LvtSize(), file.FramingErrors.size());
        score.Doubtful += file.Doubtful.size();
        ++score.Files;
        score.Bytes += file.LvtSize();
    }
    return score;
}

bool Better(const ChannelScore& a, const ChannelScore& b) {
    // Fewer errors and doubts are better, so their order is the reverse of the others'.
    return std::tie(a.Complete, a.FramedBytes, b.FramingErrors, b.Doubtful, a.Files, a.Bytes) >
           std::tie(b.Complete, b.FramedBytes, a.FramingErrors, a.Doubtful, b.Files, b.Bytes);
}

bool Better(const TapeFile& a, const TapeFile& b) {
    return Better(ScoreFiles(std::span(&a, 1)), ScoreFiles(std::span(&b, 1)));
}

bool SamePlace(const TapeFile& a, const TapeFile& b) {
    return a.Position <= b.HeaderPosition && b.Position <= a.HeaderPosition;
}

bool SameHeader(const TapeFile& a, const TapeFile& b) {
    const auto clear = [](const TapeFile& file, std::uint32_t offset) {
        const auto has = [offset](const std::vector<std::uint32_t>& offsets) {
            return std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
        };
        return !has(file.FramingErrors) && !has(file.Doubtful);
    };
    const auto agree = [&](std::uint32_t offset, std::uint8_t x, std::uint8_t y) {
        return x == y || !clear(a, offset) || !clear(b, offset);
    };
    if (!agree(formats::kTypeOffset, a.Type, b.Type)) return false;
    for (std::size_t i = 0; i < formats::kNameBytes; ++i) {
        if (!agree(static_cast<std::uint32_t>(formats::kNameOffset + i), a.Name[i], b.Name[i]))
            return false;
    }
    return true;
}

void CopyPairing::Add(std::size_t channel, std::vector<TapeFile> files) {
    for (TapeFile& file : files) waiting_[channel].push_back(std::move(file));
}

void CopyPairing::Progress(std::size_t channel, std::uint64_t read_to,
                           std::optional<std::uint64_t> open_since) {
    read_to_[channel] = read_to;
    open_since_[channel] = open_since;
}

void CopyPairing::Finish(std::size_t channel) {
    finished_[channel] = true;
    open_since_[channel].reset();
}

// Channel `channel` holds no copy of `file` and never will: it has read well past the file
// and has no file open that began before the file's pilot tone ended.
bool CopyPairing::RuledOut(std::size_t channel, const TapeFile& file) const {
    if (finished_[channel]) return true;
    if (read_to_[channel] < file.LastPosition + settle_) return false;
    return !open_since_[channel] || *open_since_[channel] > file.HeaderPosition;
}

void CopyPairing::TakeFinal(std::vector<ChosenCopy>& out) {
    for (;;) {
        const bool has[2] = {!waiting_[0].empty(), !waiting_[1].empty()};
        if (!has[0] && !has[1]) return;
        // The earlier file of the two channels' next ones goes first.
        const std::size_t first =
            !has[0] ? 1
            : !has[1] ? 0
                      : (waiting_[1].front().Position < waiting_[0].front().Position ? 1 : 0);
        const std::size_t other = 1 - first;
        TapeFile& file = waiting_[first].front();
        if (has[other] && SamePlace(file, waiting_[other].front()) &&
            SameHeader(file, waiting_[other].front())) {
            TapeFile& copy = waiting_[other].front();
            TapeFile& left = first == 0 ? file : copy;
            TapeFile& right = first == 0 ? copy : file;
            if (Better(right, left)) out.push_back({std::move(right), std::move(left)});
            else out.push_back({std::move(left), std::move(right)});
            waiting_[0].pop_front();
            waiting_[1].pop_front();
            continue;
        }
        // The other channel's next file lies later, or is another program: any copy of this
        // one would have come before it.
        if (!has[other] && !RuledOut(other, file)) return;
        out.push_back({std::move(file), std::nullopt});
        waiting_[first].pop_front();
    }
}

}  // namespace korvel::rescue
