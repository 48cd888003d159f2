// The conversion's hot paths: the level search of WaitLevel over long runs of one level,
// period measurement over a pilot tone and over tape data, and whole runs of ReadTape on a
// generated recording. Bytes processed are samples consumed, so the rates compare directly
// with reading the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/file_access.h"
#include "engine/progress_info.h"
#include "engine/pulse_decoder.h"
#include "engine/read_tape.h"
#include "engine/run_texts.h"
#include "engine/sample_stream.h"
#include "engine/settings.h"
#include "tools/test_signal.h"

namespace {

using korvel::testsignal::SampleWriter;

// A recording written once per process into the temporary directory, removed at exit.
class RecordingFile {
public:
    RecordingFile(const std::string& name, const std::vector<std::uint8_t>& samples)
        : path_((std::filesystem::temp_directory_path() /
                 ("korvel-bench-" + std::to_string(::getpid()) + "-" + name))
                    .string()) {
        if (!korvel::testsignal::WriteWav(path_, samples)) std::perror(path_.c_str());
    }
    ~RecordingFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }
    std::size_t samples() const {
        return static_cast<std::size_t>(std::filesystem::file_size(path_)) - 44;
    }

private:
    std::string path_;
};

constexpr std::size_t kSamples = std::size_t{64} << 20;

const RecordingFile& LongRuns() {
    // Runs of 4,096 samples: each wait searches far, across block ends.
    static const RecordingFile file("long-runs.wav", [] {
        SampleWriter w;
        while (w.Size() < kSamples) w.Cycle(4096, 4096);
        return w.Samples();
    }());
    return file;
}

const RecordingFile& Pilot() {
    // A pilot tone of 15 + 15 samples, as castool writes it at 44.1 kHz.
    static const RecordingFile file("pilot.wav", [] {
        SampleWriter w;
        while (w.Size() < kSamples) w.ShortPeriod();
        return w.Samples();
    }());
    return file;
}

const RecordingFile& Data() {
    // Data bytes of every value, the mix of short and long periods a copy meets.
    static const RecordingFile file("data.wav", [] {
        SampleWriter w;
        for (unsigned i = 0; w.Size() < kSamples; ++i) w.Byte(static_cast<std::uint8_t>(i * 37 + 11));
        return w.Samples();
    }());
    return file;
}

// Opens the recording and starts the stream on it; the caller closes the handle.
korvel::FileAccess::Handle Start(const RecordingFile& file) {
    korvel::FileAccess& files = korvel::SystemFiles();
    const korvel::FileAccess::Handle h = files.OpenExisting(file.path());
    if (h == korvel::FileAccess::NoFile || !korvel::StartSampleStream(files, h)) return korvel::FileAccess::NoFile;
    return h;
}

void Prepare() {
    korvel::BindProgressTexts();
    korvel::AllocateSampleBuffer();
    korvel::SettingsData.InverseSignal = 0;
}

void BM_WaitLevelLongRuns(benchmark::State& state) {
    Prepare();
    const RecordingFile& file = LongRuns();
    for (auto _ : state) {
        const auto h = Start(file);
        if (h == korvel::FileAccess::NoFile) return state.SkipWithError("cannot start the stream");
        std::int32_t last = 0;
        while (!korvel::SamplesExhausted()) {
            last = korvel::WaitLevel(true);
            last = korvel::WaitLevel(false);
        }
        benchmark::DoNotOptimize(last);
        korvel::SystemFiles().Close(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.samples()));
}
BENCHMARK(BM_WaitLevelLongRuns)->Unit(benchmark::kMillisecond);

void MeasureAll(benchmark::State& state, const RecordingFile& file) {
    Prepare();
    for (auto _ : state) {
        const auto h = Start(file);
        if (h == korvel::FileAccess::NoFile) return state.SkipWithError("cannot start the stream");
        std::int64_t total = 0;
        while (!korvel::SamplesExhausted()) total += korvel::MeasurePeriod();
        benchmark::DoNotOptimize(total);
        korvel::SystemFiles().Close(h);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.samples()));
}

void BM_MeasurePeriodPilot(benchmark::State& state) { MeasureAll(state, Pilot()); }
BENCHMARK(BM_MeasurePeriodPilot)->Unit(benchmark::kMillisecond);

void BM_MeasurePeriodData(benchmark::State& state) { MeasureAll(state, Data()); }
BENCHMARK(BM_MeasurePeriodData)->Unit(benchmark::kMillisecond);

// Accepts the settings, names the two files, never cancels, ends the final wait.
class QuietHost final : public korvel::RunHost {
public:
    QuietHost(std::string source, std::string target) : source_(std::move(source)), target_(std::move(target)) {}
    std::uint16_t RunSettingsDialog(korvel::SettingsRecord& settings) override {
        settings.SourceName.assign(source_);
        settings.TargetName.assign(target_);
        return 10;
    }
    void ShowErrorMessage(std::uint8_t, const korvel::PText&) override { failed_ = true; }
    bool OpenProgressWindow() override { return true; }
    bool PollAbort() override {
        return korvel::ProgressInfo.OperationText->view() == korvel::RunTexts().Done.view();
    }
    void CloseProgressWindow() override {}
    bool failed() const { return failed_; }

private:
    std::string source_, target_;
    bool failed_ = false;
};

void BM_ReadTapeWhole(benchmark::State& state) {
    Prepare();
    // A tape file of 65,536 data bytes, about as long as castool makes it.
    static const RecordingFile file("tape.wav", [] {
        std::vector<std::uint8_t> lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD0,
                                         'B', 'E', 'N', 'C', 'H', 0, 0, 0, 0xFF, 0xFF, 0, 0};
        for (unsigned i = 0; i < 65536; ++i) lvt.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        SampleWriter w;
        w.TapeFile(lvt);
        return w.Samples();
    }());
    const std::string target = file.path() + ".lvt";
    QuietHost host(file.path(), target);
    for (auto _ : state) {
        const korvel::RunResult result = korvel::ReadTape(host);
        if (result.End != korvel::RunEnd::Complete || host.failed())
            return state.SkipWithError("the run did not complete");
    }
    std::remove(target.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.samples()));
}
BENCHMARK(BM_ReadTapeWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
