#pragma once
// The standard file dialog: a name line with a history list, a list of the directory's
// matching files followed by its subdirectories and "..", an information pane and buttons.
// Executed with a 256-byte string (length byte and 255 characters, code page 866) as its data
// record: loading puts the text (the wildcard) into the name line and lists the process's
// current directory; naming a directory or wildcard re-lists and stays open; naming a file
// ends the dialog with its full path in the record (a name without an extension gets the
// wildcard's). Cancel, Esc and the close icon give cancel (11).
//
// On a Linux file system: wildcards match regardless of case; the returned path keeps its
// case and may be 255 characters long; names code page 866 cannot show appear with a
// replacement character and cannot be chosen.
#include <cstdint>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "dialog.h"

namespace twin {

enum : std::uint16_t {
    fdOKButton = 0x0001,
    fdOpenButton = 0x0002,
    fdReplaceButton = 0x0004,
    fdClearButton = 0x0008,
    fdHelpButton = 0x0010,
    fdNoLoadDir = 0x0100,
};

class FileDialog : public Dialog {
public:
    // Texts are code page 866.
    FileDialog(std::string_view wildcard, std::string_view title, std::string_view inputLabel,
               std::uint16_t options, std::uint8_t historyId);
    ~FileDialog() override;
    void handleEvent(Event& event) override;
    bool valid(std::uint16_t command) override;
    std::size_t dataSize() const override { return 256; }
    void getData(void* record) override;
    void setData(const void* record) override;

    struct Parts;  // the dialog's views, for tests

private:
    // Lists a directory through a wildcard and makes them the dialog's; false (and nothing
    // changed) when the directory cannot be read.
    bool relist(const std::string& directory, std::string_view wildcard);
    std::unique_ptr<Parts> parts_;
};

// History lists shared by all input lines of the same number, as earlier entries.
void HistoryAdd(std::uint8_t id, std::string_view entry);
const std::vector<std::string>& HistoryEntries(std::uint8_t id);
void HistoryClear();

}  // namespace twin
