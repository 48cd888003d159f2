// korvel-extract: every tape file off whole recordings, in any audio format libsndfile reads.
// Each recording's files go into its own folder as they are found; with --merge the copies of
// each program are combined once every recording is read; a stop signal keeps what was found
// and still prints the report.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <span>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "console/terminal_text.h"
#include "rescue/cli/arguments.h"
#include "rescue/cli/job_limit.h"
#include "rescue/cli/merge_job.h"
#include "rescue/cli/recording_job.h"
#include "rescue/cli/run_progress.h"
#include "rescue/cli/stop_signals.h"
#include "rescue/output/file_naming.h"

namespace {

using namespace korvel::rescue;

std::size_t TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// A standard descriptor that is closed is held by /dev/null opened for reading, so that no
// file the run opens takes its number, and a report written there fails as it should.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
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
void ShowProgress(std::span<const RecordingProgress> recordings, ProgressStop& stop) {
    const std::size_t width = TerminalWidth();
    std::size_t drawn = 0;
    for (;;) {
        const std::string line = ProgressText(SummariseProgress(recordings), width);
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

// Every failure told on standard error too, whatever form the report takes.
void TellFailures(const RecordingReport& report) {
    using korvel::console::EscapeUtf8;
    if (report.Result.Result == Extraction::Outcome::CannotOpen)
        std::fprintf(stderr, "korvel-extract: %s: запись не открывается: %s\n",
                     EscapeUtf8(report.Path).c_str(), EscapeUtf8(report.Result.Error).c_str());
    if (report.Result.Result == Extraction::Outcome::ReadFailed)
        std::fprintf(stderr, "korvel-extract: %s: ошибка чтения записи\n", EscapeUtf8(report.Path).c_str());
    for (std::size_t i = 0; i < report.WriteErrors.size(); ++i)
        if (!report.WriteErrors[i].empty())
            std::fprintf(stderr, "korvel-extract: %s: %s\n",
                         EscapeUtf8(i < report.LvtNames.size() ? report.LvtNames[i] : report.Path).c_str(),
                         report.WriteErrors[i].c_str());
    for (const std::string& error : report.FolderErrors)
        std::fprintf(stderr, "korvel-extract: %s\n", EscapeUtf8(error).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    const std::span<const char* const> all(argv, static_cast<std::size_t>(argc));
    const std::string program = argc > 0 ? argv[0] : "korvel-extract";
    const Arguments args = ParseArguments(all.subspan(all.empty() ? 0 : 1));
    const auto report_status = [](int status) {
        return std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ? kExitReportLost : status;
    };
    if (args.Help) {
        std::fputs(HelpText(program).c_str(), stdout);
        return report_status(kExitComplete);
    }
    if (args.Version) {
        std::puts("korvel-extract " KORVEL_VERSION);
        return report_status(kExitComplete);
    }
    if (!args.Error.empty()) {
        std::fprintf(stderr, "korvel-extract: %s\n(korvel-extract --help: справка)\n",
                     args.Error.c_str());
        return kExitUsage;
    }

    StopSignals signals;
    const std::size_t count = args.Recordings.size();
    const std::vector<std::string> folders = RecordingFolders(args.Recordings);
    std::vector<RecordingReport> reports(count);
    std::vector<std::vector<TapeFile>> other_channels(count);  // read for --merge only
    std::vector<RecordingProgress> progress(count);
    std::vector<bool> started(count, false);
    const std::size_t cores = UsableCores();
    const std::size_t jobs = JobsWithin(args.Jobs, cores, count,
                                        OpenFileLimit(), OpenFilesNow());

    // The jobs share the cores: each recording keeps its own share busy.
    const auto cores_per_job = static_cast<unsigned>(
        std::max<std::size_t>(1, cores / jobs));

    ProgressStop progress_stop;
    std::thread progress_thread;
    if (::isatty(STDERR_FILENO) == 1)
        progress_thread = std::thread(ShowProgress, std::span<const RecordingProgress>(progress),
                                      std::ref(progress_stop));
    std::atomic<std::size_t> next{0};
    std::mutex started_lock;
    const auto work = [&] {
        for (std::size_t i; !signals.Stop().load() && (i = next.fetch_add(1)) < count;) {
            {
                std::lock_guard<std::mutex> hold(started_lock);
                started[i] = true;
            }
            ExtractHooks hooks;
            hooks.Opened = [&entry = progress[i]](const AudioInfo& info) { entry.Opened(info); };
            hooks.FramesDone = &progress[i].FramesDone;
            hooks.Stop = &signals.Stop();
            reports[i] = RunRecording(args.Recordings[i], args.OutputDir, folders[i], args, hooks,
                                      cores_per_job);
            if (args.Merge && !signals.Stop().load()) other_channels[i] = OtherChannelFiles(reports[i], args);
            progress[i].Now.store(RecordingProgress::Finished);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t j = 1; j < jobs; ++j) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    progress_stop.Finish();
    if (progress_thread.joinable()) progress_thread.join();

    // The report holds every recording begun; one a stop came before is not read at all.
    std::vector<RecordingReport> begun;
    std::vector<std::vector<TapeFile>> begun_others;
    std::vector<std::filesystem::path> begun_folders;
    for (std::size_t i = 0; i < count; ++i) {
        if (!started[i]) continue;
        begun.push_back(std::move(reports[i]));
        begun_others.push_back(std::move(other_channels[i]));
        begun_folders.push_back(std::filesystem::path(args.OutputDir) / folders[i]);
    }
    MergeReport merge;
    if (args.Merge) merge = RunMerge(begun, begun_others, begun_folders, args);
    if (args.Json) {
        std::fputs(ReportJson(begun, args.Merge ? MergedJson(merge, begun) : "").c_str(), stdout);
    } else {
        for (std::size_t i = 0; i < begun.size(); ++i) {
            if (i > 0) std::fputc('\n', stdout);
            std::fputs(ReportTable(begun[i]).c_str(), stdout);
        }
        if (args.Merge) {
            std::fputc('\n', stdout);
            std::fputs(MergedTable(merge, begun).c_str(), stdout);
        }
    }
    for (const RecordingReport& report : begun) TellFailures(report);
    for (std::size_t p = 0; p < merge.WriteErrors.size(); ++p)
        if (!merge.WriteErrors[p].empty())
            std::fprintf(stderr, "korvel-extract: %s: %s\n",
                         korvel::console::EscapeUtf8(merge.LvtNames[p]).c_str(),
                         merge.WriteErrors[p].c_str());
    const int stopped_by = signals.Signal();
    if (stopped_by != 0) {
        if (begun.size() < count)
            std::fprintf(stderr, "korvel-extract: остановлено, не прочитано записей: %zu\n",
                         count - begun.size());
        return 128 + stopped_by;
    }
    const bool report_lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ||
                             std::fclose(stdout) != 0;
    if (report_lost) {
        std::fputs("korvel-extract: отчёт не удалось вывести\n", stderr);
        return kExitReportLost;
    }
    return ExitStatus(begun, args.Merge ? &merge : nullptr);
}
