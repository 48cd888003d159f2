#include "file_dialog.h"

#include <cstring>

#include "button.h"
#include "file_list.h"
#include "file_names.h"
#include "history_view.h"
#include "input_line.h"
#include "label.h"
#include "message_box.h"
#include "scroll_bar.h"

namespace twin {

struct FileDialog::Parts {
    InputLine* nameLine = nullptr;
    FileList* list = nullptr;
    FileInfoPane* info = nullptr;
    std::string directory;  // UTF-8, absolute
    std::string wildcard;   // code page 866
    std::string chosen;     // the path that ended the dialog, code page 866
    std::uint8_t historyId = 0;
    std::uint16_t defaultCommand = cmFileOpen;
};

namespace {

constexpr int kButtonLeft = 35, kButtonTop = 3, kButtonWidth = 11, kButtonStep = 3;

// What the name line shows for a list entry: a file's name, or a directory with the
// wildcard, so that taking it lists that directory.
std::string LineTextFor(const FileEntry& entry, std::string_view wildcard) {
    return entry.directory ? entry.shown + std::string(wildcard) : entry.shown;
}

}  // namespace

FileDialog::FileDialog(std::string_view wildcard, std::string_view titleText, std::string_view inputLabel,
                       std::uint16_t dialogOptions, std::uint8_t historyId)
    : Dialog(Rect(0, 0, 49, 19), titleText), parts_(std::make_unique<Parts>()) {
    options |= ofCentered;
    Parts& p = *parts_;
    p.wildcard = std::string(wildcard.substr(0, 255));
    p.historyId = historyId;
    p.directory = CurrentDirectory();

    p.nameLine = insert(std::make_unique<InputLine>(Rect(3, 3, 31, 4), 255));
    p.nameLine->setText(p.wildcard);
    insert(std::make_unique<Label>(Rect(2, 2, 3 + CStrLen(inputLabel), 3), inputLabel, p.nameLine));
    insert(std::make_unique<HistoryIcon>(Rect(31, 3, 34, 4), p.nameLine, historyId));
    auto* bar = insert(std::make_unique<ScrollBar>(Rect(3, 14, 34, 15)));
    p.list = insert(std::make_unique<FileList>(Rect(3, 6, 34, 14), bar));
    insert(std::make_unique<Label>(Rect(2, 5, 8, 6), "~F~iles", p.list));

    struct ButtonSpec {
        std::uint16_t option;
        const char* caption;
        std::uint16_t command;
    };
    const ButtonSpec specs[] = {
        {fdOKButton, "~O~K", cmFileOpen},
        {fdOpenButton, "~O~pen", cmFileOpen},
        {fdReplaceButton, "~R~eplace", cmFileReplace},
        {fdClearButton, "~C~lear", cmFileClear},
    };
    int y = kButtonTop;
    bool first = true;
    auto button = [&](const char* caption, std::uint16_t command, std::uint8_t buttonFlags) {
        insert(std::make_unique<Button>(Rect(kButtonLeft, y, kButtonLeft + kButtonWidth, y + 2), caption, command, buttonFlags));
        y += kButtonStep;
    };
    for (const ButtonSpec& spec : specs) {
        if (!(dialogOptions & spec.option)) continue;
        // The first of them is the default button: Enter and a double click take it.
        if (first) p.defaultCommand = spec.command;
        button(spec.caption, spec.command, first ? bfDefault : bfNormal);
        first = false;
    }
    button("Cancel", cmCancel, bfNormal);
    if (dialogOptions & fdHelpButton) button("Help", cmHelp, bfNormal);

    p.info = insert(std::make_unique<FileInfoPane>(Rect(1, 16, 48, 18)));
    // The last inserted view is current; one step on wraps to the name line, which so keeps
    // its text while the list is filled.
    selectNext(true);
    if (!(dialogOptions & fdNoLoadDir)) relist(p.directory, p.wildcard);
}

FileDialog::~FileDialog() = default;

bool FileDialog::relist(const std::string& directory, std::string_view wildcard) {
    Parts& p = *parts_;
    const std::string previousDirectory = p.directory;
    const std::string previousWildcard = p.wildcard;
    // The list reports its new focus at once, and the pane shows it against the new pattern.
    p.directory = directory;
    p.wildcard = std::string(wildcard);
    if (!p.list->readDirectory(directory, wildcard)) {
        p.directory = previousDirectory;
        p.wildcard = previousWildcard;
        return false;
    }
    return true;
}

void FileDialog::handleEvent(Event& event) {
    Parts& p = *parts_;
    if (event.what == evBroadcast && event.command() == cmFileFocused) {
        const auto* entry = static_cast<const FileEntry*>(event.info);
        // The line follows the list only while the user is not typing in it.
        if (entry != nullptr && !p.nameLine->getState(sfSelected))
            p.nameLine->setText(LineTextFor(*entry, p.wildcard));
        p.info->show(ShownPattern(p.directory, p.wildcard), entry);
        return;
    }
    if (event.what == evBroadcast && event.command() == cmFileDoubleClicked) {
        // As the default button: the line already holds the entry.
        putEvent(Event::Command(p.defaultCommand, this));
        clearEvent(event);
        return;
    }
    Dialog::handleEvent(event);
    if (event.what == evCommand) {
        switch (event.command()) {
            case cmFileOpen:
            case cmFileReplace:
            case cmFileClear:
                if (valid(event.command())) endModal(event.command());
                clearEvent(event);
                break;
            default:
                break;
        }
    }
}

bool FileDialog::valid(std::uint16_t command) {
    if (command == cmValid || command == cmCancel || command == cmFileClear) return true;
    Parts& p = *parts_;
    if (command != cmFileOpen && command != cmFileReplace && command != cmOK) return Dialog::valid(command);
    if (!p.chosen.empty()) return true;  // already named and checked

    const std::string& typed = p.nameLine->text();
    // A name code page 866 cannot show is not a name the dialog can give back.
    const FileEntry* focused = p.list->focusedEntry();
    if (focused != nullptr && !focused->exact && typed == LineTextFor(*focused, p.wildcard)) {
        MessageBox(focused->directory ? "Invalid drive or directory." : "Invalid file name.", mfError | mfOKButton);
        return false;
    }

    const NameChoice choice = ResolveName(typed, p.directory, p.wildcard);
    switch (choice.kind) {
        case NameChoice::Listing:
            if (!relist(choice.directory, choice.wildcard)) {
                MessageBox("Invalid drive or directory.", mfError | mfOKButton);
                return false;
            }
            // Typing goes on from the new wildcard; a list with the focus keeps it.
            if (p.nameLine->getState(sfSelected)) p.nameLine->setText(p.wildcard);
            return false;
        case NameChoice::InvalidDirectory:
            MessageBox("Invalid drive or directory.", mfError | mfOKButton);
            return false;
        case NameChoice::InvalidName:
            MessageBox("Invalid file name.", mfError | mfOKButton);
            return false;
        case NameChoice::File:
            p.chosen = choice.path;
            HistoryAdd(p.historyId, p.chosen);
            return true;
    }
    return false;
}

void FileDialog::getData(void* record) {
    auto* out = static_cast<unsigned char*>(record);
    std::memset(out, 0, dataSize());
    const std::string& text = parts_->chosen.empty() ? parts_->nameLine->text() : parts_->chosen;
    const std::size_t len = std::min<std::size_t>(text.size(), 255);
    out[0] = static_cast<unsigned char>(len);
    std::memcpy(out + 1, text.data(), len);
}

void FileDialog::setData(const void* record) {
    Parts& p = *parts_;
    const auto* in = static_cast<const unsigned char*>(record);
    const std::string text(reinterpret_cast<const char*>(in + 1), in[0]);
    p.chosen.clear();
    p.nameLine->setText(text);
    // A wildcard lists the process's current directory through it.
    if (HasWildcard(text)) relist(CurrentDirectory(), text);
    p.nameLine->setText(text);
    p.nameLine->select();
}

}  // namespace twin
