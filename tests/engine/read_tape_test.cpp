// Whole conversion runs over recordings on disk, driven by a scripted host: the phases and
// their texts, the LVT file, the cancel at every place that takes it, the five failure tests,
// and the faults a run must not make (a short file shown as success, stale samples, a
// recording cut to nothing, a last byte lost).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <numeric>

#include "engine/progress_info.h"
#include "engine/pulse_decoder.h"
#include "engine/read_tape.h"
#include "support/engine_fixture.h"
#include "support/faulty_files.h"
#include "support/scripted_host.h"

namespace korvel {
namespace {

using testing::Bytes;
using testing::FaultyFiles;
using testing::FileOp;
using testing::FileRole;
using testing::ScriptedHost;
namespace fs = std::filesystem;

const std::string kSync = "Синхронизация...";
const std::string kHeader = "Поиск заголовка...";
const std::string kBody = "Поиск тела файла...";
const std::string kLoading = "Загрузка файла...";
const std::string kDone = "Всё! Жмите кнопку...";
const Bytes kSignature = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/'};

std::string Checksum(const Bytes& data) {
    const unsigned total = std::accumulate(data.begin(), data.end(), 0u);
    char text[16];
    if (total >= 0x10000)
        std::snprintf(text, sizeof text, "%02X%04X", total >> 16, total & 0xFFFF);
    else
        std::snprintf(text, sizeof text, "%04X", total);
    return text;
}

Bytes Head(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

class ReadTapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateSampleBuffer());
        BindProgressTexts();
        host.Source = source.string();
        host.Target = target.string();
    }

    // Records `lvt` into the source file.
    void Record(const Bytes& lvt, const korvel::testsignal::Timing& timing = testing::CompactTiming(),
                korvel::testsignal::Levels levels = {}) {
        testing::WriteRecording(source, testing::TapeSamples(lvt, timing, levels));
    }

    RunResult Run() {
        const RunResult result = ReadTape(host, files);
        EXPECT_FALSE(RunActive());
        EXPECT_EQ(files.OpenFiles(), 0) << "a file was left open";
        EXPECT_EQ(host.WindowsClosed, host.WindowsOpened) << "a window was left on the desktop";
        EXPECT_EQ(host.PollsWithoutWindow, 0);
        EXPECT_FALSE(host.RunawayFinalWait);
        return result;
    }

    std::vector<std::uint8_t> ErrorNumbers() const {
        std::vector<std::uint8_t> numbers;
        for (const auto& e : host.Errors) numbers.push_back(e.Number);
        return numbers;
    }
    bool ReachedFinalWait() const {
        return std::any_of(host.Polls.begin(), host.Polls.end(), [](const auto& p) { return p.AwaitingClose; });
    }
    Bytes Output() const { return testing::ReadBytes(target); }
    void FreshHost() {
        host = ScriptedHost{};
        host.Source = source.string();
        host.Target = target.string();
    }

    testing::TempDir dir;
    fs::path source = dir / "tape.wav";
    fs::path target = dir / "out.lvt";
    ScriptedHost host;
    FaultyFiles files;
};

TEST_F(ReadTapeTest, ACompleteTapeFileComesBackByteForByteWithItsTexts) {
    const Bytes lvt = testing::MakeBinaryLvt("DEMO", 0x4000, 0x40FF, 0x4010);
    Record(lvt);
    EXPECT_EQ(Run().End, RunEnd::Complete);
    EXPECT_EQ(Output(), lvt);
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ(host.WindowsOpened, 1);
    EXPECT_EQ(testing::Utf8(*ProgressInfo.WritingName), target.string());
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ReadingName), "DEMO");
    EXPECT_EQ(testing::Utf8(*ProgressInfo.InfoText), "B:4000,40FF,4010");
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), Checksum(Bytes(lvt.begin() + 22, lvt.end())));
    EXPECT_EQ(ProgressInfo.SamplePos, ProgressInfo.SampleCount);  // the recording ends there

    // The phases in order, as the polls showed them: each poll of the calibrations, one poll
    // each for the header and the body search, one for the summary and one per data byte,
    // then the final wait, which alone shows the last phase.
    std::vector<std::string> phases;
    for (const auto& p : host.Polls)
        if (phases.empty() || phases.back() != p.Operation) phases.push_back(p.Operation);
    EXPECT_EQ(phases, (std::vector<std::string>{kSync, kHeader, kSync, kBody, kLoading, kDone}));
    // 200 polls a calibration, and a few more at the second, which starts in the gap.
    EXPECT_GE(host.PollsShowing(kSync), 400);
    EXPECT_LE(host.PollsShowing(kSync), 405);
    EXPECT_EQ(host.PollsShowing(kHeader), 1);
    EXPECT_EQ(host.PollsShowing(kBody), 1);
    EXPECT_EQ(host.PollsShowing(kLoading), 1 + 256);
    EXPECT_EQ(host.Polls.back().Operation, kDone);
    EXPECT_TRUE(host.Polls.back().AwaitingClose);
}

