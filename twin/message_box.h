#pragma once
// The standard message box: 40 by 9, centred on the desktop, titled by its kind, the text as
// wrapped static text from (3,2) to (38,6), buttons on row 6 centred two columns apart, the
// first focused; modal; Esc gives cancel. Returns the command of the button pressed.
#include <cstdint>
#include <string_view>

namespace twin {

enum : std::uint16_t {
    mfWarning = 0x0000,
    mfError = 0x0001,
    mfInformation = 0x0002,
    mfConfirmation = 0x0003,
    mfYesButton = 0x0100,
    mfNoButton = 0x0200,
    mfOKButton = 0x0400,
    mfCancelButton = 0x0800,
    mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
    mfOKCancel = mfOKButton | mfCancelButton,
};

// `text` is code page 866. Runs on the current application.
std::uint16_t MessageBox(std::string_view text, std::uint16_t options);

}  // namespace twin
