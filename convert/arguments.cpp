/*
 * Turns the command line into either a usable pair of names or one message that refuses it, and
 * builds the help and version texts. One pass over the arguments sets flags, gathers names and
 * keeps the first unknown option; the checks then run in order of precedence. Source and Target
 * are filled only when every check passes, so a caller looks at Help, Version and Error before
 * using them.
 */
#include "convert/arguments.h"

#include <string_view>
#include <vector>

#include "console/terminal_text.h"

namespace korvel::convert {

Arguments ParseArguments(std::span<const char* const> args) {
    Arguments parsed;
    std::vector<std::string> names;
    bool options_done = false;
    for (const char* raw : args) {
        const std::string_view arg(raw);
        // The size test makes a lone "-" a name, and an empty argument goes the same way without
        // arg[0] being read. Options are compared whole, so "-ih" is unknown, not -i with -h.
        if (!options_done && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                options_done = true;
            } else if (arg == "--help" || arg == "-h") {
                parsed.Help = true;
            } else if (arg == "--version") {
                parsed.Version = true;
            } else if (arg == "--inverse" || arg == "-i") {
                parsed.Inverse = true;
            } else if (parsed.Error.empty()) {
                // The message goes to the terminal: the option is shown escaped, as names are.
                parsed.Error = "неизвестный ключ: " + console::EscapeUtf8(arg);
            }
            // An unknown option does not end the pass: a --help further on must still be seen.
            continue;
        }
        names.emplace_back(arg);
    }
    // At most one of the two flags is left set, and the names gathered so far are dropped.
    if (parsed.Help || parsed.Version) {
        parsed.Version = parsed.Version && !parsed.Help;
        parsed.Error.clear();
        return parsed;
    }
    // Comes before the count, so "-x a.wav" is told of the option, not of a missing name.
    if (!parsed.Error.empty()) return parsed;
    if (names.size() != 2) {
        parsed.Error = names.size() < 2 ? "нужны два имени: исходный WAV-файл и LVT-файл"
                                        : "лишние аргументы: нужны ровно два имени";
        return parsed;
    }
    // An argument of "" counts towards the two names, so only this check stops it.
    for (const std::string& name : names) {
        if (name.empty()) {
            parsed.Error = "пустое имя файла";
            return parsed;
        }
    }
    parsed.Source = names[0];
    parsed.Target = names[1];
    return parsed;
}

// `program` goes in as it stands, so the caller escapes it first. The codes listed repeat the
// kExit constants and must change with them.
std::string HelpText(const std::string& program) {
    return "Использование: " + program +
           " [--inverse] ИСХОДНЫЙ.WAV ЦЕЛЕВОЙ.LVT\n"
           "\n"
           "Читает запись кассеты компьютера LVOV (WAV, 8 бит без знака, один канал;\n"
           "44-байтовый заголовок пропускается, частота дискретизации любая) и сохраняет\n"
           "найденный на ней файл как образ ленты LVT. Существующий ЦЕЛЕВОЙ.LVT\n"
           "перезаписывается.\n"
           "\n"
           "  -i, --inverse  сигнал записан в обратной полярности\n"
           "  -h, --help     эта справка\n"
           "  --version      версия программы\n"
           "  --             дальше только имена файлов\n"
           "\n"
           "Пока стандартный поток ошибок - терминал, на нём виден ход чтения. В конце\n"
           "печатаются имя файла с ленты, сводка заголовка (тип:начало,конец,запуск) и\n"
           "контрольная сумма данных. Ctrl-C, SIGTERM и SIGHUP останавливают чтение: уже\n"
           "прочитанные байты остаются в LVT-файле, сводка печатается. Повторный сигнал\n"
           "прерывает программу сразу.\n"
           "\n"
           "Код возврата:\n"
           "  0    файл прочитан полностью\n"
           "  1    исходный файл не найден\n"
           "  2    ошибка создания файла\n"
           "  3    ошибка чтения файла\n"
           "  4    ошибка записи файла\n"
           "  5    запись кончилась раньше, чем файл на ленте\n"
           "  64   неверные аргументы\n"
           "  74   файл прочитан полностью, но сводку не удалось вывести\n"
           "  129  остановлено сигналом SIGHUP\n"
           "  130  остановлено по Ctrl-C\n"
           "  143  остановлено сигналом SIGTERM\n"
           "  203  нет памяти для буфера сэмплов\n";
}

// KORVEL_VERSION has to be a string literal macro, since it is joined to its neighbours at compile
// time.
std::string VersionText() { return "korvel-convert " KORVEL_VERSION "\n"; }

}  // namespace korvel::convert