TEST_F(ReadTapeTest, AnInvertedRecordingNeedsTheInversionSetting) {
    const Bytes lvt = testing::MakeBinaryLvt("INV", 0x1000, 0x1010);
    for (std::uint16_t inverse : {std::uint16_t{1}, std::uint16_t{0x8000}}) {
        Record(lvt, testing::CompactTiming(), {.High = 200, .Low = 128, .Inverted = true});
        host.Inverse = inverse;
        EXPECT_EQ(Run().End, RunEnd::Complete);
        EXPECT_EQ(Output(), lvt);
    }
}

TEST_F(ReadTapeTest, DataLengthFollowsTheAddresses) {
    struct Case {
        std::uint16_t start, end;
    } cases[] = {{0x2345, 0x2345}, {0x0000, 0xFFFF}};
    for (const Case& c : cases) {
        const Bytes lvt = testing::MakeBinaryLvt("LEN", c.start, c.end);
        Record(lvt);
        host.Polls.clear();
        EXPECT_EQ(Run().End, RunEnd::Complete);
        const Bytes out = Output();
        EXPECT_EQ(out.size(), 23u + c.end - c.start);
        EXPECT_EQ(out, lvt);
        EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), Checksum(Bytes(lvt.begin() + 22, lvt.end())));
    }
}

TEST_F(ReadTapeTest, AllSixNameBytesAreKeptAndTheShownNameEndsAtAZero) {
    Bytes lvt = testing::MakeBinaryLvt("AB", 0x3000, 0x3003);
    lvt[13] = 'X';  // name bytes A B 0 X 0 0
    lvt[9] = 0x42;  // neither binary nor BASIC
    Record(lvt);
    EXPECT_EQ(Run().End, RunEnd::Complete);
    EXPECT_EQ(Output(), lvt);
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ReadingName), "AB");
    EXPECT_EQ(testing::Utf8(*ProgressInfo.InfoText), "?:3000,3003,0000");
}

TEST_F(ReadTapeTest, ABasicFileReadsItsFirstProgramBytesAsTheAddresses) {
    // On tape a BASIC file has no address words: its program text follows the second pilot.
    const Bytes program = {0x10, 0x00, 0x12, 0x00, 0xAA, 0xBB, 0x01, 0x02, 0x03, 0x04, 0x05};
    const Bytes lvt = testing::LvtImage(0xD3, "PROG", 0, 0, 0, {});
    Bytes image = Head(lvt, 16);
    for (std::uint8_t byte : program) image.push_back(byte);
    Record(image);
    EXPECT_EQ(Run().End, RunEnd::Complete);
    EXPECT_EQ(testing::Utf8(*ProgressInfo.InfoText), "C:0010,0012,BBAA");
    // Three "data" bytes for 0010 to 0012, the program's next three bytes.
    EXPECT_EQ(Output(), Head(image, 25));
}

