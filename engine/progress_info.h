#pragma once
// The seven values of the progress window, in the order of its lines. The five text entries
// refer to five buffers that are bound once at start-up and written in place; the two numbers
// are the sample stream's own counters.
#include <cstdint>

#include "text.h"

namespace korvel {

struct ProgressRecord {
    PText* WritingName = nullptr;
    PText* ReadingName = nullptr;
    std::int32_t SampleCount = 0;
    std::int32_t SamplePos = 0;
    PText* OperationText = nullptr;
    PText* InfoText = nullptr;
    PText* ChecksumText = nullptr;
};

extern ProgressRecord ProgressInfo;

// Points the five text entries at their buffers (start-up step 2). Idempotent.
void BindProgressTexts();

}  // namespace korvel
