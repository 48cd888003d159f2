/*
 * Turns the argument list into one Arguments value in a single pass from left to right, and holds
 * the text printed for --help. A bad argument doesn't end the pass: its message goes to
 * parsed.Error and reading goes on, so a help or version request further along can still win. main
 * tests Help, Version and Error before it uses the other fields, which may hold half-read settings
 * whenever Error is set. When an option with a value is repeated, the last one counts.
 */
#include "rescue/cli/arguments.h"

#include <charconv>
#include <string_view>

#include "console/command_line.h"
#include "console/terminal_text.h"

namespace korvel::rescue {

Arguments ParseArguments(std::span<const char* const> args) {
    Arguments parsed;
    bool options_done = false;
    // Keeps the first message only, so the user is told of the leftmost bad argument and not of
    // errors that follow from it. An empty message leaves Error empty, which the last check before
    // the return relies on.
    const auto fail = [&parsed](std::string message) {
        if (parsed.Error.empty()) parsed.Error = std::move(message);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg(args[i]);
        if (console::IsOperand(arg, options_done)) {
            parsed.Recordings.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // An option's value: after "=", or the next argument.
        std::string_view name = arg, value;
        bool has_value = false;
        // Only arguments starting with "--" are split, and at the first "=": "--output=a=b" gives
        // the name "--output" and the value "a=b". A short option such as "-j=4" keeps its whole
        // text as the name, matches no branch and is refused as unknown.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        // Called only from the branches whose option needs a value. Without "=" it moves i on, so
        // the loop doesn't read the value again as an argument of its own. The next argument is
        // taken whatever it looks like: "-o --list" names a folder "--list" and doesn't turn
        // listing on.
        const auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                fail("ключу " + console::EscapeUtf8(name) + " нужно значение");
                return false;
            }
            value = args[++i];
            return true;
        };
        // Every option without a value has to be in this list as well as in the chain below. One
        // missing here would accept "--name=value" and silently drop the value.
        const bool flag = name == "--help" || name == "-h" || name == "--version" || name == "--list" ||
                          name == "--json" || name == "--inverse" || name == "-i" ||
                          name == "--force" || name == "-f" || name == "--merge" ||
                          name == "--no-listing" || name == "--html";
        // Skipping the chain leaves the flag unset, so "--help=yes" ends as an error and prints no
        // help.
        if (flag && has_value) {
            fail("ключ " + console::EscapeUtf8(name) + " не принимает значения");
            continue;
        }
        if (name == "--help" || name == "-h") {
            parsed.Help = true;
        } else if (name == "--version") {
            parsed.Version = true;
        } else if (name == "--list") {
            parsed.List = true;
        } else if (name == "--json") {
            parsed.Json = true;
        } else if (name == "--inverse" || name == "-i") {
            parsed.Inverse = true;
        } else if (name == "--force" || name == "-f") {
            parsed.Force = true;
        } else if (name == "--merge") {
            parsed.Merge = true;
        } else if (name == "--html") {
            parsed.Html = true;
        } else if (name == "--no-listing") {
            // A later --listing changes only the form and doesn't set Listings again, so
            // --no-listing holds wherever it stands.
            parsed.Listings = false;
        } else if (name == "--listing") {
            // The value can be missing only when the option is the last argument, so this continue
            // also ends the loop.
            if (!take_value()) continue;
            if (value == "raw") parsed.ListingForm = formats::ListingForm::Raw;
            else if (value == "utf8") parsed.ListingForm = formats::ListingForm::Unicode;
            else fail("--listing: raw или utf8, а не " + console::EscapeUtf8(value));
        } else if (name == "-o" || name == "--output") {
            if (!take_value()) continue;
            // Reached by "--output=" or by an empty next argument; the empty name is still stored,
            // but Error keeps the run from using it.
            if (value.empty()) fail("пустое имя папки");
            parsed.OutputDir = value;
        } else if (name == "-j" || name == "--jobs") {
            if (!take_value()) continue;
            std::size_t jobs = 0;
            // from_chars takes no leading space or plus sign, and no minus for an unsigned type.
            // An empty or too large number shows in ec. "4x" parses as 4 but stops at the "x", so
            // end must also reach the end of the value. Zero is refused because Jobs == 0 already
            // means that no number was given.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
            if (ec != std::errc() || end != value.data() + value.size() || jobs == 0)
                fail("-j: нужно целое число больше нуля, а не " + console::EscapeUtf8(value));
            else
                parsed.Jobs = jobs;
        } else if (name == "--channel") {
            if (!take_value()) continue;
            // ChannelMode::Best has no word here: it is what remains when --channel isn't given.
            if (value == "left") parsed.Channel = ChannelMode::Left;
            else if (value == "right") parsed.Channel = ChannelMode::Right;
            else if (value == "mix") parsed.Channel = ChannelMode::Mix;
            else fail("--channel: left, right или mix, а не " + console::EscapeUtf8(value));
        } else {
            // Shows the whole argument, with any "=value", as the user typed it.
            fail("неизвестный ключ: " + console::EscapeUtf8(arg));
        }
    }
    // Help and version need no recording and override every earlier error, so this return has to
    // come before the check of the recordings.
    if (parsed.Help || parsed.Version) {
        parsed.Error.clear();
        return parsed;
    }
    // Goes through fail, so a bad option found in the loop is reported ahead of missing
    // recordings.
    fail(console::NamesError(parsed.Recordings, "не указано ни одной записи", "пустое имя записи"));
    return parsed;
}

