/*
 * Lets the user refill an input line from its history list. The icon reacts to a click or to Down,
 * focuses the line and calls open(), which runs a framed window over the line as a modal dialog.
 * The list inside ends that dialog with cmOK or cmCancel, and the picked text travels back through
 * the window's 256-byte record into the line. The window works on its own copy of the entries, so
 * the shared history is only read here.
 */
#include "history_view.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "dialog.h"
#include "file_dialog.h"
#include "list_viewer.h"

namespace twin {
namespace {

constexpr int kListRows = 7;

class HistoryList : public ListViewer {
public:
    HistoryList(const Rect& bounds, ScrollBar* bar, std::vector<std::string> entries)
        : ListViewer(bounds, 1, nullptr, bar), entries_(std::move(entries)) {
        setRange(static_cast<int>(entries_.size()));
    }

    void handleEvent(Event& event) override {
        if (event.what == evKeyDown && event.keyCode() == kbEnter) {
            selectItem(focused());
            clearEvent(event);
            return;
        }
        ListViewer::handleEvent(event);
    }

    // An empty list has no entry to index, so it yields an empty text. The result points into
    // entries_ and is good only while the list lives.
    std::string_view picked() const {
        return range() > 0 ? std::string_view(entries_[static_cast<std::size_t>(focused())]) : std::string_view();
    }

protected:
    std::string_view itemText(int item, char (&)[256]) const override {
        return entries_[static_cast<std::size_t>(item)];
    }
    // With nothing to pick, Enter counts as a cancel, and open() leaves the line alone.
    void selectItem(int) override { endModal(range() > 0 ? cmOK : cmCancel); }

private:
    std::vector<std::string> entries_;
};

// The window's record is the picked entry: a length byte and up to 255 characters.
class HistoryWindow : public Dialog {
public:
    HistoryWindow(const Rect& bounds, std::vector<std::string> entries) : Dialog(bounds, "") {
        flags = wfClose;
        palette = wpCyanWindow;
        // The bar is made first because the list takes its pointer. It stands on the right frame
        // column, while the list fills the inside of the frame.
        auto* bar = insert(std::make_unique<ScrollBar>(Rect(size.x - 1, 1, size.x, size.y - 1)));
        list_ = insert(std::make_unique<HistoryList>(Rect(1, 1, size.x - 1, size.y - 1), bar, std::move(entries)));
    }

    void handleEvent(Event& event) override {
        // A press anywhere else closes the list as Esc would.
        if (event.what == evMouseDown && !mouseInView(event.mouse.where)) {
            endModal(cmCancel);
            clearEvent(event);
            return;
        }
        Dialog::handleEvent(event);
    }

    std::size_t dataSize() const override { return 256; }
    void setData(const void*) override {}
    void getData(void* record) override {
        auto* out = static_cast<unsigned char*>(record);
        // Zeroing the record leaves length 0 when nothing is picked, which open() treats as no
        // choice.
        std::memset(out, 0, 256);
        const std::string_view text = list_->picked().substr(0, 255);
        out[0] = static_cast<unsigned char>(text.size());
        std::memcpy(out + 1, text.data(), text.size());
    }

private:
    HistoryList* list_ = nullptr;
};

}  // namespace

HistoryIcon::HistoryIcon(const Rect& bounds, InputLine* link, std::uint8_t historyId)
    : View(bounds), link_(link), historyId_(historyId) {
    // Down reaches the icon after the line has passed it on.
    options |= ofPostProcess;
}

void HistoryIcon::draw() {
    const ColorScheme& scheme = colors();
    DrawBuffer b;
    b.moveChar(0, '\xDE', scheme.historySides, 1);  // ▐
    b.moveChar(1, '\x19', scheme.historyArrow, 1);  // ↓
    b.moveChar(2, '\xDD', scheme.historySides, 1);  // ▌
    writeBuf(0, 0, size.x, b);
}

void HistoryIcon::handleEvent(Event& event) {
    View::handleEvent(event);
    const bool click = event.what == evMouseDown;
    // As a post-process view the icon can see keys meant for other views, so Down counts only
    // while its own line has the focus.
    const bool down = event.what == evKeyDown && event.keyCode() == kbDown && link_ != nullptr &&
                      link_->getState(sfFocused);
    if (!click && !down) return;
    // The click or key is used up here even if the line then refuses the focus and no list opens.
    clearEvent(event);
    if (link_ == nullptr || !link_->focus()) return;
    open();
}

bool HistoryIcon::open() {
    Application* app = Application::instance();
    if (app == nullptr || app->desktop() == nullptr || link_ == nullptr) return false;
    Desktop* desktop = app->desktop();
    // Over the line, one column wider on each side, with room for a few entries.
    const Point at = desktop->makeLocal(link_->makeGlobal({0, 0}));
    Rect r(at.x - 1, at.y - 1, at.x + link_->size.x + 1, at.y + kListRows + 1);
    r.intersect(desktop->getExtent());
    // Three rows are the least that leave one entry between the frame rows.
    if (r.width() < 5 || r.height() < 3) return false;

    unsigned char record[256] = {};
    const std::uint16_t result = app->executeDialog(
        std::make_unique<HistoryWindow>(r, HistoryEntries(historyId_)), record, sizeof record);
    if (result == cmCancel || record[0] == 0) return false;
    link_->setText(std::string_view(reinterpret_cast<const char*>(record + 1), record[0]));
    return true;
}

}  // namespace twin
