#pragma once
// One file out of several copies of a program, byte by byte. Each byte takes the value its
// copies agree on, each copy's vote weighed by its confidence in that byte. The result is
// sure of a byte only when the winning value's weight leads every other value's by at least
// the doubtful line and some copy holding it is sure of it: of two copies that disagree the
// sure one wins, and where no copy is sure the byte stays doubtful. A copy cut short lends
// the bytes it has.
//
// The merged file is complete only when every byte is sure and its type's rule holds: a
// binary file has every byte its addresses announce, a BASIC program's lines reach its zero
// link (TapeFile::BasicProgramClosed; the pad zeros are not needed), a text file (saved in
// 256-byte blocks) ends its last block with 1Ah, and any other type has the length of a copy
// that was read to a proper end.
#include <cstddef>
#include <span>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

struct CombinedFile {
    // The merged record: the first copy's place, speed, polarity and channel, the voted
    // header and body, one mark per body byte (its margin the merged confidence), and the
    // doubtful list of every byte the result is not sure of. It has no framing errors of its
    // own: a byte no copy framed is doubtful.
    TapeFile File;
    // One count per copy: the bytes it mended, where the first copy lacked the byte, doubted
    // it or held another value than the result. A byte mended is credited to the surest copy
    // holding the result's value. The first copy's count is always 0.
    std::vector<std::size_t> Mended;
    // One per body byte: the copy whose value it took, the surest of those holding it.
    std::vector<std::size_t> Lenders;
    // The type's rule holds, sure of every byte or not: nothing is missing, and a file that
    // is not complete only doubts some of its bytes.
    bool AllThere = false;
};

// Combines `copies` (at least one, all of one type) into one file.
CombinedFile CombineCopies(std::span<const TapeFile* const> copies);

// The type's rule of a whole file, on a merged record whose every body byte is sure.
// `proper_length`: some copy of this body length was read to a proper end.
bool WholeByType(const TapeFile& file, bool proper_length);

}  // namespace korvel::rescue
