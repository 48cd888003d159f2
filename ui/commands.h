#pragma once
// The program's own commands; the standard ones (quit 1, menu 3, accept 10, cancel 11) are
// the windowing layer's.
#include <cstdint>

namespace korvel {

enum : std::uint16_t {
    cmRead = 100,          // menu item "Прочитать": one conversion run
    cmAbout = 102,         // menu item "О программе", F1: the About box
    cmBrowseSource = 103,  // the settings dialog's first "Выбор"
    cmBrowseTarget = 104,  // the settings dialog's second "Выбор"
};

}  // namespace korvel
