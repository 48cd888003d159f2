#pragma once
// How sure a copy of a tape file is of each of its bytes, as combining copies weighs them: a
// body byte by its margin, lowered to nothing by a framing error and below the doubtful line
// where the decoder doubted it; a header byte (type or name) by the decoder's lists alone.
#include <cstddef>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

// True for a margin a byte can be trusted at.
inline bool Confident(float margin) { return margin >= kDoubtfulMargin; }

// One confidence per body byte, in step with `file.Body`. A byte the marks say nothing of
// counts as clear unless a list names it.
std::vector<float> BodyConfidence(const TapeFile& file);

// The confidence of the header byte at LVT offset `offset` (the type at 9, the name at 10-15).
float HeaderConfidence(const TapeFile& file, std::size_t offset);

// Read to a proper end: the body's length is its own, not one cut by damage.
inline bool ReadToProperEnd(const TapeFile& file) {
    return file.Complete && file.FramingErrors.empty();
}

}  // namespace korvel::rescue