// Only the program name varies. The defaults, accepted words and exit codes are written out by
// hand, so a change to ParseArguments, Arguments or the kExit constants has to be repeated here.
std::string HelpText(const std::string& program) {
    return "Использование: " + program +
           " [КЛЮЧИ] ЗАПИСЬ...\n"
           "\n"
           "Находит все файлы на записи кассеты компьютера LVOV (WAV, W64, AIFF, FLAC и\n"
           "другие форматы libsndfile; 8-32 бита или с плавающей точкой; моно или стерео;\n"
           "любая частота от 8 кГц) и сохраняет каждый как образ ленты NN-ИМЯ.lvt, как\n"
           "только он прочитан. Файлы каждой записи идут в свою подпапку, названную по\n"
           "записи (\"-\" - стандартный ввод, подпапка stdin), вместе с её отчётом\n"
           "report.txt и report.json. Печатает отчёт: номер, место на записи, имя, тип,\n"
           "адреса или длину, байты, KC и состояние. Файл с теми же байтами, что уже лежит\n"
           "на месте, не ошибка.\n"
           "Ctrl-C, SIGTERM или SIGHUP: найденное сохраняется, отчёт печатается, код 128+N;\n"
           "второй сигнал завершает программу сразу.\n"
           "\n"
           "  -o, --output ПАПКА  куда писать файлы (по умолчанию текущая папка)\n"
           "  -j, --jobs N        сколько записей читать одновременно (по умолчанию по\n"
           "                      числу ядер)\n"
           "  --list              ничего не писать, только отчёт\n"
           "  --json              отчёт в виде JSON\n"
           "  --html              ещё и страницу report.html в папке каждой записи: где на\n"
           "                      записи файлы, и сигнал у каждого сомнительного байта\n"
           "  --channel КАНАЛ     left, right или mix (по умолчанию читаются оба, и каждый\n"
           "                      файл берётся с того, где он лучше)\n"
           "  -i, --inverse       считать сигнал записанным в обратной полярности (иначе она\n"
           "                      определяется по стартовым битам)\n"
           "  -f, --force         заменять существующие файлы с другими байтами (иначе они\n"
           "                      не трогаются)\n"
           "  --merge             собрать каждую программу из её копий (сохранённых на\n"
           "                      стороне несколько раз, прочитанных с обоих каналов стерео,\n"
           "                      с нескольких записей): каждый байт - тот, за который\n"
           "                      увереннее голосуют копии. Копии пишутся как обычно, а\n"
           "                      собранный файл - в подпапку merged папки первой копии, под\n"
           "                      её номером и именем (merged/NN-ИМЯ.lvt)\n"
           "  --listing ВИД       листинг рядом с файлом Бейсика (NN-ИМЯ.bas) и текстом SAVE\n"
           "                      (NN-ИМЯ.txt): utf8 (по умолчанию, кириллица в UTF-8)\n"
           "                      или raw (байты машины, как их печатает LIST)\n"
           "  --no-listing        листингов не писать\n"
           "  -h, --help          эта справка\n"
           "  --version           версия программы\n"
           "  --                  дальше только имена записей\n"
           "\n"
           "Код возврата (при нескольких причинах - первая по списку после 0):\n"
           "  0  все найденные файлы прочитаны полностью\n"
           "  128+N  остановлено сигналом N (найденное сохранено)\n"
           "  2  неверные аргументы\n"
           "  7  отчёт не удалось вывести (стандартный вывод закрыт или полон)\n"
           "  3  запись не открывается или не читается\n"
           "  4  файл не удалось записать (или другой уже есть, а --force не задан)\n"
           "  5  на записи не найдено ни одного файла\n"
           "  1  хотя бы один файл неполный или с ошибками кадра\n"
           "  6  все файлы полные и без ошибок кадра, но в каком-то есть сомнительные байты\n"
           "     (запас самого неясного бита меньше 0,35 от ясного, байт прочитан на\n"
           "     выпадении или ссылка Бейсика указывает не на следующую строку; место\n"
           "     каждого - в отчёте, запас - на странице --html)\n"
           "  С --merge собранный файл входит в код возврата как файл: 1, если в нём\n"
           "  недостаёт байтов, 6, если они все есть, но в каких-то нет уверенности. Если\n"
           "  байты все есть, его копии в код возврата больше не входят.\n"
           "\n"
           "Смещение постоянной составляющей, шум, полосу магнитофона, скорость ленты и её\n"
           "плавание, выпадения и полярность программа находит сама; в отчёте у каждого\n"
           "файла - частота пилот-тона в герцах (скорость) и полярность (+ прямая,\n"
           "- обратная).\n";
}

}  // namespace korvel::rescue
