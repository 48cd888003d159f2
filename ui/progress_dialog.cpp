/*
 * Builds the progress window and keeps its lines in step with the global ProgressInfo. The
 * constructor lays out the lines and binds them through RefreshProgress, which each abort poll
 * then calls again. A refresh compares the current texts with copies kept in the window, and when
 * nothing changed it leaves early unless a frame has passed. The lines hold addresses of
 * ProgressInfo entries rather than values, so those entries must outlive the window.
 */
#include "progress_dialog.h"

#include <cstring>
#include <memory>

#include "engine/progress_info.h"
#include "twin/application.h"
#include "twin/button.h"
#include "ui/program_texts.h"

namespace korvel {
namespace {

// The text an entry of ProgressInfo refers to, as a length-prefixed text. An entry that is
// not bound yet reads as the empty text.
const unsigned char* EntryText(const void* entry) {
    static const PText empty{};
    // `entry` is the address of the pointer in ProgressInfo, not the pointer itself, so a text
    // that is rebound later is picked up at the next formatting.
    const PText* text = *static_cast<PText* const*>(entry);
    if (text == nullptr) text = &empty;
    return reinterpret_cast<const unsigned char*>(text);
}

// Both overloads keep the address of their argument, so pass the ProgressInfo member itself; a
// local copy would leave the line pointing at a dead variable.
twin::TextArg ArgOf(PText* const& entry) { return twin::TextArg::Text(&EntryText, &entry); }
twin::TextArg ArgOf(const std::int32_t& entry) { return twin::TextArg::Number(&entry); }

void Bind(twin::ParamText* line, const twin::TextArg& arg) {
    if (line != nullptr) line->setParams(&arg, 1);
}

const PText& TextOf(const PText* entry) {
    static const PText empty{};
    return entry != nullptr ? *entry : empty;
}

bool SameText(const PText& a, const PText& b) {
    // Only the first Length characters count, so leftovers from a longer earlier text do not look
    // like a change.
    return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, a.Length) == 0;
}

}  // namespace

TProgressDialog::TProgressDialog() : twin::Dialog(twin::Rect(0, 0, 40, 15), Texts().ProgressTitle) {
    // Without an application the frame stays zero, which RefreshProgress takes as "redraw at every
    // poll".
    if (twin::Application* app = twin::Application::instance())
        frame_ = std::chrono::milliseconds(app->backend().flushIntervalMs());
    options |= twin::ofCentered;
    flags = twin::wfMove;
    palette = twin::wpBlueWindow;

    const ProgramTexts& t = Texts();
    // Each line is one row high and 37 columns wide (2 to 38); the 15-character label leaves 22
    // columns for the value.
    auto line = [this](int row, const std::string& format) {
        return insert(std::make_unique<twin::ParamText>(twin::Rect(2, row, 39, row + 1), format, 1));
    };
    WritingLine = line(2, t.WritingFormat);
    ReadingLine = line(3, t.ReadingFormat);
    SampleCountLine = line(5, t.SampleCountFormat);
    SamplePosLine = line(6, t.SamplePosFormat);
    OperationLine = line(8, t.OperationFormat);
    InfoLine = line(9, t.InfoFormat);
    ChecksumLine = line(10, t.ChecksumFormat);

    // Bound before the window is first drawn, which happens when the run inserts it.
    RefreshProgress(*this);

    insert(std::make_unique<twin::Button>(twin::Rect(14, 12, 25, 14), t.StopButton, twin::cmCancel,
                                          twin::bfDefault));
    // The lines cannot take the focus, so the button gets it.
    selectNext(true);
}

bool RefreshProgress(TProgressDialog& window) {
    const PText* texts[5] = {ProgressInfo.WritingName, ProgressInfo.ReadingName, ProgressInfo.OperationText,
                             ProgressInfo.InfoText, ProgressInfo.ChecksumText};
    bool textChanged = false;
    for (int i = 0; i < 5; ++i) {
        // An unbound entry compares as empty, so going from null to an empty text is no change.
        if (SameText(TextOf(texts[i]), window.shownTexts_[i])) continue;
        window.shownTexts_[i] = TextOf(texts[i]);
        textChanged = true;
    }
    constexpr int kPollsPerClockLook = 64;
    const bool framed = window.frame_.count() > 0;
    if (!textChanged && framed) {
        // The countdown starts at 0, so the first unchanged poll looks at the clock at once; after
        // that 63 polls return here and the 64th looks again.
        if (--window.pollsUntilClock_ > 0) return false;
        window.pollsUntilClock_ = kPollsPerClockLook;
        if (std::chrono::steady_clock::now() - window.shownAt_ < window.frame_) return false;
    }
    // Stamped for redraws caused by a text change too, so the next timed redraw comes a full frame
    // later.
    if (framed) window.shownAt_ = std::chrono::steady_clock::now();

    Bind(window.WritingLine, ArgOf(ProgressInfo.WritingName));
    Bind(window.ReadingLine, ArgOf(ProgressInfo.ReadingName));
    Bind(window.SampleCountLine, ArgOf(ProgressInfo.SampleCount));
    Bind(window.SamplePosLine, ArgOf(ProgressInfo.SamplePos));
    Bind(window.OperationLine, ArgOf(ProgressInfo.OperationText));
    Bind(window.InfoLine, ArgOf(ProgressInfo.InfoText));
    Bind(window.ChecksumLine, ArgOf(ProgressInfo.ChecksumText));
    return textChanged;
}

}  // namespace korvel
