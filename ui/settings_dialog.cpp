/*
 * Lays out the settings dialog and serves its two browse buttons. The caller runs it on a settings
 * record whose bytes are matched to the views in the order they were inserted, so the
 * constructor's sequence is part of the data format. Browsing runs a second modal dialog from
 * within handleEvent and writes the chosen name into an input line.
 */
#include "settings_dialog.h"

#include <memory>

#include "engine/text.h"
#include "twin/application.h"
#include "twin/button.h"
#include "twin/check_boxes.h"
#include "twin/file_dialog.h"
#include "twin/label.h"
#include "ui/commands.h"
#include "ui/program_texts.h"

namespace korvel {
namespace {
// The largest length that a text's single length byte can hold.
constexpr int kNameLimit = 255;
constexpr std::uint8_t kBrowseHistory = 0;
}  // namespace

TSettingsDialog::TSettingsDialog() : twin::Dialog(twin::Rect(0, 0, 41, 15), Texts().SettingsTitle) {
    options |= twin::ofCentered;
    const ProgramTexts& t = Texts();
    using twin::Rect;

    // The insertion order of the data views must follow the record: source name, target name,
    // check boxes. The names take 256 bytes each (a length byte and 255 characters), which leaves
    // 2 of the 514 for the check boxes.
    SourceLine = insert(std::make_unique<twin::InputLine>(Rect(2, 3, 30, 4), kNameLimit));
    // The label is given the input line it belongs to, so that line has to be inserted first.
    insert(std::make_unique<twin::Label>(Rect(2, 2, 30, 3), t.SourceLabel, SourceLine));
    insert(std::make_unique<twin::Button>(Rect(30, 3, 39, 5), t.BrowseButton, cmBrowseSource, twin::bfNormal));

    TargetLine = insert(std::make_unique<twin::InputLine>(Rect(2, 6, 30, 7), kNameLimit));
    insert(std::make_unique<twin::Label>(Rect(2, 5, 30, 6), t.TargetLabel, TargetLine));
    insert(std::make_unique<twin::Button>(Rect(30, 6, 39, 8), t.BrowseButton, cmBrowseTarget, twin::bfNormal));

    insert(std::make_unique<twin::CheckBoxes>(Rect(2, 9, 30, 10), std::vector<std::string>{t.InverseBox}));
    insert(std::make_unique<twin::Button>(Rect(7, 12, 19, 14), t.YesButton, twin::cmOK, twin::bfDefault));
    insert(std::make_unique<twin::Button>(Rect(20, 12, 32, 14), t.NoButton, twin::cmCancel, twin::bfNormal));

    // "Нет", inserted last, is current; one step onward in Tab order wraps to the source line.
    selectNext(true);
}

void TSettingsDialog::handleEvent(twin::Event& event) {
    if (event.what == twin::evCommand) {
        if (event.code == cmBrowseSource) Browse(SourceLine, Texts().SourceWildcard, Texts().OpenTitle);
        else if (event.code == cmBrowseTarget) Browse(TargetLine, Texts().TargetWildcard, Texts().SaveTitle);
    }
    twin::Dialog::handleEvent(event);
}

void TSettingsDialog::Browse(twin::InputLine* line, const std::string& wildcard, const std::string& caption) {
    twin::Application* app = twin::Application::instance();
    if (app == nullptr || line == nullptr) return;
    // The file dialog's record: a length byte and 255 characters, preset to the wildcard.
    PText name;
    name.assign(wildcard);
    auto browse = std::make_unique<twin::FileDialog>(wildcard, caption, Texts().NameLabel, twin::fdOpenButton,
                                                     kBrowseHistory);
    // The file dialog works on `name` in place, so its size must match that dialog's record; on
    // cancel the line keeps the text it had.
    if (app->executeDialog(std::move(browse), &name, sizeof name) != twin::cmCancel) line->setData(&name);
}

}  // namespace korvel
