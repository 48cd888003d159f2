#include "progress_info.h"

namespace korvel {
namespace {
// The five buffers the text entries refer to, bound once at start-up.
PText WritingBuffer, ReadingBuffer, OperationBuffer, InfoBuffer, ChecksumBuffer;
}  // namespace

ProgressRecord ProgressInfo;

void BindProgressTexts() {
    ProgressInfo.WritingName = &WritingBuffer;
    ProgressInfo.ReadingName = &ReadingBuffer;
    ProgressInfo.OperationText = &OperationBuffer;
    ProgressInfo.InfoText = &InfoBuffer;
    ProgressInfo.ChecksumText = &ChecksumBuffer;
}

}  // namespace korvel
