#pragma once
// The file dialog's list and its information pane. The list shows a directory's entries in
// two columns and tells its owner, by broadcast, which entry has the focus (cmFileFocused)
// and which one was double-clicked (cmFileDoubleClicked); the info is the FileEntry, or null
// for an empty list. Characters typed while it has the focus search it: the focus goes to the
// first entry that begins with what was typed (regardless of case), Backspace takes a
// character back, and no typed letter reaches a button's hot letter. The pane shows the listed
// pattern and the focused entry.
#include <optional>
#include <string>
#include <vector>

#include "file_names.h"
#include "list_viewer.h"

namespace twin {

class FileList : public ListViewer {
public:
    FileList(const Rect& bounds, ScrollBar* hScrollBar);
    // Gaining the focus reports the focused entry again, so the name line and the pane show
    // what Enter would take.
    void setState(std::uint16_t flag, bool enable) override;
    void handleEvent(Event& event) override;
    // Lists the directory through the wildcard; false (and the list unchanged) when the
    // directory cannot be read.
    bool readDirectory(const std::string& directory, std::string_view wildcard);
    const std::vector<FileEntry>& entries() const { return entries_; }
    const FileEntry* focusedEntry() const;

protected:
    std::string_view itemText(int item, char (&buffer)[256]) const override;
    void focusChanged(int item) override;
    void selectItem(int item) override;

private:
    // The first entry whose shown name begins with `prefix`, or -1.
    int firstWithPrefix(std::string_view prefix) const;

    std::vector<FileEntry> entries_;
    std::string search_;  // what was typed since the focus last moved otherwise
};

class FileInfoPane : public View {
public:
    explicit FileInfoPane(const Rect& bounds);
    void draw() override;
    void show(std::string pattern, const FileEntry* entry);

private:
    std::string pattern_;
    std::optional<FileEntry> entry_;
};

}  // namespace twin
