// korvel-extract: every tape file off whole recordings, in any audio format libsndfile reads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <span>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "console/progress_bar.h"
#include "console/terminal_text.h"
#include "rescue/cli/arguments.h"
#include "rescue/audio/audio_source.h"
#include "rescue/output/file_naming.h"
#include "rescue/cli/merge_job.h"
#include "rescue/cli/recording_job.h"

namespace {

using namespace korvel::rescue;

std::size_t TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The frames of every recording that opens, for the progress bar's whole.
std::uint64_t TotalFrames(const std::vector<std::string>& recordings) {
    std::uint64_t total = 0;
    for (const std::string& path : recordings) {
        std::string error;
        if (auto source = AudioSource::Open(path, error))
            total += static_cast<std::uint64_t>(source->Info().Frames);
    }
    return total;
}

// The progress thread's stop signal: set once the work is done, and it wakes the thread at
// once instead of after its next pause.
struct ProgressStop {
    std::mutex Lock;
    std::condition_variable Woken;
    bool Finished = false;

    void Finish() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Finished = true;
        }
        Woken.notify_all();
    }
};

// Draws the progress line on standard error at least once and then every tenth of a second
// until the work is done, then clears it.
void ShowProgress(const std::atomic<std::uint64_t>& done, std::uint64_t total, ProgressStop& stop) {
    const std::size_t width = TerminalWidth();
    std::size_t drawn = 0;
    for (;;) {
        const std::uint64_t pos = std::min(done.load(std::memory_order_relaxed), total);
        const auto permille = static_cast<std::int32_t>(total > 0 ? pos * 1000 / total : 0);
        const std::string line =
            korvel::console::ProgressLine(permille, 1000, "Поиск файлов на записи...", width);
        const std::size_t length = korvel::console::Utf8Length(line);
        std::string out(1, '\r');
        out += line;
        if (drawn > length) out.append(drawn - length, ' ');
        std::fputs(out.c_str(), stderr);
        std::fflush(stderr);
        drawn = std::max<std::size_t>(length, 1);
        std::unique_lock<std::mutex> hold(stop.Lock);
        if (stop.Woken.wait_for(hold, std::chrono::milliseconds(100), [&stop] { return stop.Finished; }))
            break;
    }
    if (drawn > 0) {
        std::string blank(drawn + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        std::fputs(blank.c_str(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
    const std::string program = argc > 0 ? argv[0] : "korvel-extract";
    const Arguments args = ParseArguments(all.subspan(all.empty() ? 0 : 1));
    if (args.Help) {
        std::fputs(HelpText(program).c_str(), stdout);
        return kExitComplete;
    }
    if (args.Version) {
        std::puts("korvel-extract " KORVEL_VERSION);
        return kExitComplete;
    }
    if (!args.Error.empty()) {
        std::fprintf(stderr, "korvel-extract: %s\n(korvel-extract --help: справка)\n",
                     args.Error.c_str());
        return kExitUsage;
    }

    const std::size_t count = args.Recordings.size();
    const std::vector<std::string> folders = RecordingFolders(args.Recordings);
    std::vector<RecordingReport> reports(count);
    std::vector<std::vector<TapeFile>> other_channels(count);  // read for --merge only
    std::size_t jobs = args.Jobs != 0 ? args.Jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min(jobs, count);

    const bool progress = ::isatty(STDERR_FILENO) == 1;
    std::atomic<std::uint64_t> frames_done{0};
    ProgressStop stop;
    std::atomic<std::size_t> next{0};
    std::thread progress_thread;
    if (progress) {
        const std::uint64_t total = TotalFrames(args.Recordings);
        progress_thread = std::thread(ShowProgress, std::cref(frames_done), total, std::ref(stop));
    }
    std::vector<std::filesystem::path> folder_paths;
    for (std::size_t i = 0; i < count; ++i)
        folder_paths.push_back(count == 1 ? std::filesystem::path(args.OutputDir)
                                          : std::filesystem::path(args.OutputDir) / folders[i]);
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            reports[i] = RunRecording(args.Recordings[i], folder_paths[i], args, &frames_done);
            if (args.Merge) other_channels[i] = OtherChannelFiles(reports[i], args);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    stop.Finish();
    if (progress_thread.joinable()) progress_thread.join();

    MergeReport merge;
    if (args.Merge) merge = RunMerge(reports, other_channels, folder_paths, args);

    if (args.Json) {
        std::fputs(ReportJson(reports, args.Merge ? MergedJson(merge, reports) : "").c_str(),
                   stdout);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) std::fputc('\n', stdout);
            std::fputs(ReportTable(reports[i]).c_str(), stdout);
        }
        if (args.Merge) {
            std::fputc('\n', stdout);
            std::fputs(MergedTable(merge, reports).c_str(), stdout);
        }
    }
    // Every failure is told on standard error too, whatever form the report takes.
    for (const RecordingReport& report : reports) {
        if (report.Result.Result == Extraction::Outcome::CannotOpen)
            std::fprintf(stderr, "korvel-extract: %s: запись не открывается: %s\n",
                         korvel::console::EscapeUtf8(report.Path).c_str(),
                         korvel::console::EscapeUtf8(report.Result.Error).c_str());
        if (report.Result.Result == Extraction::Outcome::ReadFailed)
            std::fprintf(stderr, "korvel-extract: %s: ошибка чтения записи\n",
                         korvel::console::EscapeUtf8(report.Path).c_str());
        if (!report.PageError.empty())
            std::fprintf(stderr, "korvel-extract: %s: %s\n",
                         korvel::console::EscapeUtf8(report.Path).c_str(), report.PageError.c_str());
        for (std::size_t i = 0; i < report.WriteErrors.size(); ++i)
            if (!report.WriteErrors[i].empty())
                std::fprintf(stderr, "korvel-extract: %s: %s\n",
                             korvel::console::EscapeUtf8(report.LvtNames[i]).c_str(),
                             report.WriteErrors[i].c_str());
    }
    for (std::size_t p = 0; p < merge.WriteErrors.size(); ++p)
        if (!merge.WriteErrors[p].empty())
            std::fprintf(stderr, "korvel-extract: %s: %s\n",
                         korvel::console::EscapeUtf8(merge.LvtNames[p]).c_str(),
                         merge.WriteErrors[p].c_str());
    return ExitStatus(reports, args.Merge ? &merge : nullptr);
}
