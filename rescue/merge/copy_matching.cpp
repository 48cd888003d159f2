/*
 * Decides which files are readings of the same program and sorts them into groups. GroupCopies
 * asks SameProgram about pairs, which tests type, name and length before CompareBodies walks both
 * bodies. In names and bodies a difference counts only where both copies are sure of the byte.
 */
#include "rescue/merge/copy_matching.h"

#include <algorithm>

#include "formats/lvt.h"
#include "rescue/merge/byte_confidence.h"

namespace korvel::rescue {
namespace {

struct Agreement {
    std::size_t Compared = 0;       // bytes both copies are sure of
    std::size_t Disagreements = 0;  // of those, the ones that differ
    bool AddressesDiffer = false;   // a sure byte of a binary file's addresses differs
};

Agreement CompareBodies(const TapeFile& a, const TapeFile& b) {
    const std::vector<float> sure_a = BodyConfidence(a), sure_b = BodyConfidence(b);
    const std::size_t common = std::min(a.Body.size(), b.Body.size());
    Agreement agreement;
    for (std::size_t i = 0; i < common; ++i) {
        if (!Confident(sure_a[i]) || !Confident(sure_b[i])) continue;
        ++agreement.Compared;
        if (a.Body[i] == b.Body[i]) continue;
        ++agreement.Disagreements;
        if (a.IsBinary() && i < kAddressBytes) agreement.AddressesDiffer = true;
    }
    return agreement;
}


}  // namespace

bool NamesAgree(const TapeFile& a, const TapeFile& b) {
    for (std::size_t i = 0; i < formats::kNameBytes; ++i) {
        const std::size_t offset = formats::kNameOffset + i;
        if (a.Name[i] == b.Name[i]) continue;
        if (Confident(HeaderConfidence(a, offset)) && Confident(HeaderConfidence(b, offset)))
            return false;
    }
    return true;
}

bool SameProgram(const TapeFile& a, const TapeFile& b) {
    if (a.Type != b.Type || !NamesAgree(a, b)) return false;
    // A binary body's length is in its addresses; any other ends where the signal did.
    if (!a.IsBinary() && ReadToProperEnd(a) && ReadToProperEnd(b) && a.Body.size() != b.Body.size())
        return false;
    const Agreement agreement = CompareBodies(a, b);
    if (agreement.AddressesDiffer) return false;
    // With 100 bytes compared, 10 disagreements pass (100 <= 100) and 11 do not (110 > 100). With
    // none compared both sides are 0, so the bodies raise no objection.
    return agreement.Disagreements * kDisagreementsPer <= agreement.Compared;
}

std::vector<std::vector<std::size_t>> GroupCopies(std::span<const TapeFile* const> files) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto joins = [&](const std::vector<std::size_t>& group) {
            // Being a copy does not carry over from pair to pair: two files can each match a third
            // whose bytes are doubtful and still differ from one another. Hence the test against
            // every member.
            return std::all_of(group.begin(), group.end(),
                               [&](std::size_t j) { return SameProgram(*files[j], *files[i]); });
        };
        const auto found = std::find_if(groups.begin(), groups.end(), joins);
        if (found != groups.end()) found->push_back(i);
        else groups.push_back({i});
    }
    return groups;
}

}  // namespace korvel::rescue
