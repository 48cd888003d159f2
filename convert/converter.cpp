#include "convert/converter.h"

#include <cstdio>
#include <string>

#include "common/cp866.h"
#include "convert/arguments.h"
#include "convert/command_line_files.h"
#include "convert/terminal_text.h"
#include "engine/progress_info.h"

namespace korvel::convert {
namespace {

std::string Line(const char* label, const std::string& value) {
    return std::string(label) + value + "\n";
}

std::string TextOf(const PText* text) { return text ? EscapeCp866(text->view()) : std::string(); }

const char* Outcome(const RunResult& result) {
    switch (result.End) {
    case RunEnd::Complete: return "файл прочитан полностью";
    case RunEnd::SamplesRanOut: return "запись кончилась раньше, чем файл на ленте";
    case RunEnd::CopyStopped: return "копирование остановлено по Ctrl-C";
    case RunEnd::Cancelled: return "остановлено по Ctrl-C до начала копирования";
    case RunEnd::Failed: return "ошибка";
    case RunEnd::NoWindow:
    case RunEnd::SettingsCancelled: break;
    }
    return "чтение не состоялось";
}

// What the progress window shows at the end, line by line, less its prompt to press the
// button, and how the run ended. The target is shown by the name it was given.
std::string Summary(const RunResult& result, const Arguments& args) {
    std::string out;
    out += Line("Записывается:  ", EscapeUtf8(args.Target));
    out += Line("Читается:      ", TextOf(ProgressInfo.ReadingName));
    out += Line("Всего сэмплов: ", std::to_string(ProgressInfo.SampleCount));
    out += Line("Текущий сэмпл: ", std::to_string(ProgressInfo.SamplePos));
    out += Line("Информация:    ", TextOf(ProgressInfo.InfoText));
    out += Line("KC:            ", TextOf(ProgressInfo.ChecksumText));
    out += Line("Итог:          ", Outcome(result));
    return out;
}

}  // namespace

int ExitStatus(const RunResult& result) {
    switch (result.End) {
    case RunEnd::Complete: return kExitComplete;
    case RunEnd::SamplesRanOut: return kExitSamplesRanOut;
    case RunEnd::Cancelled:
    case RunEnd::CopyStopped: return kExitInterrupted;
    case RunEnd::Failed:
        return result.Message >= 1 && result.Message <= 4 ? result.Message : kExitInternal;
    case RunEnd::NoWindow:
    case RunEnd::SettingsCancelled: break;
    }
    return kExitInternal;
}

int RunConverter(std::span<const char* const> args, const Console& console,
                 const volatile std::sig_atomic_t& interrupted, FileAccess& files) {
    const std::string program = args.empty() ? "korvel-convert" : EscapeUtf8(args[0]);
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

    ConsoleHost host(parsed, console, interrupted);
    CommandLineFiles named(files, parsed.Source, parsed.Target);
    const RunResult result = ReadTape(host, named);
    if (host.WindowOpened()) {
        std::fputs(Summary(result, parsed).c_str(), console.Out);
        std::fflush(console.Out);
    }
    return ExitStatus(result);
}

}  // namespace korvel::convert
