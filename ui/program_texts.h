#pragma once
// The program's own texts in code page 866, the form every text takes inside the program.
// They are written in UTF-8 here and converted once, on first use.
#include <string>

namespace korvel {

struct ProgramTexts {
    // Menu bar and status line.
    std::string MenuRead, MenuAbout, StatusQuit;
    // The About box.
    std::string AboutText;
    // The settings dialog.
    std::string SettingsTitle, SourceLabel, TargetLabel, BrowseButton, InverseBox, YesButton, NoButton;
    std::string OpenTitle, SaveTitle, NameLabel, SourceWildcard, TargetWildcard;
    // The progress window.
    std::string ProgressTitle, StopButton;
    std::string WritingFormat, ReadingFormat, SampleCountFormat, SamplePosFormat;
    std::string OperationFormat, InfoFormat, ChecksumFormat;
};

const ProgramTexts& Texts();

}  // namespace korvel