// With nothing to copy the tape file is complete once its address words are in, also when
// the recording ends right behind them; only a recording that ends inside them is cut short.
TEST_F(ReadTapeTest, AnEndBelowTheStartCopiesNothingAndFinishesNormally) {
    struct Case {
        const char* what;
        std::size_t data_behind;  // bytes recorded after the address words
        std::size_t tail;         // samples after the last period
        std::size_t cut;          // samples taken off the end of the recording
        RunEnd end;
    } cases[] = {
        {"data behind the addresses", 40, 2000, 0, RunEnd::Complete},
        {"the recording ends right behind them", 0, 0, 0, RunEnd::Complete},
        {"a few samples behind them", 0, 3, 0, RunEnd::Complete},
        {"the recording ends inside the run address", 0, 0, 100, RunEnd::SamplesRanOut},
    };
    for (const Case& c : cases) {
        const Bytes lvt = testing::LvtImage(0xD0, "BACK", 0x5000, 0x4000, 0x5000, Bytes(c.data_behind, 0x77));
        auto timing = testing::CompactTiming();
        timing.Pilot1Periods = 5000;  // a first block's worth of recording ahead of the tape
        timing.TailSamples = c.tail;
        Bytes samples = testing::TapeSamples(lvt, timing);
        samples.resize(samples.size() - c.cut);
        testing::WriteRecording(source, samples, 0);
        FreshHost();
        EXPECT_EQ(Run().End, c.end) << c.what;
        EXPECT_TRUE(host.Errors.empty()) << c.what;
        EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), "0000") << c.what;
        EXPECT_TRUE(ReachedFinalWait()) << c.what;
        EXPECT_EQ(host.PollsShowing(kLoading), 1) << c.what << ": the summary's poll, no copy";
        if (c.end == RunEnd::Complete) {
            EXPECT_EQ(Output(), Head(lvt, 22)) << c.what;
        }
    }
}

TEST_F(ReadTapeTest, TheLastByteIsKeptWhenTheRecordingEndsRightBehindIt) {
    const Bytes lvt = testing::MakeBinaryLvt("TAIL", 0x8000, 0x8007);
    for (std::size_t tail : {0u, 3u, 2000u}) {
        auto timing = testing::CompactTiming();
        timing.Pilot1Periods = 5000;  // a first block's worth of recording ahead of the tape
        timing.TailSamples = tail;
        testing::WriteRecording(source, testing::TapeSamples(lvt, timing), 0);
        EXPECT_EQ(Run().End, RunEnd::Complete) << tail;
        EXPECT_EQ(Output(), lvt) << tail;
    }
}

TEST_F(ReadTapeTest, SamplesEndingInsideAByteDropThatByte) {
    const Bytes lvt = testing::MakeBinaryLvt("CUT", 0x8000, 0x80FF);
    Bytes samples = testing::TapeSamples(lvt);
    // Cut inside the data bits of the last 20 bytes' first: each byte here is at most 176
    // samples; 20 bytes from the end lies inside some byte of the last 20.
    std::size_t per_byte_max = 16 * 11;
    samples.resize(samples.size() - 20 * per_byte_max + 40);
    testing::WriteRecording(source, samples, 0);
    EXPECT_EQ(Run().End, RunEnd::SamplesRanOut);
    const Bytes out = Output();
    ASSERT_GT(out.size(), 22u);
    ASSERT_LT(out.size(), lvt.size());
    EXPECT_EQ(out, Head(lvt, out.size()));
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), Checksum(Bytes(out.begin() + 22, out.end())));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_TRUE(ReachedFinalWait());
}

TEST_F(ReadTapeTest, ARecordingWithoutATapeFileRunsThroughWithoutAMessage) {
    testing::WriteRecording(source, Bytes(50000, 0x80));  // silence
    EXPECT_EQ(Run().End, RunEnd::SamplesRanOut);
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ(Output().size(), 22u);
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), "0000");
    EXPECT_TRUE(ReachedFinalWait());
}

// Cancel at each place that takes it before the copy: the run ends with the signature alone.
TEST_F(ReadTapeTest, CancelBeforeTheCopyLeavesTheSignatureAlone) {
    const Bytes lvt = testing::MakeBinaryLvt("STOP", 0x4000, 0x4010);
    Record(lvt);
    struct Case {
        const char* where;
        std::string operation;
        int nth;  // among the polls showing `operation`
    } cases[] = {
        {"first calibration, first poll", kSync, 0},
        {"first calibration, later", kSync, 120},
        {"header search", kHeader, 0},
        {"second calibration", kSync, 250},
        {"body search", kBody, 0},
        {"summary", kLoading, 0},
    };
    for (const Case& c : cases) {
        FreshHost();
        host.CancelAt(c.operation, c.nth);
        EXPECT_EQ(Run().End, RunEnd::Cancelled) << c.where;
        EXPECT_EQ(Output(), kSignature) << c.where;
        EXPECT_EQ(host.WindowsClosed, 1) << c.where;
        EXPECT_FALSE(ReachedFinalWait()) << c.where;
        EXPECT_TRUE(host.Errors.empty()) << c.where;
    }
}

