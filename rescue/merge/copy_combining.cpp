/*
 * Merges several readings of one program into a single record by a weighted vote on each byte.
 * CombineCopies gathers the readings of a byte as Says, Vote adds them up by value in Tallies and
 * returns a Verdict, and the verdicts fill the body, its marks, the lenders and the mended counts.
 * The order matters: the body has to be voted before its announced length can be read from it, and
 * cut to that length before WholeByType judges it.
 */
#include "rescue/merge/copy_combining.h"

#include <algorithm>

#include "formats/lvt.h"
#include "rescue/merge/byte_confidence.h"

namespace korvel::rescue {
namespace {

// One copy's say on one byte.
struct Say {
    std::uint8_t Value = 0;
    float Margin = 0.0f;
    std::size_t Copy = 0;
};

// The outcome of one vote. Margin lies within 0 to 1, and Lender is an index into the copies given
// to CombineCopies.
struct Verdict {
    std::uint8_t Value = 0;
    float Margin = 0.0f;     // the merged confidence
    std::size_t Lender = 0;  // the surest copy holding the value
};

// The weight said for one value.
struct Tally {
    std::uint8_t Value;
    float Weight;
    float Surest;
    std::size_t Lender;
};

// The value the copies' weights favour. On equal weight the value said first wins, so the
// first copy's reading stands where nothing speaks against it. `tallies` is room to count
// in, kept from byte to byte.
Verdict Vote(std::span<const Say> says, std::vector<Tally>& tallies) {
    // `says` must hold at least one entry, since the winner is read from `tallies` without a
    // check. Both callers ensure it.
    tallies.clear();
    for (const Say& say : says) {
        auto found = std::find_if(tallies.begin(), tallies.end(),
                                  [&](const Tally& t) { return t.Value == say.Value; });
        if (found == tallies.end()) {
            tallies.push_back({say.Value, say.Margin, say.Margin, say.Copy});
            continue;
        }
        found->Weight += say.Margin;
        // Strictly greater, so of equally sure copies the earliest remains the lender.
        if (say.Margin > found->Surest) {
            found->Surest = say.Margin;
            found->Lender = say.Copy;
        }
    }
    std::size_t best = 0;
    for (std::size_t t = 1; t < tallies.size(); ++t)
        if (tallies[t].Weight > tallies[best].Weight) best = t;
    float rival = 0.0f;
    for (std::size_t t = 0; t < tallies.size(); ++t)
        if (t != best) rival = std::max(rival, tallies[t].Weight);
    const Tally& won = tallies[best];
    const float lead = won.Weight - rival;
    // The margin is the smaller of the winner's surest single reading and its lead, so many weak
    // votes cannot add up to a sure byte. With 41h said at 0.4 and 0.3 and 43h at 0.5, the weights
    // are 0.7 and 0.5, and the lead of 0.2 becomes the margin.
    return {won.Value, std::clamp(std::min(won.Surest, lead), 0.0f, 1.0f), won.Lender};
}


}  // namespace

bool WholeByType(const TapeFile& file, bool proper_length) {
    if (file.IsBinary()) {
        const std::optional<std::size_t> expected = file.ExpectedBodyLength();
        return expected && file.Body.size() >= *expected;
    }
    if (file.Body.empty()) return false;
    if (file.IsBasic()) return file.BasicProgramClosed();
    if (file.IsText()) return file.TextBlocksClosed();
    return proper_length;
}

CombinedFile CombineCopies(std::span<const TapeFile* const> copies) {
    CombinedFile combined;
    combined.Mended.assign(copies.size(), 0);
    if (copies.empty()) return combined;
    const TapeFile& first = *copies.front();
    TapeFile& file = combined.File;
    file.Position = first.Position;
    file.ShortHalf16 = first.ShortHalf16;
    file.Type = first.Type;
    file.Channel = first.Channel;
    file.Inverted = first.Inverted;
    for (const TapeFile* copy : copies) file.TypeVotes = std::max(file.TypeVotes, copy->TypeVotes);

    std::vector<Say> says;
    std::vector<Tally> tallies;
    says.reserve(copies.size());
    tallies.reserve(copies.size());
    const auto header_vote = [&](std::size_t offset, auto value_of) {
        says.clear();
        for (std::size_t k = 0; k < copies.size(); ++k)
            says.push_back({value_of(*copies[k]), HeaderConfidence(*copies[k], offset), k});
        const Verdict verdict = Vote(says, tallies);
        if (!Confident(verdict.Margin)) file.Doubtful.push_back(static_cast<std::uint32_t>(offset));
        return verdict.Value;
    };
    // Only the doubtful mark is wanted here. The voted type is dropped, as file.Type was already
    // taken from the first copy.
    header_vote(formats::kTypeOffset, [](const TapeFile& copy) { return copy.Type; });
    for (std::size_t i = 0; i < formats::kNameBytes; ++i)
        file.Name[i] = header_vote(formats::kNameOffset + i,
                                   [i](const TapeFile& copy) { return copy.Name[i]; });

    std::vector<std::vector<float>> sure;
    std::size_t longest = 0;
    for (const TapeFile* copy : copies) {
        sure.push_back(BodyConfidence(*copy));
        longest = std::max(longest, copy->Body.size());
    }
    std::vector<Verdict> verdicts(longest);
    file.Body.resize(longest);
    for (std::size_t i = 0; i < longest; ++i) {
        says.clear();
        for (std::size_t k = 0; k < copies.size(); ++k)
            if (i < copies[k]->Body.size()) says.push_back({copies[k]->Body[i], sure[k][i], k});
        verdicts[i] = Vote(says, tallies);
        file.Body[i] = verdicts[i].Value;
    }
    // A binary body holds what its addresses announce and nothing after it.
    if (const std::optional<std::size_t> expected = file.ExpectedBodyLength();
        expected && *expected < file.Body.size()) {
        // The verdicts are cut with the body because the loop below makes one mark and one lender
        // from each.
        file.Body.resize(*expected);
        verdicts.resize(*expected);
    }

    bool all_sure = true;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const Verdict& verdict = verdicts[i];
        const TapeFile& lender = *copies[verdict.Lender];
        // A position on the lender's own recording, or 0 where the lender has no mark for this
        // byte.
        const std::uint64_t position =
            i < lender.Marks.size() ? lender.Marks[i].Position : 0;
        file.Marks.push_back({position, verdict.Margin});
        combined.Lenders.push_back(verdict.Lender);
        if (!Confident(verdict.Margin)) {
            all_sure = false;
            file.Doubtful.push_back(static_cast<std::uint32_t>(kBodyOffset + i));
            continue;
        }
        // A sure verdict lent by the first copy itself passes this test, as the margin cannot
        // exceed the lender's own confidence. That is why Mended[0] stays 0.
        const bool first_had_it = i < first.Body.size() && Confident(sure[0][i]) &&
                                  first.Body[i] == verdict.Value;
        if (!first_had_it) ++combined.Mended[verdict.Lender];
    }
    // Compared with the body as cut above. WholeByType uses the answer only for types without a
    // rule of their own.
    const bool proper_length = std::any_of(copies.begin(), copies.end(), [&](const TapeFile* copy) {
        return ReadToProperEnd(*copy) && copy->Body.size() == file.Body.size();
    });
    combined.AllThere = WholeByType(file, proper_length);
    file.Complete = all_sure && combined.AllThere;
    return combined;
}

}  // namespace korvel::rescue
