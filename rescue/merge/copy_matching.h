#pragma once
// Which tape files are copies of one program: the same type, the same name where both copies
// are sure of its bytes, and bodies that agree where both are sure of theirs (for a binary
// file that includes its three addresses, which must agree on every such byte). Two copies
// that were both read to a proper end but differ in length are two versions, not copies.
// A later version saved under the same name with other bytes is therefore no copy.
#include <cstddef>
#include <span>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// At most one confident body byte in this many may differ between two copies.
inline constexpr std::size_t kDisagreementsPer = 10;

// The six name bytes agree, each byte equal or doubted in either copy.
bool NamesAgree(const TapeFile& a, const TapeFile& b);

// `a` and `b` are copies of one program.
bool SameProgram(const TapeFile& a, const TapeFile& b);

// The files in groups of copies, each group in the files' order and the groups in the order
// of their first copies. A file joins the first group it is a copy of every member of.
std::vector<std::vector<std::size_t>> GroupCopies(std::span<const TapeFile* const> files);

}  // namespace korvel::rescue
