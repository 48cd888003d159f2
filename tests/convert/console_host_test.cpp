// The console host as the run meets it: settings from the command line, messages in UTF-8,
// Ctrl-C as the cancel command, the final wait, and the progress line on a terminal only.
#include "convert/console_host.h"

#include <gtest/gtest.h>

#include "engine/progress_info.h"
#include "console/terminal_text.h"
#include "engine/run_texts.h"
#include "support/convert_support.h"

namespace korvel::convert {
namespace {

using testing::CapturedStream;

class ConsoleHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::PrepareEngine();
        ProgressInfo.OperationText->assign(RunTexts().Loading.view());
        ProgressInfo.SampleCount = 1000;
        ProgressInfo.SamplePos = 250;
    }
    Arguments args{.Inverse = true, .Source = "запись.wav", .Target = "日本.lvt", .Error = ""};
    CapturedStream out, err;
    volatile std::sig_atomic_t stop_signal = 0;
};

TEST_F(ConsoleHostTest, SettingsComeFromTheCommandLineInCodePage866) {
    ConsoleHost host(args, Console{out.file(), err.file(), false, 80}, stop_signal);
    SettingsRecord settings{};
    EXPECT_EQ(host.RunSettingsDialog(settings), 10);
    EXPECT_EQ(settings.SourceName.view(), "\xA7\xA0\xAF\xA8\xE1\xEC.wav");
    EXPECT_EQ(settings.TargetName.view(), "??.lvt");
    EXPECT_NE(settings.InverseSignal, 0);
}

// The final wait ending at once is shown by every whole run in converter_test.cpp: a run
// that completes returns only once its final wait has ended.
TEST_F(ConsoleHostTest, AStopSignalIsTheCancelCommand) {
    ConsoleHost host(args, Console{out.file(), err.file(), false, 80}, stop_signal);
    ASSERT_TRUE(host.OpenProgressWindow());
    EXPECT_FALSE(host.PollAbort());
    EXPECT_FALSE(host.PollAbort());
    EXPECT_EQ(host.StopSignal(), 0);
    stop_signal = SIGTERM;
    EXPECT_TRUE(host.PollAbort());
    EXPECT_EQ(host.StopSignal(), SIGTERM);
    EXPECT_EQ(err.Text(), "") << "no progress off a terminal";
}

TEST_F(ConsoleHostTest, ProgressLineIsDrawnOnATerminalAndClearedAtTheEnd) {
    ConsoleHost host(args, Console{out.file(), err.file(), true, 60}, stop_signal);
    ASSERT_TRUE(host.OpenProgressWindow());
    EXPECT_FALSE(host.PollAbort());
    const std::string drawn = err.Text();
    EXPECT_EQ(drawn.rfind("\r[", 0), 0u) << drawn;
    EXPECT_NE(drawn.find(" 25% Загрузка файла..."), std::string::npos) << drawn;
    host.CloseProgressWindow();
    const std::string cleared = err.Text().substr(drawn.size());
    std::string blank(console::Utf8Length(drawn) + 1, ' ');  // the line less its "\r", framed by two
    blank.front() = blank.back() = '\r';
    EXPECT_EQ(cleared, blank);
    EXPECT_EQ(out.Text(), "");
}

TEST_F(ConsoleHostTest, ErrorMessagesAreUtf8AndNameTheirFile) {
    ConsoleHost host(args, Console{out.file(), err.file(), false, 80}, stop_signal);
    // Messages 1 and 3 concern the recording, 2 and 4 the tape image.
    for (std::uint8_t number = 1; number <= 4; ++number)
        host.ShowErrorMessage(number, RunTexts().Errors[number - 1]);
    EXPECT_EQ(err.Text(),
              "korvel-convert: Исходный файл не найден: запись.wav\n"
              "korvel-convert: Ошибка создания файла: 日本.lvt\n"
              "korvel-convert: Ошибка чтения файла: запись.wav\n"
              "korvel-convert: Ошибка записи файла: 日本.lvt\n");
}

}  // namespace
}  // namespace korvel::convert