TEST_F(ReadTapeTest, CancelDuringTheCopyKeepsTheWindowUntilTheNextCancel) {
    const Bytes lvt = testing::MakeBinaryLvt("HALF", 0x4000, 0x40FF);
    Record(lvt);
    int final_polls = 0;
    host.Answer = [&](int, const testing::PollRecord& poll) {
        if (poll.AwaitingClose) return ++final_polls == 4;
        // The summary's poll, then one per byte: cancel at the poll after the 10th byte.
        return poll.Operation == kLoading && host.PollsShowing(kLoading) == 1 + 11;
    };
    EXPECT_EQ(Run().End, RunEnd::CopyStopped);
    const Bytes out = Output();
    EXPECT_EQ(out, Head(lvt, 22 + 10));  // the 11th byte, in hand at the cancel, is not written
    EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), Checksum(Bytes(out.begin() + 22, out.end())));
    EXPECT_EQ(final_polls, 4);
    EXPECT_EQ(host.Polls.back().Operation, kDone);
    // Each poll of the copy comes after its byte was read, so every one stands further on than
    // the poll before it, the first one than the summary's, and the stop leaves the position
    // behind the byte in hand.
    std::vector<std::int32_t> loading;
    for (const auto& poll : host.Polls)
        if (!poll.AwaitingClose && poll.Operation == kLoading) loading.push_back(poll.SamplePos);
    ASSERT_EQ(loading.size(), 1u + 11);
    for (std::size_t i = 1; i < loading.size(); ++i)
        EXPECT_GT(loading[i], loading[i - 1]) << "no byte was read before copy poll " << i;
    EXPECT_EQ(ProgressInfo.SamplePos, loading.back());
}

TEST_F(ReadTapeTest, CancellingTheSettingsTouchesNoFile) {
    testing::WriteBytes(target, {1, 2, 3});
    host.DialogAnswer = 11;
    EXPECT_EQ(Run().End, RunEnd::SettingsCancelled);
    EXPECT_TRUE(files.Calls().empty());
    EXPECT_EQ(Output(), (Bytes{1, 2, 3}));
    EXPECT_EQ(host.WindowsOpened, 0);
    EXPECT_TRUE(host.Errors.empty());
}

TEST_F(ReadTapeTest, EveryRunStartsFromTheDefaults) {
    host.Source = (dir / "missing.wav").string();
    EXPECT_EQ(Run().Message, 1);
    // The next run: the dialog sees the defaults again, and only its own failure is told.
    host.Source = "";
    host.Target = "";
    host.Inverse = 0;
    host.Errors.clear();
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(Run().Message, 1);  // no SOUND001.WAV in the directory
    fs::current_path(previous);
    ASSERT_EQ(host.DialogSawRecords.size(), 2u);
    for (const SettingsRecord& seen : host.DialogSawRecords) {
        EXPECT_EQ(seen.SourceName.view(), "SOUND001.WAV");
        EXPECT_EQ(seen.TargetName.view(), "OUT.LVT");
        EXPECT_EQ(seen.InverseSignal, 0);
    }
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(fs::exists(dir / "OUT.LVT"));
}

TEST_F(ReadTapeTest, AMissingSourceCreatesNoTarget) {
    host.Source = (dir / "nowhere.wav").string();
    const RunResult result = Run();
    EXPECT_EQ(result.End, RunEnd::Failed);
    EXPECT_EQ(result.Message, 1);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_EQ(host.Errors[0].Text, "Исходный файл не найден");
    EXPECT_FALSE(host.Errors[0].WindowOpen);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ReadTapeTest, ADirectoryIsNoSourceAndLeavesTheTargetAlone) {
    fs::create_directory(dir / "recordings");
    testing::WriteBytes(target, {1, 2, 3});
    host.Source = (dir / "recordings").string();
    EXPECT_EQ(Run().Message, 1);
    EXPECT_EQ(files.CountOf(FileOp::CreateTruncated), 0);
    EXPECT_EQ(Output(), (Bytes{1, 2, 3}));
}

// A named pipe without a writer would block the open, and the program with it.
TEST_F(ReadTapeTest, ANamedPipeIsNoSourceAndNeitherBlocksNorTouchesTheTarget) {
    const fs::path pipe = dir / "SOUND.WAV";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::WriteBytes(target, {1, 2, 3});
    host.Source = pipe.string();
    EXPECT_EQ(Run().Message, 1);
    EXPECT_EQ(files.CountOf(FileOp::CreateTruncated), 0);
    EXPECT_EQ(Output(), (Bytes{1, 2, 3}));
}

