/*
 * Lists a directory, lets typed characters move the focus through it, and draws the details of one
 * entry in a separate pane. Reading a directory replaces the entries, drops the search text and
 * sets the new range. Focus changes and selections go to the owner as broadcasts that carry a
 * pointer into the entries. The pane does not know the list: it draws the pattern and entry last
 * given to show.
 */
#include "file_list.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "group.h"
#include "hot_key.h"

namespace twin {

FileList::FileList(const Rect& bounds, ScrollBar* hScrollBar) : ListViewer(bounds, 2, hScrollBar, nullptr) {}

bool FileList::readDirectory(const std::string& directory, std::string_view wildcard) {
    std::vector<FileEntry> entries;
    // Reading into a local vector keeps the old entries, search and range intact on failure.
    if (!ListDirectory(directory, wildcard, entries)) return false;
    entries_ = std::move(entries);
    search_.clear();
    // The new entries must be in place first: a focus report made during this call indexes
    // entries_.
    setRange(static_cast<int>(entries_.size()));
    return true;
}

// Scans in list order, so files are found before directories. An empty prefix matches entry 0.
int FileList::firstWithPrefix(std::string_view prefix) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string_view name = entries_[i].shown;
        if (name.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), name.begin(),
                       [](char a, char b) { return UpperCp866(a) == UpperCp866(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

void FileList::handleEvent(Event& event) {
    if (event.what == evKeyDown && getState(sfFocused) && range() > 0) {
        const std::uint8_t ch = event.charCode();
        if (event.keyCode() == kbBack && !search_.empty()) {
            search_.pop_back();
            // Once the last character is taken back the focus stays put; searching for an empty
            // prefix would throw it to the first entry.
            const int found = search_.empty() ? -1 : firstWithPrefix(search_);
            if (found >= 0) focusItem(found);
            clearEvent(event);
            return;
        }
        // Space and the codes from 0x80 up, where code page 866 has its Cyrillic letters, are
        // searched too. Keys with character 0, such as the arrows, fall through to the base class.
        if (ch >= 0x20 && ch != 0x7F) {
            // A character that begins no entry is not added: the focus stays where it is.
            const std::string wanted = search_ + static_cast<char>(ch);
            const int found = firstWithPrefix(wanted);
            if (found >= 0) {
                focusItem(found);
                search_ = wanted;
            }
            clearEvent(event);
            return;
        }
    }
    // Broadcasts and other events leave the search text alone.
    if (event.what & (evKeyDown | evMouseDown)) search_.clear();
    ListViewer::handleEvent(event);
}

void FileList::setState(std::uint16_t flag, bool enable) {
    ListViewer::setState(flag, enable);
    if (flag & sfFocused) search_.clear();
    if ((flag & sfFocused) && enable && range() > 0) focusChanged(focused());
}

const FileEntry* FileList::focusedEntry() const {
    if (range() == 0) return nullptr;
    // The pointer is good only until the next successful readDirectory replaces the vector.
    return &entries_[static_cast<std::size_t>(focused())];
}

std::string_view FileList::itemText(int item, char (&)[256]) const {
    return entries_[static_cast<std::size_t>(item)].shown;
}

void FileList::focusChanged(int item) {
    if (owner() == nullptr) return;
    // A negative item is reported as null, which the receiver must expect.
    const FileEntry* entry = item >= 0 ? &entries_[static_cast<std::size_t>(item)] : nullptr;
    Event e = Event::Broadcast(cmFileFocused, const_cast<FileEntry*>(entry));
    owner()->handleEvent(e);
}

void FileList::selectItem(int item) {
    if (owner() == nullptr || item < 0 || item >= range()) return;
    Event e = Event::Broadcast(cmFileDoubleClicked, &entries_[static_cast<std::size_t>(item)]);
    owner()->handleEvent(e);
}

FileInfoPane::FileInfoPane(const Rect& bounds) : View(bounds) { eventMask |= evBroadcast; }

void FileInfoPane::show(std::string pattern, const FileEntry* entry) {
    pattern_ = std::move(pattern);
    // A copy is kept because the list's entry may be gone by the next draw.
    if (entry != nullptr) entry_ = *entry;
    else entry_.reset();
    drawView();
}

void FileInfoPane::draw() {
    const std::uint8_t attr = colors().infoPane;
    const int room = std::max(size.x - 2, 0);
    DrawBuffer b;

    // Row 0: the listed directory and wildcard; a path too long keeps its end.
    b.moveChar(0, ' ', attr, size.x);
    std::string_view pattern = pattern_;
    // With a room of 45, a pattern of 60 characters loses its first 15.
    if (static_cast<int>(pattern.size()) > room) pattern.remove_prefix(pattern.size() - static_cast<std::size_t>(room));
    b.moveStr(1, pattern, attr);
    writeBuf(0, 0, size.x, b);

    // Row 1: name, then size (or "Directory"), date and time flush right.
    b.moveChar(0, ' ', attr, size.x);
    if (entry_) {
        char right[64];
        const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm tm{};
        const std::time_t t = entry_->modified;
        localtime_r(&t, &tm);
        char sizeText[24];
        if (entry_->directory) std::snprintf(sizeText, sizeof sizeText, "%s", "Directory");
        else std::snprintf(sizeText, sizeof sizeText, "%llu", static_cast<unsigned long long>(entry_->size));
        const int n = std::snprintf(right, sizeof right, "%10s  %s %2d, %04d  %2d:%02d", sizeText,
                                    months[std::clamp(tm.tm_mon, 0, 11)], tm.tm_mday, tm.tm_year + 1900,
                                    tm.tm_hour, tm.tm_min);
        // snprintf returns the length it wanted, or a negative value on error, so it is bounded by
        // what the buffer holds.
        const int rightLen = std::clamp(n, 0, static_cast<int>(sizeof right) - 1);
        const int rightAt = std::max(size.x - 1 - rightLen, 1);
        // In a pane 47 wide, a 31-character right part starts at column 15; the name gets 13
        // cells, columns 1 to 13, and column 14 stays blank.
        const int nameRoom = std::max(rightAt - 2, 0);
        b.moveStr(1, std::string_view(entry_->shown).substr(0, static_cast<std::size_t>(nameRoom)), attr);
        b.moveStr(rightAt, std::string_view(right, static_cast<std::size_t>(rightLen)), attr);
    }
    if (size.y > 1) writeBuf(0, 1, size.x, b);
    for (int y = 2; y < size.y; ++y) writeChar(0, y, ' ', attr, size.x);
}

}  // namespace twin
