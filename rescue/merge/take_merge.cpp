/*
 * Finds the copies of each program among a run's files and combines every group of two or more.
 * GroupCopies returns places in `files`, which is filled in the order of `copies`, so one index
 * finds both a file and its label.
 */
#include "rescue/merge/take_merge.h"

#include "rescue/merge/copy_combining.h"
#include "rescue/merge/copy_matching.h"

namespace korvel::rescue {

std::vector<MergedProgram> MergeTakes(std::span<const TakeCopy> copies) {
    std::vector<const TapeFile*> files;
    files.reserve(copies.size());
    for (const TakeCopy& copy : copies) files.push_back(copy.File);
    std::vector<MergedProgram> merged;
    for (const std::vector<std::size_t>& group : GroupCopies(files)) {
        if (group.size() < 2) continue;
        std::vector<const TapeFile*> members;
        MergedProgram program;
        for (std::size_t index : group) {
            // `members` and From grow in step, so the indexes CombineCopies uses in Mended and
            // Lenders fit From as well.
            members.push_back(files[index]);
            program.From.push_back(copies[index].Label);
        }
        CombinedFile combined = CombineCopies(members);
        program.File = std::move(combined.File);
        program.Mended = std::move(combined.Mended);
        program.Lenders = std::move(combined.Lenders);
        program.AllThere = combined.AllThere;
        merged.push_back(std::move(program));
    }
    return merged;
}

}  // namespace korvel::rescue