TEST_F(ReadTapeTest, ATargetThatCannotBeCreatedClosesTheSource) {
    Record(testing::MakeBinaryLvt("X", 1, 2));
    host.Target = (dir / "no-such-dir" / "out.lvt").string();
    EXPECT_EQ(Run().Message, 2);
    ASSERT_EQ(host.Errors.size(), 1u);
    EXPECT_EQ(host.Errors[0].Text, "Ошибка создания файла");
    EXPECT_EQ(files.CountOf(FileOp::Close, FileRole::Source), 1);
    EXPECT_EQ(host.WindowsOpened, 0);
}

// Only a regular file can be cut. A device opens as it is and meets the run's own tests: a
// device that refuses writes fails at the signature, one that swallows them takes a whole run.
// A named pipe cannot be read back for the checksum and, with nobody reading it, would stall
// the copy once its buffer is full: it is no target.
TEST_F(ReadTapeTest, ATargetThatIsNoRegularFileIsWrittenAsItIsOrRefused) {
    const Bytes lvt = testing::MakeBinaryLvt("DEV", 0x4000, 0x40FF);
    Record(lvt);
    const fs::path pipe = dir / "pipe.lvt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string target;
        RunEnd end;
        std::uint8_t message;
        int windows;
    } cases[] = {
        {"/dev/full", RunEnd::Failed, 4, 0},
        {"/dev/null", RunEnd::Complete, 0, 1},
        {pipe.string(), RunEnd::Failed, 2, 0},
    };
    for (const Case& c : cases) {
        FreshHost();
        host.Target = c.target;
        const RunResult result = Run();
        EXPECT_EQ(result.End, c.end) << c.target;
        EXPECT_EQ(result.Message, c.message) << c.target;
        EXPECT_EQ(host.WindowsOpened, c.windows) << c.target;
        if (c.end == RunEnd::Complete) {
            EXPECT_TRUE(ReachedFinalWait()) << c.target;
            EXPECT_EQ(testing::Utf8(*ProgressInfo.ChecksumText), "0000") << "nothing comes back";
        }
    }
}

TEST_F(ReadTapeTest, AFailedOrShortSignatureWriteEndsTheRun) {
    Record(testing::MakeBinaryLvt("X", 1, 2));
    for (bool shorten : {false, true}) {
        files = FaultyFiles{};
        if (shorten)
            files.ShortenCall(FileOp::Write, 1, 8, FileRole::Target);
        else
            files.FailCall(FileOp::Write, 1, FileRole::Target);
        host.Errors.clear();
        const RunResult result = Run();
        EXPECT_EQ(result.End, RunEnd::Failed);
        EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{4}));
        EXPECT_EQ(host.Errors[0].Text, "Ошибка записи файла");
        EXPECT_EQ(host.WindowsOpened, 0);
    }
}

TEST_F(ReadTapeTest, AShortRecordingStopsBeforeTheWindowWithTheTargetCut) {
    struct Case {
        std::size_t file_size;
        bool passes;
    } cases[] = {{32811, false}, {32812, true}, {20, false}};
    for (const Case& c : cases) {
        testing::WriteBytes(target, Bytes(500, 0xAB));  // an older file of that name
        testing::WriteBytes(source, Bytes(c.file_size, 0));
        FreshHost();
        Run();
        EXPECT_EQ(host.WindowsOpened, c.passes ? 1 : 0) << c.file_size;
        if (!c.passes) {
            EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{3})) << c.file_size;
            EXPECT_EQ(host.Errors[0].Text, "Ошибка чтения файла");
            EXPECT_EQ(Output(), kSignature);
        } else {
            EXPECT_TRUE(host.Errors.empty());
        }
    }
}

TEST_F(ReadTapeTest, AFailureWhileStartingTheStreamIsAReadError) {
    Record(testing::MakeBinaryLvt("X", 1, 2));
    for (FileOp op : {FileOp::Size, FileOp::Seek, FileOp::Read}) {
        files = FaultyFiles{};
        files.FailCall(op, 1, FileRole::Source);
        host.Errors.clear();
        EXPECT_EQ(Run().Message, 3) << int(op);
        EXPECT_EQ(Output(), kSignature);
        EXPECT_EQ(host.WindowsOpened, 0);
    }
}

