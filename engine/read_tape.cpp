// One conversion run, from the read command until the progress window closes again: the
// settings, both files, the phases of one tape file, the LVT file and the progress texts.
#include "read_tape.h"

#include "checksum.h"
#include "common/cp866.h"
#include "file_access.h"
#include "lvt_writer.h"
#include "progress_info.h"
#include "pulse_decoder.h"
#include "run_texts.h"
#include "sample_stream.h"
#include "settings.h"

namespace korvel {
namespace {

constexpr std::uint16_t kCancelCommand = 11;

enum : std::uint8_t {
    kSourceNotFound = 1,
    kCreateFailed = 2,
    kReadFailed = 3,
    kWriteFailed = 4,
};

// The run's own state: one instance, alive from the read command to the window's closing.
struct RunState {
    bool Active = false;
    bool AwaitingClose = false;
    RunHost* Host = nullptr;
    FileAccess* Files = nullptr;
    FileAccess::Handle Source = FileAccess::NoFile;
    FileAccess::Handle Target = FileAccess::NoFile;
    bool WindowOpen = false;
};

RunState Run;

void ShowError(std::uint8_t number) { Run.Host->ShowErrorMessage(number, ErrorMessageText(number)); }

// Closes the source, then the target, then the progress window, each only if open.
void EndRun() {
    if (Run.Source != FileAccess::NoFile) Run.Files->Close(Run.Source);
    Run.Source = FileAccess::NoFile;
    if (Run.Target != FileAccess::NoFile) Run.Files->Close(Run.Target);
    Run.Target = FileAccess::NoFile;
    if (Run.WindowOpen) Run.Host->CloseProgressWindow();
    Run.WindowOpen = false;
}

RunResult Fail(std::uint8_t message) {
    ShowError(message);
    EndRun();
    return {RunEnd::Failed, message};
}

RunResult EndCancelled() {
    EndRun();
    return {RunEnd::Cancelled, 0};
}

// The file-system form of a name held in code page 866.
std::string PathOf(const PText& name) { return cp866::ToUtf8(name.view()); }

// A refill that failed has ended the stream early; the run says so at its next check.
bool StreamFailed() { return SampleStream.ReadFailed; }

void SetText(PText* entry, const PText& text) { *entry = text; }

// The tape name: name header bytes 10 to 15, up to the first zero byte.
PText TapeNameText(const std::uint8_t (&name_header)[16]) {
    std::size_t length = 0;
    while (length < 6 && name_header[10 + length] != 0) ++length;
    PText text;
    text.assign({reinterpret_cast<const char*>(name_header + 10), length});
    return text;
}

// Marks the run active for as long as it lasts, on every way out.
struct ActiveRun {
    ActiveRun(RunHost& host, FileAccess& files) {
        Run = RunState{};
        Run.Active = true;
        Run.Host = &host;
        Run.Files = &files;
    }
    ~ActiveRun() {
        Run.Active = false;
        Run.AwaitingClose = false;
    }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
};

RunResult Convert(RunHost& host, FileAccess& files) {
    const RunTextSet& texts = RunTexts();

    SettingsData.SourceName = texts.SourceDefault;
    SettingsData.TargetName = texts.TargetDefault;
    SettingsData.InverseSignal = 0;
    if (host.RunSettingsDialog(SettingsData) == kCancelCommand) return {RunEnd::SettingsCancelled, 0};

    Run.Source = files.OpenExisting(PathOf(SettingsData.SourceName));
    if (Run.Source == FileAccess::NoFile) {
        ShowError(kSourceNotFound);
        return {RunEnd::Failed, kSourceNotFound};
    }
    // Both names may denote one file (a link, another spelling): the recording is then left
    // as it is rather than cut to nothing.
    if (files.CreateTruncated(PathOf(SettingsData.TargetName), Run.Source, Run.Target) !=
        FileAccess::CreateResult::Created) {
        Run.Target = FileAccess::NoFile;
        return Fail(kCreateFailed);
    }
    LvtWriter lvt(files, Run.Target);
    if (!lvt.WriteSignature()) return Fail(kWriteFailed);

    BindProgressTexts();
    SetText(ProgressInfo.WritingName, SettingsData.TargetName);
    SetText(ProgressInfo.ReadingName, texts.UnknownName);
    SetText(ProgressInfo.OperationText, texts.Synchronising);
    SetText(ProgressInfo.InfoText, texts.NotAvailable);
    SetText(ProgressInfo.ChecksumText, texts.NotAvailable);

    if (!StartSampleStream(files, Run.Source)) return Fail(kReadFailed);

    if (!host.OpenProgressWindow()) {
        EndRun();
        return {RunEnd::NoWindow, 0};
    }
    Run.WindowOpen = true;

    // The name header, behind the first pilot tone.
    if (CalibratePilot(host)) return EndCancelled();
    if (StreamFailed()) return Fail(kReadFailed);
    SetText(ProgressInfo.OperationText, texts.HeaderSearch);
    if (host.PollAbort()) return EndCancelled();
    std::uint8_t name_header[16];
    for (std::uint8_t& byte : name_header) byte = ReadByte();
    if (StreamFailed()) return Fail(kReadFailed);
    SetText(ProgressInfo.ReadingName, TapeNameText(name_header));

    // The address words, behind the second pilot tone.
    SetText(ProgressInfo.OperationText, texts.Synchronising);
    if (CalibratePilot(host)) return EndCancelled();
    if (StreamFailed()) return Fail(kReadFailed);
    SetText(ProgressInfo.OperationText, texts.BodySearch);
    if (host.PollAbort()) return EndCancelled();
    const std::uint16_t start_addr = ReadWord();
    const std::uint16_t end_addr = ReadWord();
    const std::uint16_t run_addr = ReadWord();
    if (StreamFailed()) return Fail(kReadFailed);

    const std::uint8_t file_type = name_header[9];
    SetText(ProgressInfo.OperationText, texts.Loading);
    SetText(ProgressInfo.InfoText, HeaderSummary(file_type, start_addr, end_addr, run_addr));
    if (host.PollAbort()) return EndCancelled();
    if (!lvt.WriteHeaderBlock(name_header, start_addr, end_addr, run_addr))
        return Fail(kWriteFailed);

    // The data. The counter is wider than the addresses, so an end address of 0xFFFF ends
    // the copy instead of wrapping. A byte is kept when the samples ended only after its
    // start bit and eight data bits were measured: a recording may stop right behind its
    // last byte. By the same rule a tape file with nothing to copy is complete when the
    // last address byte was measured, wherever the samples end after it.
    RunEnd end = SamplesExhausted() && !PulseDecoder.LastByteComplete ? RunEnd::SamplesRanOut
                                                                      : RunEnd::Complete;
    if (start_addr <= end_addr) {
        for (std::uint32_t counter = start_addr;; ++counter) {
            const std::uint8_t byte = ReadByte();
            if (host.PollAbort()) {
                end = RunEnd::CopyStopped;
                break;
            }
            if (SamplesExhausted() && !PulseDecoder.LastByteComplete) {
                if (StreamFailed()) {
                    lvt.Flush();
                    return Fail(kReadFailed);
                }
                end = RunEnd::SamplesRanOut;
                break;
            }
            if (!lvt.WriteDataByte(byte)) return Fail(kWriteFailed);
            if (counter == end_addr) {
                end = RunEnd::Complete;
                break;
            }
        }
    }
    if (!lvt.Flush()) return Fail(kWriteFailed);

    SetText(ProgressInfo.OperationText, texts.Done);
    SetText(ProgressInfo.ChecksumText,
            DataChecksum(files, Run.Target, static_cast<std::uint16_t>(end_addr - start_addr)));
    files.Close(Run.Source);
    Run.Source = FileAccess::NoFile;
    const bool target_closed = files.Close(Run.Target);
    Run.Target = FileAccess::NoFile;
    if (!target_closed) {
        // The window is drawn again around the message box; it must not claim the run done
        // over a file whose data may not have reached the disk.
        SetText(ProgressInfo.OperationText, texts.Loading);
        return Fail(kWriteFailed);
    }

    Run.AwaitingClose = true;
    while (!host.PollAbort()) {
    }
    EndRun();
    return {end, 0};
}

}  // namespace

RunResult ReadTape(RunHost& host, FileAccess& files) {
    if (Run.Active) return {RunEnd::SettingsCancelled, 0};
    ActiveRun active(host, files);
    return Convert(host, files);
}

bool RunActive() { return Run.Active; }

bool RunAwaitingClose() { return Run.Active && Run.AwaitingClose; }

}  // namespace korvel
