// The converter run in-process on real files: exit statuses, the summary and the messages it
// prints, and the LVT file it leaves, for each way a run can end.
#include "convert/converter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/convert_support.h"

namespace korvel::convert {
namespace {

using testing::Bytes;
using testing::CapturedStream;
using testing::TempDir;

// Status starts at -1, which no test here expects, so a default value cannot pass for a result.
struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the converter as a command line would, with both streams captured and no terminal. The
// tests pass just the arguments; the program name is put in front here. A non-zero stop_signal
// stands for a signal that arrived before the run began.
Outcome Convert(std::vector<std::string> args, FileAccess& files = SystemFiles(),
                std::sig_atomic_t stop_signal = 0) {
    testing::PrepareEngine();
    args.insert(args.begin(), "korvel-convert");
    // The pointers refer into the strings of args, so they are taken after the insertion above,
    // which moves the strings, and args must stay unchanged until the run returns.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    CapturedStream out, err;
    Console console{out.file(), err.file(), false, 80};
    static volatile std::sig_atomic_t flag;
    // Assigned on each call, not initialised above: a static initialiser runs once, and the signal
    // of one call would then stay for the next.
    flag = stop_signal;
    Outcome outcome;
    outcome.Status = RunConverter(argv, console, flag, files);
    outcome.Out = out.Text();
    outcome.Err = err.Text();
    return outcome;
}

// Gives each test its own directory with one recording path and one target path. dir must be
// declared first, because members are initialised in order of declaration and both paths are built
// from it.
class ConverterTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string wav = dir / "SOUND.WAV";
    const std::string lvt = dir / "OUT.LVT";
};

// The addresses are inclusive: 8000 to 80FF is 256 bytes, which is the length of the pattern. The
// summary repeats start, end and the third address in the order they are given to LvtImage.
TEST_F(ConverterTest, CompleteFileIsWrittenAndSummarised) {
    const Bytes image = testing::LvtImage(0xD0, "GAME01", 0x8000, 0x80FF, 0x8010, testing::Pattern(256));
    testing::WriteBytes(wav, testing::Recording(image));

    const Outcome run = Convert({wav, lvt});

    EXPECT_EQ(run.Status, 0);
    // The whole file is compared, so the signature and the header must be rebuilt exactly, not
    // just the data.
    EXPECT_EQ(testing::ReadBytes(lvt), image);
    EXPECT_NE(run.Out.find("Записывается:  " + lvt + "\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Читается:      GAME01\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Информация:    B:8000,80FF,8010\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("KC:            " + testing::ChecksumText(image) + "\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Итог:          файл прочитан полностью"), std::string::npos);
    EXPECT_EQ(run.Err, "") << "no progress line and no message when all goes well off a terminal";
}

// The same recording is read twice into the same target, first without the option and then with
// it, so the second run also has to replace whatever the first one left.
TEST_F(ConverterTest, InverseOptionReadsAnInvertedRecording) {
    const Bytes image = testing::LvtImage(0xD0, "INVERT", 0x1000, 0x101F, 0x1000, testing::Pattern(32));
    testsignal::Levels inverted;
    inverted.Inverted = true;
    testing::WriteBytes(wav, testing::Recording(image, inverted));

    const Outcome straight = Convert({wav, lvt});
    EXPECT_NE(straight.Status, 0) << "an inverted recording read as it is must not pass for the file";
    // Whatever the first run leaves must differ from the image, or the equal comparison after the
    // second run would prove nothing about the option.
    EXPECT_NE(testing::ReadBytes(lvt), image);

    const Outcome inverse = Convert({"--inverse", wav, lvt});
    EXPECT_EQ(inverse.Status, 0) << inverse.Out << inverse.Err;
    EXPECT_EQ(testing::ReadBytes(lvt), image);
}

TEST_F(ConverterTest, RecordingCutInsideTheDataEndsWithStatusFive) {
    const Bytes image = testing::LvtImage(0xD0, "CUT", 0x0000, 0x00FF, 0x0000, testing::Pattern(256));
    Bytes recording = testing::Recording(image);
    // Three quarters of the recording puts the cut behind the header but ahead of the last data
    // byte; the two size checks below hold the test to that.
    recording.resize(recording.size() * 3 / 4);
    testing::WriteBytes(wav, recording);

    const Outcome run = Convert({wav, lvt});

    EXPECT_EQ(run.Status, 5);
    const Bytes written = testing::ReadBytes(lvt);
    ASSERT_GT(written.size(), 22u);
    // Being an ASSERT, this also guards the comparison below: std::equal takes its length from the
    // written bytes and would read past the image if they were longer.
    ASSERT_LT(written.size(), image.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), image.begin()))
        << "what was written is the front of the tape file";
    // The checksum is worked out over the bytes that were written, not over the full image, so a
    // partial file still gets a figure that matches it.
    EXPECT_NE(run.Out.find("KC:            " + testing::ChecksumText(written) + "\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Итог:          запись кончилась раньше"), std::string::npos);
}

// A recording of 2 GiB or more is read to sample 2^31 - 1 only; the user is told. A sparse
// file holds the tape at its front and costs no real 2 GiB. (Where the count is cut, one
// sample more or less, is the sample stream's test.) The recording is inverted, so that the
// zeros of the sparse tail are high and the wait behind the last bit ends at once instead of
// reading 2 GiB of them.
TEST_F(ConverterTest, ARecordingTooLongToReadWholeIsWarnedOf) {
    const Bytes image = testing::LvtImage(0xD0, "HUGE", 0x4000, 0x400F, 0x4000, testing::Pattern(16));
    testsignal::Levels inverted;
    inverted.Inverted = true;
    testing::WriteBytes(wav, testing::Recording(image, inverted));
    // The 44 bytes ahead of the samples are added to the size, so 2147483647 + 1000 samples remain
    // and the warning names 1000 as skipped. The sum is made in uintmax_t because it would
    // overflow a 32-bit int.
    std::filesystem::resize_file(wav, std::uintmax_t{2147483647} + 44 + 1000);

    const Outcome run = Convert({"--inverse", wav, lvt});

    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(testing::ReadBytes(lvt), image);
    EXPECT_EQ(run.Err,
              "korvel-convert: предупреждение: в записи больше 2147483647 сэмплов; читаются только "
              "первые 2147483647, остальные 1000 пропускаются\n");
    // The total in the summary is the count that can be read, not the 2147484647 samples in the
    // file.
    EXPECT_NE(run.Out.find("Всего сэмплов: 2147483647\n"), std::string::npos) << run.Out;
}

// These runs end before there is anything to sum up: the status equals the number of the message,
// the text goes to the error stream and the output stays empty.
TEST_F(ConverterTest, FailuresBeforeTheWindowGiveTheMessageNumberAndNoSummary) {
    struct Case {
        const char* what;
        // Creates the recording at the path it is given, or leaves it absent, so that each case
        // can fail at a different step.
        std::function<void(const std::string& wav)> make_source;
        std::string target_name;
        int status;
        const char* message;
        long target_size;  // -1: no target file
    };
    const Bytes image = testing::LvtImage(0xD0, "X", 0, 0, 0, {0x55});
    // The last case has 32767 bytes after the first 44, one short of the 32768 of a block. By the
    // time that read fails the target exists and holds its 9 signature bytes, hence the size of 9
    // in place of -1.
    const std::vector<Case> cases = {
        {"missing source", [](const std::string&) {}, "OUT.LVT", 1, "Исходный файл не найден", -1},
        {"target in a missing directory",
         [&](const std::string& w) { testing::WriteBytes(w, testing::Recording(image)); },
         "no-such-dir/OUT.LVT", 2, "Ошибка создания файла", -1},
        {"recording shorter than one block",
         [](const std::string& w) { testing::WriteBytes(w, Bytes(44 + 32767, 0x80)); }, "OUT.LVT", 3,
         "Ошибка чтения файла", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case keeps a target left by one from being found by the
        // existence check of another.
        TempDir here;
        c.make_source(here / "SOUND.WAV");
        const std::string target = here / c.target_name;

        const Outcome run = Convert({here / "SOUND.WAV", target});

        EXPECT_EQ(run.Status, c.status);
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        if (c.target_size < 0)
            EXPECT_FALSE(std::filesystem::exists(target));
        else
            EXPECT_EQ(static_cast<long>(std::filesystem::file_size(target)), c.target_size);
    }
}

// Creating the target truncates it, so a target that is the same file as the source has to be
// refused before that, or the recording would be lost.
TEST_F(ConverterTest, TargetNamingTheSourceLeavesTheRecordingAlone) {
    const Bytes recording =
        testing::Recording(testing::LvtImage(0xD0, "SAME", 0, 3, 0, testing::Pattern(4)));
    testing::WriteBytes(wav, recording);
    // A hard link has a different path but is the same file, so comparing the two names would not
    // reveal the clash; the files themselves must be compared.
    std::filesystem::create_hard_link(wav, dir / "link.lvt");

    const Outcome run = Convert({wav, dir / "link.lvt"});

    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(testing::ReadBytes(wav), recording);
}

// The summary is the run's result on the console: when it cannot be written, a run that went
// well says so in its status; a status that already tells of a failure stands.
TEST_F(ConverterTest, ASummaryThatCannotBeWrittenIsAFailure) {
    const Bytes image = testing::LvtImage(0xD0, "LOST", 0x4000, 0x40FF, 0x4000, testing::Pattern(256));
    const Bytes recording = testing::Recording(image);
    // Cut at three quarters, as in the test for status 5, so that this run already has a failure
    // to report before its summary is lost.
    testing::WriteBytes(dir / "CUT.WAV", Bytes(recording.begin(), recording.begin() + recording.size() * 3 / 4));
    testing::WriteBytes(wav, recording);
    // The file must exist for fopen with mode "r" to succeed; the stream it gives then refuses
    // writes.
    testing::WriteBytes(dir / "readonly.txt", {});
    // /dev/full opens normally and fails writes for lack of space. Since stdio buffers, such a
    // failure may show only when the stream is flushed, so a run has to look beyond its print
    // calls to notice it.
    struct Case {
        const char* what;
        std::string out;   // where the summary goes
        const char* mode;  // how it is opened
        std::string source;
        int status;
    } cases[] = {
        {"a full device", "/dev/full", "w", wav, 74},
        {"a stream that takes no writes, as a closed one", dir / "readonly.txt", "r", wav, 74},
        {"a full device after a recording cut short", "/dev/full", "w", dir / "CUT.WAV", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Convert captures the output in a stream of its own, so the run is set up by hand here to
        // put a failing stream in its place.
        testing::PrepareEngine();
        std::FILE* out = std::fopen(c.out.c_str(), c.mode);
        ASSERT_NE(out, nullptr);
        CapturedStream err;
        const std::string program = "korvel-convert";
        const char* argv[] = {program.c_str(), c.source.c_str(), lvt.c_str()};
        static volatile std::sig_atomic_t no_signal = 0;
        const int status = RunConverter(argv, Console{out, err.file(), false, 80}, no_signal, SystemFiles());
        std::fclose(out);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(err.Text(), "korvel-convert: не удалось вывести сводку\n");
        // The recording cut short leaves a partial file, so the full image is expected just where
        // the lost summary is the sole failure.
        if (c.status == 74) {
            EXPECT_EQ(testing::ReadBytes(lvt), image) << "the LVT file itself is whole";
        }
    }
}

// Writes fail on the target from the `fail_from`-th write on (counting from 1).
class FailingWrites final : public FileAccess {
public:
    // Calls other than Write go straight to the system files, so the target is really created and
    // holds whatever was written before the failure.
    explicit FailingWrites(int fail_from) : fail_from_(fail_from) {}
    Handle OpenExisting(const std::string& path) override { return real_.OpenExisting(path); }
    CreateResult CreateTruncated(const std::string& path, Handle source, Handle& handle) override {
        return real_.CreateTruncated(path, source, handle);
    }
    bool Size(Handle file, std::int64_t& size) override { return real_.Size(file, size); }
    bool Seek(Handle file, std::int64_t offset) override { return real_.Seek(file, offset); }
    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override {
        return real_.Read(file, buffer, count);
    }
    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override {
        // The count goes up before the comparison: with fail_from 2, write 1 gives 1 >= 2 and goes
        // through, write 2 gives 2 >= 2 and returns -1. Later writes fail too, so a retry cannot
        // succeed. Writes are counted over all handles together.
        return ++writes_ >= fail_from_ ? -1 : real_.Write(file, data, count);
    }
    bool Close(Handle file) override { return real_.Close(file); }

private:
    FileAccess& real_ = SystemFiles();
    int fail_from_;
    int writes_ = 0;
};

TEST_F(ConverterTest, WriteFailuresGiveStatusFour) {
    const Bytes image = testing::LvtImage(0xD0, "DISK", 0x4000, 0x40FF, 0x4000, testing::Pattern(256));
    testing::WriteBytes(wav, testing::Recording(image));
    // The signature is write 1, the header block writes 2 to 5, the data from write 6 on.
    for (int fail_from : {1, 2, 6}) {
        SCOPED_TRACE(fail_from);
        // Made anew for each round, because the write count runs on for the life of the object.
        FailingWrites files(fail_from);
        const Outcome run = Convert({wav, lvt}, files);
        EXPECT_EQ(run.Status, 4);
        EXPECT_NE(run.Err.find("Ошибка записи файла: " + lvt), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out.find("файл прочитан полностью"), std::string::npos)
            << "a failed write never passes for a complete file";
    }
}

// The status is 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
// 143, SIGHUP is 1 and gives 129.
TEST_F(ConverterTest, AStopSignalBeforeTheCopyLeavesTheSignatureAndGives128PlusItsNumber) {
    const Bytes image = testing::LvtImage(0xD0, "STOP", 0, 15, 0, testing::Pattern(16));
    testing::WriteBytes(wav, testing::Recording(image));
    struct Case {
        int signal;
        int status;
        const char* outcome;
    } cases[] = {
        {SIGINT, 130, "Итог:          остановлено по Ctrl-C до начала копирования\n"},
        {SIGTERM, 143, "Итог:          остановлено сигналом SIGTERM до начала копирования\n"},
        {SIGHUP, 129, "Итог:          остановлено сигналом SIGHUP до начала копирования\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        // The flag is set before the run starts, so the first poll for an abort already sees it
        // and no header is copied.
        const Outcome run = Convert({wav, lvt}, SystemFiles(), c.signal);
        EXPECT_EQ(run.Status, c.status);
        // The first 9 bytes of the image are the signature, written when the target is created and
        // left in place by the stop.
        EXPECT_EQ(testing::ReadBytes(lvt), Bytes(image.begin(), image.begin() + 9));
        EXPECT_NE(run.Out.find(c.outcome), std::string::npos) << run.Out;
    }
}

TEST_F(ConverterTest, TapeNameWithControlBytesIsPrintedEscaped) {
    // Holds an escape sequence and a bell, which a terminal would act on if the name were printed
    // raw.
    const std::string name = {'A', '\x1b', '[', '2', 'J', '\x07'};
    const Bytes image = testing::LvtImage(0xD0, name, 0x100, 0x100, 0x100, {0x42});
    testing::WriteBytes(wav, testing::Recording(image));

    const Outcome run = Convert({wav, lvt});

    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(testing::ReadBytes(lvt), image) << "the file keeps the name bytes as read";
    EXPECT_NE(run.Out.find("Читается:      A\\x1B[2J\\x07\n"), std::string::npos) << run.Out;
    // The newline is the one control byte allowed. The cast keeps the bytes of the Russian text,
    // 0x80 and up, from counting as negative where char is signed.
    for (char c : run.Out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte " << int(c);
}

// The settings hold names in code page 866, where these characters turn into question marks, so
// the files have to be opened by the names as given on the command line.
TEST_F(ConverterTest, NamesOutsideCodePage866StillOpenTheirFiles) {
    const Bytes image = testing::LvtImage(0xD0, "UNI", 0x200, 0x203, 0x200, testing::Pattern(4));
    const std::string source = dir / "запись-日本.wav";
    const std::string target = dir / "лента-日本.lvt";
    testing::WriteBytes(source, testing::Recording(image));
    // A look-alike that a lossy conversion of the names would pick instead.
    testing::WriteBytes(dir / "запись-??.wav", Bytes(44 + 32768, 0x80));

    const Outcome run = Convert({source, target});

    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(testing::ReadBytes(target), image);
    // A target under the converted name would show that the lossy form was used for creating the
    // file.
    EXPECT_FALSE(std::filesystem::exists(dir / "лента-??.lvt"));
    EXPECT_NE(run.Out.find("Записывается:  " + target + "\n"), std::string::npos)
        << "the target is shown by the name it was given";
}

TEST_F(ConverterTest, NamesLongerThanATextStillOpenTheirFiles) {
    // The record holds 255 characters of a name; the file system takes far longer paths.
    const std::string deep = dir / (std::string(200, 'd') + "/" + std::string(200, 'e'));
    // Each part is 200 bytes, within the usual limit of 255 for one file name, while the two
    // together already make a path of more than 255.
    std::filesystem::create_directories(deep);
    const Bytes image = testing::LvtImage(0xD0, "LONG", 0x300, 0x301, 0x300, testing::Pattern(2));
    testing::WriteBytes(deep + "/SOUND.WAV", testing::Recording(image));

    const Outcome run = Convert({deep + "/SOUND.WAV", deep + "/OUT.LVT"});

    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(testing::ReadBytes(deep + "/OUT.LVT"), image);
}

// A plain TEST, as these command lines end before any file is opened and need no directory.
TEST(ConverterCommandLine, HelpAndBadArguments) {
    const Outcome help = Convert({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--inverse"), std::string::npos);
    // The spaces around each number tie the match to the table of statuses, so the same digits
    // inside another word or number do not count.
    for (const char* status : {"  74   ", "  129  ", "  130  ", "  143  ", "  203  "})
        EXPECT_NE(help.Out.find(status), std::string::npos) << "exit status" << status << "is explained";

    // No names, one name, three names and an unknown option all end with status 64, a pointer to
    // the help on the error stream and nothing on the output.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"a.wav"}, {"a.wav", "b.lvt", "c"}, {"--bogus", "a", "b"}}) {
        const Outcome bad = Convert(args);
        EXPECT_EQ(bad.Status, 64);
        EXPECT_NE(bad.Err.find("--help"), std::string::npos) << bad.Err;
        EXPECT_EQ(bad.Out, "");
    }
}

// No recording is created at wav, so a real run would end with status 1 for a missing source;
// status 0 shows that the option was answered first.
TEST_F(ConverterTest, VersionPrintsOneLineAndRunsNothing) {
    const Outcome run = Convert({"--version", wav, lvt});

    EXPECT_EQ(run.Status, 0);
    // The literals are joined at compile time, which requires KORVEL_VERSION to be a string
    // literal.
    EXPECT_EQ(run.Out, "korvel-convert " KORVEL_VERSION "\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_FALSE(std::filesystem::exists(lvt)) << "a run took place";
    EXPECT_NE(Convert({"--help"}).Out.find("--version"), std::string::npos);
}

}  // namespace
}  // namespace korvel::convert