TEST_F(ReadTapeTest, AnyFailingHeaderWriteIsReportedAfterAllFour) {
    const Bytes lvt = testing::MakeBinaryLvt("HDR", 0x4000, 0x4003);
    Record(lvt);
    for (int nth = 2; nth <= 5; ++nth) {  // the signature is the target's first write
        files = FaultyFiles{};
        files.FailCall(FileOp::Write, nth, FileRole::Target);
        FreshHost();
        EXPECT_EQ(Run().Message, 4) << nth;
        ASSERT_EQ(host.Errors.size(), 1u);
        EXPECT_TRUE(host.Errors[0].WindowOpen) << "the message comes before the window closes";
        EXPECT_EQ(files.CountOf(FileOp::Write, FileRole::Target), 5) << nth;
        EXPECT_EQ(Output().size(), 22u - (nth == 2 ? 7 : 2)) << nth;
        EXPECT_FALSE(ReachedFinalWait());
    }
}

TEST_F(ReadTapeTest, AFailingDataWriteOrCloseIsReportedNotShownAsDone) {
    const Bytes lvt = testing::MakeBinaryLvt("FULL", 0x4000, 0x40FF);
    Record(lvt);
    struct Case {
        const char* what;
        FileOp op;
        int nth;
        bool shorten;
    } cases[] = {
        {"data write fails", FileOp::Write, 6, false},
        {"data write comes short (a full disk)", FileOp::Write, 6, true},
        {"closing the target fails", FileOp::Close, 1, false},
    };
    for (const Case& c : cases) {
        files = FaultyFiles{};
        if (c.shorten)
            files.ShortenCall(c.op, c.nth, 100, FileRole::Target);
        else
            files.FailCall(c.op, c.nth, FileRole::Target);
        FreshHost();
        const RunResult result = Run();
        EXPECT_EQ(result.End, RunEnd::Failed) << c.what;
        EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{4})) << c.what;
        EXPECT_TRUE(host.Errors[0].WindowOpen) << c.what;
        // The window is drawn again around the message box: it must not say the run is done.
        EXPECT_NE(host.Errors[0].Operation, kDone) << c.what;
        EXPECT_FALSE(ReachedFinalWait()) << c.what;
    }
}

// A file-size limit for this process, with SIGXFSZ ignored as the programs ignore it, so that a
// write past the limit fails with EFBIG instead of ending the process; both undone at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_limit_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_limit_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool ok_ = false;
};

// A write refused for the file's size fails as a full disk does, wherever the limit falls.
TEST_F(ReadTapeTest, AFileSizeLimitIsAFailedWrite) {
    const Bytes lvt = testing::MakeBinaryLvt("BIG", 0x1000, 0x2FFF);
    Record(lvt);
    struct Case {
        const char* where;
        rlim_t limit;
        bool window;
    } cases[] = {
        {"inside the signature", 5, false},
        {"inside the header block", 15, true},
        {"inside the first data bytes handed to the file", 1000, true},
        {"after some data", 5000, true},
    };
    for (const Case& c : cases) {
        FreshHost();
        RunResult result;
        {
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.ok());
            result = Run();
        }
        EXPECT_EQ(result.End, RunEnd::Failed) << c.where;
        EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{4})) << c.where;
        EXPECT_EQ(host.WindowsOpened, c.window ? 1 : 0) << c.where;
        EXPECT_FALSE(ReachedFinalWait()) << c.where;
        EXPECT_EQ(Output(), Head(lvt, c.limit)) << c.where << ": what fit is the front of the file";
    }
}

TEST_F(ReadTapeTest, ADataWriteFailingInTheMiddleOfTheCopyStopsItThere) {
    // Longer than the bytes handed to the file at once, so the failing write comes while
    // bytes are still being decoded, not at the final flush.
    const Bytes lvt = testing::MakeBinaryLvt("MID", 0x1000, 0x2FFF);
    Record(lvt);
    files.FailCall(FileOp::Write, 6, FileRole::Target);  // the first write of data
    const RunResult result = Run();
    EXPECT_EQ(result.End, RunEnd::Failed);
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(files.CountOf(FileOp::Write, FileRole::Target), 6) << "nothing is written after the failure";
    EXPECT_LT(host.PollsShowing(kLoading), 1 + 0x2000) << "the copy did not run on to the end";
    EXPECT_EQ(Output(), Head(lvt, 22));
    EXPECT_FALSE(ReachedFinalWait());
}

