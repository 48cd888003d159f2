/*
 * Plays a scripted queue of input events to the application and keeps a copy of the last flushed
 * screen for a test to read back. The push methods append to script_ and readInput takes from its
 * front, while the text queries look only at shown_, so anything drawn since the last flush is not
 * in their answers.
 */
#include "headless_backend.h"

#include <cstdio>
#include <cstdlib>

#include "common/cp866.h"
#include "input_decoder.h"

namespace twin::terminal {

HeadlessBackend::HeadlessBackend(int width, int height, int flushIntervalMs)
    : size_{width, height}, flushIntervalMs_(flushIntervalMs), shown_(width, height) {}

void HeadlessBackend::flush(ScreenBuffer& screen) {
    // Copies the dimensions too, so after a resize the text queries keep the old size until the
    // next flush.
    shown_ = screen;
    screen.dirty = false;
    ++flushes_;
}

void HeadlessBackend::readInput(std::deque<Event>& out, int timeoutMs) {
    if (script_.empty() && onStarved) onStarved(*this);
    // Checked again because onStarved may just have pushed events.
    if (script_.empty()) {
        // A request to end wakes a real terminal's wait as well.
        if (timeoutMs != 0 && termination_ == 0) {
            // A loop waits for input that the test never gives: it would hang forever.
            std::fprintf(stderr,
                         "HeadlessBackend: a loop waits for input, but the script is empty and "
                         "onStarved added nothing; the screen was:\n%s\n",
                         screenText().c_str());
            std::abort();
        }
        return;
    }
    Event e = script_.front();
    script_.pop_front();
    // The size travels in mouse.where, so a cmScreenResized given to pushEvent must carry it there
    // too; it is then cleared from the event handed out.
    if (e.what == evBroadcast && e.code == cmScreenResized) {
        size_ = e.mouse.where;
        e.mouse = {};
    }
    out.push_back(e);
}

void HeadlessBackend::pushKey(std::uint16_t keyCode) { script_.push_back(Event::Key(keyCode)); }

void HeadlessBackend::pushText(std::string_view utf8) {
    std::deque<Event> keys;
    // With final set the decoder consumes everything, so a trailing Esc becomes a key and the
    // returned count can be ignored.
    DecodeInput(utf8, true, keys);
    for (const Event& e : keys) script_.push_back(e);
}

void HeadlessBackend::pushEvent(const Event& event) { script_.push_back(event); }

void HeadlessBackend::pushClick(Point where) {
    script_.push_back(Event::Mouse(evMouseDown, where, mbLeftButton));
    script_.push_back(Event::Mouse(evMouseUp, where, 0));
}

void HeadlessBackend::pushResize(int width, int height) {
    // The new size travels with the event and takes effect when the event is read.
    Event e = Event::Broadcast(cmScreenResized);
    e.mouse.where = {width, height};
    script_.push_back(e);
}

std::string HeadlessBackend::rowText(int y) const {
    if (y < 0 || y >= shown_.height()) return {};
    std::string row;
    row.reserve(static_cast<std::size_t>(shown_.width()));
    for (int x = 0; x < shown_.width(); ++x) row += shown_.at(x, y).ch;
    return cp866::ToUtf8(row);
}

std::string HeadlessBackend::screenText() const {
    std::string all;
    for (int y = 0; y < shown_.height(); ++y) {
        if (y) all += '\n';
        all += rowText(y);
    }
    return all;
}

bool HeadlessBackend::screenContains(std::string_view utf8) const {
    // Matches within single rows, so text wrapped onto the next row is not found.
    for (int y = 0; y < shown_.height(); ++y)
        if (rowText(y).find(utf8) != std::string::npos) return true;
    return false;
}

}  // namespace twin::terminal
