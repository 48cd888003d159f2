#pragma once
// The settings dialog "Начальные данные": the source and target names and the inversion box,
// executed on SettingsData (514 bytes: the views' data in insertion order). The two "Выбор"
// buttons browse with the file dialog; a browse changes only its input line, never the record.
#include "twin/dialog.h"
#include "twin/input_line.h"

namespace korvel {

class TSettingsDialog : public twin::Dialog {
public:
    TSettingsDialog();

    // Commands 103 and 104 browse for the source and the target; every event, those two
    // included, then goes on to the dialog's own handling, unchanged.
    void handleEvent(twin::Event& event) override;

    twin::InputLine* SourceLine = nullptr;
    twin::InputLine* TargetLine = nullptr;

private:
    // Runs a file dialog for `wildcard`; a file named there replaces the line's text.
    void Browse(twin::InputLine* line, const std::string& wildcard, const std::string& caption);
};

}  // namespace korvel
