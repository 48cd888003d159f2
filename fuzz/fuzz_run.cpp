/*
 * Plays one complete tape reading over a fuzz input, with a scripted user and files in memory, and
 * checks what it leaves behind. RunOnInput takes flags and the cancel moment from the first three
 * bytes and the recording from the rest, calls ReadTape, and passes result, host and files to
 * Check. Only when Check finds nothing does the recording go through DecoderDisagreement, which
 * starts the global sample stream again; Check therefore has to read ProgressInfo first.
 */
#include "fuzz/fuzz_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/progress_info.h"
#include "engine/pulse_decoder.h"
#include "engine/run_texts.h"
#include "fuzz/decoder_yardstick.h"
#include "fuzz/memory_files.h"

namespace korvel::fuzz {
namespace {

constexpr std::size_t kHeader = 44;
constexpr std::size_t kBlock = 32768;
constexpr std::size_t kMaxSamples = std::size_t{8} << 20;

// Answers the run as a user would who presses cancel once, at a chosen poll; it accepts the
// settings and ends the final wait, and records how the run used it.
class ScriptedHost final : public RunHost {
public:
    ScriptedHost(bool inverse, std::uint16_t cancel_at) : inverse_(inverse), cancel_at_(cancel_at) {}

    std::uint16_t RunSettingsDialog(SettingsRecord& settings) override {
        settings.InverseSignal = inverse_ ? 1 : 0;
        return 10;
    }
    void ShowErrorMessage(std::uint8_t number, const PText&) override {
        // At most one message per run, numbered 1 to 4. That leaves 0 free to mean that none was
        // shown, which Check compares with the message in the result.
        if (shown_ != 0 || number < 1 || number > 4) Break("a second or unknown message");
        shown_ = number;
    }
    bool OpenProgressWindow() override {
        // opened_ stays set after the window closes, so a second opening is caught even then, and
        // Check can tell whether the run got this far.
        if (window_open_ || opened_) Break("the progress window opened twice");
        window_open_ = opened_ = true;
        return true;
    }
    bool PollAbort() override {
        if (!window_open_) Break("a poll without the progress window");
        ++polls_;
        // Polls count from 1 and the test is for equality, so the cancel comes once, and a
        // cancel_at of 0 means no cancel. It may also fall into the final wait.
        if (polls_ == cancel_at_) return true;
        // The final wait is recognised by the text on display. Its first poll answers false and
        // its second true, so the waiting loop goes round before it ends.
        if (ProgressInfo.OperationText->view() == RunTexts().Done.view())
            return ++final_polls_ >= 2;  // the final wait polls on until cancel
        return false;
    }
    void CloseProgressWindow() override {
        if (!window_open_) Break("the progress window closed while not open");
        window_open_ = false;
    }

