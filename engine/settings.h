#pragma once
// The settings of one conversion: the record the settings dialog edits, 514 bytes.
#include <cstdint>

#include "text.h"

namespace korvel {

#pragma pack(push, 1)
struct SettingsRecord {
    PText SourceName;              // the WAV recording to read
    PText TargetName;              // the LVT file to write
    std::uint16_t InverseSignal;   // any non-zero value inverts the signal; the dialog sets bit 0
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 514, "the dialog transfers exactly 514 bytes");

// The one settings record of the program.
extern SettingsRecord SettingsData;

}  // namespace korvel
