#include "settings.h"

namespace korvel {
SettingsRecord SettingsData{};
}  // namespace korvel