    void Break(const char* what) {
        // Only the first violation is kept, as later ones may merely follow from it.
        if (violation_.empty()) violation_ = what;
    }
    const std::string& violation() const { return violation_; }
    std::uint8_t shown() const { return shown_; }
    bool window_open() const { return window_open_; }
    bool opened() const { return opened_; }

private:
    bool inverse_;
    std::uint16_t cancel_at_;
    std::uint32_t polls_ = 0, final_polls_ = 0;
    std::uint8_t shown_ = 0;
    bool window_open_ = false, opened_ = false;
    std::string violation_;
};

std::string SumText(const std::vector<std::uint8_t>& lvt) {
    std::uint32_t sum = 0;
    // Data starts at 22, after signature, type, name and three addresses. A sum of 10000h or more
    // gets at least two more digits in front: 1234h prints as "1234", 12345h as "012345".
    for (std::size_t i = 22; i < lvt.size(); ++i) sum += lvt[i];
    char text[16];
    if (sum >= 0x10000)
        std::snprintf(text, sizeof text, "%02X%04X", static_cast<unsigned>(sum >> 16), static_cast<unsigned>(sum & 0xFFFF));
    else
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
    return text;
}

// Reads two bytes without a bounds check; Check calls it only after making sure that the file has
// at least 22.
unsigned Word(const std::vector<std::uint8_t>& lvt, std::size_t at) {
    return lvt[at] | (unsigned{lvt[at + 1]} << 8);
}

std::string Check(const RunResult& result, const ScriptedHost& host, const MemoryFiles& files) {
    if (!host.violation().empty()) return host.violation();
    if (RunActive()) return "the run is still marked active";
    if (host.window_open()) return "the progress window was left open";
    if (!files.HandlesBalanced()) return "a file was left open, closed twice or used closed";
    if (result.Message != host.shown()) return "the result names another message than was shown";
    // Works both ways: a failed run must carry a message, and a run that ended otherwise must not.
    if ((result.End == RunEnd::Failed) != (result.Message != 0)) return "a failure without a message";
    // A write that failed never ends in success, and a refill that failed never passes for
    // the normal end of the recording.
    if (files.WriteFailed() && result.End != RunEnd::Failed) return "a failed write was not reported";
    if (files.ReadFailed() && result.End == RunEnd::SamplesRanOut) return "a failed read passed for the end of the samples";

    const std::vector<std::uint8_t>& lvt = files.Target();
    static constexpr char kSignature[] = "LVOV/2.0/";
    if (files.TargetCreated() && lvt.size() < 9 && result.Message != 4)
        return "the LVT file lacks its signature, and no write failure was reported";
    if (lvt.size() >= 9 && !std::equal(kSignature, kSignature + 9, lvt.begin()))
        return "the LVT file does not begin with its signature";
    // The file may stop right after the signature, at 9 bytes, or hold the whole 22-byte header
    // block, but nothing in between.
    if (lvt.size() > 9 && lvt.size() < 22) return "the LVT file ends inside its header block";
    // A run that never opened the progress window ends its checks here, before the rules on
    // ProgressInfo and on the copied data.
    if (!host.opened()) return {};

    if (ProgressInfo.SamplePos < 0 || ProgressInfo.SamplePos > ProgressInfo.SampleCount)
        return "SamplePos left the range 0 to SampleCount";
    const bool copied = result.End == RunEnd::Complete || result.End == RunEnd::SamplesRanOut ||
                        result.End == RunEnd::CopyStopped;
    if (!copied) {
        if (result.End == RunEnd::Cancelled && lvt.size() != 9)
            return "a run cancelled before the copy wrote more than the signature";
        return {};
    }
    if (lvt.size() < 22) return "a run that copied has no header block";
    const unsigned start = Word(lvt, 16), end = Word(lvt, 18);
    const std::size_t data = lvt.size() - 22;
    // Both addresses are inclusive: 8000h to 8003h allow 4 bytes, and a start above the end allows
    // none. A copy that stopped early may hold fewer, a complete one must match exactly.
    const std::size_t expected = start <= end ? end - start + 1 : 0;
    if (data > expected) return "more data bytes than the addresses allow";
    if (result.End == RunEnd::Complete && data != expected) return "a complete file of the wrong length";
    if (ProgressInfo.ChecksumText->view() != SumText(lvt)) return "the checksum is not the sum of the data written";
    return {};
}

}  // namespace

std::vector<std::uint8_t> RecordingOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> wav(kHeader, 0);
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    // An input shorter than three bytes leaves no samples, and the pointer stays within the input.
    const std::size_t skip = std::min<std::size_t>(size, 3);
    const std::uint8_t* samples = data + skip;
    const std::size_t count = size - skip;
    if ((flags & 2) != 0) {
        for (std::size_t i = 0; i < count && wav.size() - kHeader < kMaxSamples; ++i) {
            // The low seven bits hold the run length less one: 82h becomes three bytes of FFh, 02h
            // three of 00h.
            const std::size_t run = (samples[i] & 0x7Fu) + 1u;
            wav.insert(wav.end(), run, (samples[i] & 0x80) != 0 ? 0xFF : 0x00);
        }
    } else {
        const std::size_t n = std::min(count, kMaxSamples);
        wav.resize(kHeader + n);
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0) std::memcpy(wav.data() + kHeader, samples, n);
    }
    // Fills a short recording up to one whole block after the header, 32812 bytes in all, with the
    // middle level 80h.
    if ((flags & 4) != 0 && wav.size() < kHeader + kBlock) wav.resize(kHeader + kBlock, 0x80);
    return wav;
}

FuzzOutcome RunOnInput(const std::uint8_t* data, std::size_t size) {
    BindProgressTexts();
    FuzzOutcome outcome;
    if (!AllocateSampleBuffer()) {
        outcome.Violation = "no sample buffer";
        return outcome;
    }
    // Cleared so that a threshold found after the run comes from this input and not from an
    // earlier one in the same process.
    PulseDecoder.PulseThreshold = 0;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const std::uint16_t cancel_at =
        size > 2 ? static_cast<std::uint16_t>(data[1] | (data[2] << 8)) : 0;

    static constexpr unsigned kFailReadAt[4] = {0, 2, 3, 5};
    static constexpr unsigned kFailWriteAt[4] = {0, 1, 2, 6};
    const std::vector<std::uint8_t> recording = RecordingOf(data, size);
    // Bits 3 and 4 choose the read entry, bits 5 and 6 the write entry: flags of 28h pick entry 1
    // in both tables, 2 for reads and 1 for writes.
    MemoryFiles files(recording, kFailReadAt[(flags >> 3) & 3], kFailWriteAt[(flags >> 5) & 3]);
    ScriptedHost host((flags & 1) != 0, cancel_at);
    outcome.Result = ReadTape(host, files);
    outcome.Violation = Check(outcome.Result, host, files);
    outcome.Target = files.Target();
    // The same recording once more, step by step against the definitions, at the threshold
    // its own pilot tone gave (or the compact tests' 12 when none locked).
    if (outcome.Violation.empty()) {
        const std::uint16_t threshold = PulseDecoder.PulseThreshold != 0 ? PulseDecoder.PulseThreshold : 12;
        outcome.Violation = DecoderDisagreement(recording, (flags & 1) != 0, threshold);
    }
    return outcome;
}

}  // namespace korvel::fuzz
