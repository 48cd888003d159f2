/*
 * Builds a dialog from an option word and runs it modally. The low two bits choose the title, the
 * higher flags choose the buttons, and the command that ends the dialog is the result. The order
 * of insertion matters, as the closing selectNext relies on a button having gone in last.
 */
#include "message_box.h"

#include <memory>
#include <vector>

#include "application.h"
#include "button.h"
#include "dialog.h"
#include "static_text.h"

namespace twin {
namespace {

constexpr int kWidth = 40, kHeight = 9;
constexpr int kButtonWidth = 10, kButtonGap = 2, kButtonRow = 6;

struct ButtonKind {
    std::uint16_t flag;
    const char* caption;
    std::uint16_t command;
};
// The order here is the order from left to right, whatever the order of the flags passed in.
constexpr ButtonKind kButtons[] = {
    {mfYesButton, "~Y~es", cmYes},
    {mfNoButton, "~N~o", cmNo},
    {mfOKButton, "O~K~", cmOK},
    {mfCancelButton, "Cancel", cmCancel},
};

const char* TitleOf(std::uint16_t options) {
    switch (options & 0x3) {
        case mfError: return "Error";
        case mfInformation: return "Information";
        case mfConfirmation: return "Confirm";
        default: return "Warning";
    }
}

}  // namespace

std::uint16_t MessageBox(std::string_view text, std::uint16_t options) {
    Application* app = Application::instance();
    // With no application to run the dialog, the caller gets the same answer as for Esc.
    if (app == nullptr) return cmCancel;

    auto dialog = std::make_unique<Dialog>(Rect(0, 0, kWidth, kHeight), TitleOf(options));
    dialog->options |= ofCentered;
    dialog->insert(std::make_unique<StaticText>(Rect(3, 2, kWidth - 2, kButtonRow), text));

    std::vector<const ButtonKind*> chosen;
    for (const ButtonKind& kind : kButtons)
        if (options & kind.flag) chosen.push_back(&kind);
    const int count = static_cast<int>(chosen.size());
    // Three buttons take 3 * 10 + 2 * 2 = 34 columns, so they start at 3, 15 and 27. Without
    // buttons the gap term must be left out, or it would be -2.
    const int total = count * kButtonWidth + (count > 0 ? (count - 1) * kButtonGap : 0);
    int x = (kWidth - total) / 2;
    for (const ButtonKind* kind : chosen) {
        dialog->insert(std::make_unique<Button>(Rect(x, kButtonRow, x + kButtonWidth, kButtonRow + 2),
                                                kind->caption, kind->command, bfNormal));
        x += kButtonWidth + kButtonGap;
    }
    // The last inserted button is current; one step on wraps to the first, which so takes
    // the focus and with it the default role.
    dialog->selectNext(true);
    return app->executeDialog(std::move(dialog), nullptr, 0);
}

}  // namespace twin
