#include "convert/converter.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "common/cp866.h"
#include "convert/arguments.h"
#include "convert/command_line_files.h"
#include "console/terminal_text.h"
#include "engine/progress_info.h"

namespace korvel::convert {
namespace {

std::string Line(const char* label, const std::string& value) {
    return std::string(label) + value + "\n";
}

std::string TextOf(const PText* text) { return text ? console::EscapeCp866(text->view()) : std::string(); }

// What stopped a run, as the summary words it.
std::string StopCause(int signal) {
    switch (signal) {
    case SIGINT: return "по Ctrl-C";
    case SIGTERM: return "сигналом SIGTERM";
    case SIGHUP: return "сигналом SIGHUP";
    default: return "сигналом " + std::to_string(signal);
    }
}

std::string Outcome(const RunResult& result, int stop_signal) {
    switch (result.End) {
    case RunEnd::Complete: return "файл прочитан полностью";
    case RunEnd::SamplesRanOut: return "запись кончилась раньше, чем файл на ленте";
    case RunEnd::CopyStopped: return "копирование остановлено " + StopCause(stop_signal);
    case RunEnd::Cancelled: return "остановлено " + StopCause(stop_signal) + " до начала копирования";
    case RunEnd::Failed: return "ошибка";
    case RunEnd::NoWindow:
    case RunEnd::SettingsCancelled: break;
    }
    return "чтение не состоялось";
}

// What the progress window shows at the end, line by line, less its prompt to press the
// button, and how the run ended. The target is shown by the name it was given.
std::string Summary(const RunResult& result, int stop_signal, const Arguments& args) {
    std::string out;
    out += Line("Записывается:  ", console::EscapeUtf8(args.Target));
    out += Line("Читается:      ", TextOf(ProgressInfo.ReadingName));
    out += Line("Всего сэмплов: ", std::to_string(ProgressInfo.SampleCount));
    out += Line("Текущий сэмпл: ", std::to_string(ProgressInfo.SamplePos));
    out += Line("Информация:    ", TextOf(ProgressInfo.InfoText));
    out += Line("KC:            ", TextOf(ProgressInfo.ChecksumText));
    out += Line("Итог:          ", Outcome(result, stop_signal));
    return out;
}

}  // namespace

bool IsStopSignal(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

int ExitStatus(const RunResult& result, int stop_signal) {
    switch (result.End) {
    case RunEnd::Complete: return kExitComplete;
    case RunEnd::SamplesRanOut: return kExitSamplesRanOut;
    case RunEnd::Cancelled:
    case RunEnd::CopyStopped:
        return IsStopSignal(stop_signal) ? kExitSignalBase + stop_signal : kExitInternal;
    case RunEnd::Failed:
        return result.Message >= 1 && result.Message <= 4 ? result.Message : kExitInternal;
    case RunEnd::NoWindow:
    case RunEnd::SettingsCancelled: break;
    }
    return kExitInternal;
}

int RunConverter(std::span<const char* const> args, const Console& console,
                 const volatile std::sig_atomic_t& stop_signal, FileAccess& files) {
    const std::string program = args.empty() ? "korvel-convert" : console::EscapeUtf8(args[0]);
    const Arguments parsed = ParseArguments(args.empty() ? args : args.subspan(1));
    if (parsed.Help) {
        std::fputs(HelpText(program).c_str(), console.Out);
        return kExitComplete;
    }
    if (parsed.Version) {
        std::fputs(VersionText().c_str(), console.Out);
        return kExitComplete;
    }
    if (!parsed.Error.empty()) {
        std::fprintf(console.Err, "%s: %s\nПодробнее: %s --help\n", program.c_str(),
                     parsed.Error.c_str(), program.c_str());
        return kExitUsage;
    }

    ConsoleHost host(parsed, console, stop_signal);
    CommandLineFiles named(files, parsed.Source, parsed.Target);
    const RunResult result = ReadTape(host, named);
    const int status = ExitStatus(result, host.StopSignal());
    if (!host.WindowOpened()) return status;
    // The summary is the run's answer on the console (the checksum is nowhere else). A full
    // or closed standard output loses it: a run that went well then fails; any other status
    // already tells of a failure and stands.
    const std::string summary = Summary(result, host.StopSignal(), parsed);
    const bool written = std::fputs(summary.c_str(), console.Out) >= 0 &&
                         std::fflush(console.Out) == 0 && std::ferror(console.Out) == 0;
    if (written) return status;
    std::fprintf(console.Err, "korvel-convert: не удалось вывести сводку\n");
    std::fflush(console.Err);
    return status == kExitComplete ? kExitSummaryLost : status;
}

}  // namespace korvel::convert
