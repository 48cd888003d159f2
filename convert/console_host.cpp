#include "convert/console_host.h"

#include <cinttypes>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/cp866.h"
#include "console/progress_bar.h"
#include "console/terminal_text.h"
#include "engine/progress_info.h"
#include "engine/read_tape.h"
#include "engine/sample_stream.h"

namespace korvel::convert {
namespace {

constexpr std::uint16_t kAccept = 10;
// The terminal is redrawn at most this often; the clock is read only every kPollsPerClock
// polls, since the calibration polls once per period.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr std::uint32_t kPollsPerClock = 64;

// What the WAV header at the start of the regular file `path` declares when that is not
// 8-bit mono PCM ("16 бит, каналов: 2"); empty for 8-bit mono, for what is no WAV header, and
// for what is no regular file (a FIFO is never opened to look, nor a device read).
std::string OtherWavFormat(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    unsigned char head[4096];
    struct stat st {};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got < 12) return {};
    const auto size = static_cast<std::size_t>(got);
    const std::string_view riff(reinterpret_cast<const char*>(head), 4);
    if ((riff != "RIFF" && riff != "RIFX" && riff != "RF64") ||
        std::string_view(reinterpret_cast<const char*>(head) + 8, 4) != "WAVE")
        return {};
    const bool big = riff == "RIFX";
    const auto word = [&](std::size_t at) -> std::uint32_t {
        return big ? std::uint32_t(head[at]) << 8 | head[at + 1]
                   : std::uint32_t(head[at + 1]) << 8 | head[at];
    };
    const auto dword = [&](std::size_t at) -> std::uint32_t {
        return big ? word(at) << 16 | word(at + 2) : word(at + 2) << 16 | word(at);
    };
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::uint32_t length = dword(at + 4);
        if (std::string_view(reinterpret_cast<const char*>(head) + at, 4) == "fmt ") {
            if (at + 8 + 16 > size) return {};
            const std::uint32_t tag = word(at + 8), channels = word(at + 10), bits = word(at + 22);
            const bool pcm = tag == 1 || tag == 0xFFFE;
            if (pcm && channels == 1 && bits == 8) return {};
            std::string what = pcm ? std::to_string(bits) + " бит" : "не PCM";
            return what + ", каналов: " + std::to_string(channels);
        }
        if (length > size) return {};
        at += 8 + length + (length & 1);
    }
    return {};
}

}  // namespace

ConsoleHost::ConsoleHost(const Arguments& args, const Console& console,
                         const volatile std::sig_atomic_t& stop_signal)
    : args_(args), console_(console), stop_signal_(stop_signal) {}

std::uint16_t ConsoleHost::RunSettingsDialog(SettingsRecord& settings) {
    settings.SourceName.assign(cp866::FromUtf8(args_.Source));
    settings.TargetName.assign(cp866::FromUtf8(args_.Target));
    settings.InverseSignal = args_.Inverse ? 1 : 0;
    return kAccept;
}

void ConsoleHost::NoteWavFormat() {
    if (format_noted_) return;
    format_noted_ = true;
    const std::string format = OtherWavFormat(args_.Source);
    if (format.empty()) return;
    std::fprintf(console_.Err,
                 "korvel-convert: %s: запись не 8-битная моно (%s), а читается как 8-битная "
                 "моно; запись любого формата читает korvel-extract\n",
                 console::EscapeUtf8(args_.Source).c_str(), format.c_str());
    std::fflush(console_.Err);
}

void ConsoleHost::ShowErrorMessage(std::uint8_t number, const PText& text) {
    ClearProgress();
    // A recording too short for a block may be short for being 16-bit or stereo.
    if (number == 3) NoteWavFormat();
    // Messages 1 and 3 concern the recording, 2 and 4 the tape image.
    const std::string& name = (number == 1 || number == 3) ? args_.Source : args_.Target;
    std::fprintf(console_.Err, "korvel-convert: %s: %s\n", cp866::ToUtf8(text.view()).c_str(),
                 console::EscapeUtf8(name).c_str());
    std::fflush(console_.Err);
}

// The run has just set up the sample stream: a recording too long for the sample count is
// told of now, before the long read, not after it.
bool ConsoleHost::OpenProgressWindow() {
    window_opened_ = true;
    polls_ = 0;
    NoteWavFormat();
    if (const std::int64_t skipped = SampleStream.SamplesOutOfReach; skipped > 0) {
        const std::int32_t count = ProgressInfo.SampleCount;
        std::fprintf(console_.Err,
                     "korvel-convert: предупреждение: в записи больше %" PRId32 " сэмплов; читаются "
                     "только первые %" PRId32 ", остальные %" PRId64 " пропускаются\n",
                     count, count, skipped);
        std::fflush(console_.Err);
    }
    return true;
}

bool ConsoleHost::PollAbort() {
    // A console has no button to press: the run's final wait ends at once.
    if (RunAwaitingClose()) return true;
    if (const int signal = stop_signal_; signal != 0) {
        stopped_by_ = signal;
        return true;
    }
    if (console_.ErrIsTerminal && polls_++ % kPollsPerClock == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (drawn_length_ == 0 || now - last_draw_ >= kRedrawInterval) {
            last_draw_ = now;
            DrawProgress();
        }
    }
    return false;
}

void ConsoleHost::CloseProgressWindow() { ClearProgress(); }

void ConsoleHost::DrawProgress() {
    const PText* operation = ProgressInfo.OperationText;
    const std::string line =
        console::ProgressLine(ProgressInfo.SamplePos, ProgressInfo.SampleCount,
                     operation ? console::EscapeCp866(operation->view()) : std::string(), console_.Width);
    const std::size_t length = console::Utf8Length(line);
    std::string out = "\r" + line;
    if (drawn_length_ > length) out.append(drawn_length_ - length, ' ');
    std::fputs(out.c_str(), console_.Err);
    std::fflush(console_.Err);
    drawn_length_ = length > 0 ? length : 1;
}

void ConsoleHost::ClearProgress() {
    if (drawn_length_ == 0) return;
    std::string out = "\r";
    out.append(drawn_length_, ' ');
    out += '\r';
    std::fputs(out.c_str(), console_.Err);
    std::fflush(console_.Err);
    drawn_length_ = 0;
}

}  // namespace korvel::convert