TEST_F(ReadTapeTest, AFailedRefillIsReportedAsAReadError) {
    // A tape file long enough to span many blocks; the refill fails during the copy.
    const Bytes lvt = testing::MakeBinaryLvt("LONG", 0x1000, 0x13FF);
    Record(lvt);
    const std::size_t blocks = (fs::file_size(source) - 44) / 32768;
    ASSERT_GT(blocks, 4u);
    files.FailCall(FileOp::Read, static_cast<int>(blocks), FileRole::Source);
    const RunResult result = Run();
    EXPECT_EQ(result.End, RunEnd::Failed);
    EXPECT_EQ(ErrorNumbers(), (std::vector<std::uint8_t>{3}));
    EXPECT_TRUE(host.Errors[0].WindowOpen);
    // What was decoded before the failure is in the file, and nothing from stale samples.
    const Bytes out = Output();
    ASSERT_GT(out.size(), 22u);
    EXPECT_LT(out.size(), lvt.size());
    EXPECT_EQ(out, Head(lvt, out.size()));
    EXPECT_FALSE(ReachedFinalWait());

    // The failure belongs to that run: the next one over the same recording reads it whole.
    files = FaultyFiles{};
    FreshHost();
    EXPECT_EQ(Run().End, RunEnd::Complete);
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ(Output(), lvt);
}

TEST_F(ReadTapeTest, AFailedRefillBeforeTheCopyIsReportedToo) {
    auto timing = testing::CompactTiming();
    timing.Pilot1Periods = 10000;  // the second block is read during the first calibration
    Record(testing::MakeBinaryLvt("X", 1, 2), timing);
    files.FailCall(FileOp::Read, 2, FileRole::Source);
    EXPECT_EQ(Run().Message, 3);
    EXPECT_EQ(Output(), kSignature);
}

TEST_F(ReadTapeTest, ATargetThatIsTheSourceLeavesTheRecordingWhole) {
    Record(testing::MakeBinaryLvt("SAME", 0x4000, 0x4010));
    const Bytes recording = testing::ReadBytes(source);
    fs::create_hard_link(source, dir / "link.wav");
    fs::create_directory(dir / "sub");
    const std::string spellings[] = {
        source.string(), (dir / "link.wav").string(), (dir / "sub" / ".." / "tape.wav").string()};
    for (const std::string& name : spellings) {
        host = ScriptedHost{};
        host.Source = source.string();
        host.Target = name;
        EXPECT_EQ(Run().Message, 2) << name;
        EXPECT_EQ(testing::ReadBytes(source), recording) << name;
        EXPECT_EQ(host.WindowsOpened, 0);
    }
}

TEST_F(ReadTapeTest, AWindowThatCannotOpenEndsTheRunWithoutAPoll) {
    Record(testing::MakeBinaryLvt("X", 1, 2));
    host.WindowOpens = false;
    EXPECT_EQ(Run().End, RunEnd::NoWindow);
    EXPECT_TRUE(host.Polls.empty());
    EXPECT_EQ(Output(), kSignature);
}

TEST_F(ReadTapeTest, AReadCommandInsideAPollStartsNoSecondRun) {
    const Bytes lvt = testing::MakeBinaryLvt("ONE", 0x4000, 0x4003);
    Record(lvt);
    ScriptedHost inner;
    std::vector<RunResult> nested;
    host.DuringPoll = [&](int index) {
        if (index == 5 || host.Polls.back().AwaitingClose) {
            EXPECT_TRUE(RunActive());
            nested.push_back(ReadTape(inner, files));
        }
    };
    EXPECT_EQ(Run().End, RunEnd::Complete);
    ASSERT_EQ(nested.size(), 2u);
    for (const RunResult& r : nested) EXPECT_EQ(r.End, RunEnd::SettingsCancelled);
    EXPECT_TRUE(inner.DialogSawRecords.empty());
    EXPECT_EQ(Output(), lvt);
}

TEST_F(ReadTapeTest, TheThresholdOfTheLastCompletedCalibrationCarriesOver) {
    Record(testing::MakeBinaryLvt("X", 1, 2));
    Run();
    EXPECT_EQ(PulseDecoder.PulseThreshold, 12);
    // A recording with pilot tones too short to lock onto, at another period.
    korvel::testsignal::SampleWriter w;
    for (int i = 0; i < 150; ++i) w.Cycle(10, 10);
    testing::WriteRecording(source, w.Samples());
    Run();
    EXPECT_EQ(PulseDecoder.PulseThreshold, 12);
}

}  // namespace
}  // namespace korvel
