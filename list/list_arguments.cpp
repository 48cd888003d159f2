/*
 * Turns the argument list into flags, file names and at most one error, and supplies the help
 * text. The loop runs on past an unknown option, so a later help or version request is still seen
 * and can override the error; the check of the names comes last.
 */
#include "list/list_arguments.h"

#include <string_view>

#include "console/command_line.h"
#include "console/terminal_text.h"

namespace korvel::list {

ListArguments ParseListArguments(std::span<const char* const> args) {
    ListArguments parsed;
    bool options_done = false;
    for (const char* raw : args) {
        const std::string_view arg(raw);
        if (console::IsOperand(arg, options_done)) parsed.Files.emplace_back(arg);
        else if (arg == "--") options_done = true;
        else if (arg == "--help" || arg == "-h") parsed.Help = true;
        else if (arg == "--version") parsed.Version = true;
        else if (arg == "--hex" || arg == "-x") parsed.Hex = true;
        else if (arg == "--json") parsed.Json = true;
        else if (parsed.Error.empty()) parsed.Error = "неизвестный ключ: " + console::EscapeUtf8(arg);
    }
    // Help and version need no files, so with either set the names are not checked and an unknown
    // option is forgiven.
    if (parsed.Help || parsed.Version) parsed.Error.clear();
    else if (parsed.Error.empty())
        parsed.Error = console::NamesError(parsed.Files, "не указано ни одного файла", "пустое имя файла");
    return parsed;
}

std::string ListHelpText(const std::string& program) {
    // The exit statuses described here repeat the kExit constants of list_arguments.h in words, so
    // a change to one needs the other.
    return "Использование: " + program +
           " [КЛЮЧИ] ФАЙЛ.lvt...\n"
           "\n"
           "Показывает образы ленты LVOV: заголовок (тип, имя как байты и как на экране\n"
           "машины, адреса или длину, байты, KC, как его печатает машина, полон ли файл),\n"
           "затем листинг программы на Бейсике (D3), текст SAVE (EA) или шестнадцатеричный\n"
           "дамп с адресами (D0 и прочие типы). Строки с изъянами отмечены строкой \"'!\"\n"
           "после них.\n"
           "\n"
           "  -x, --hex    шестнадцатеричный дамп для файла любого типа\n"
           "  --json       только поля заголовка, в виде JSON\n"
           "  -h, --help   эта справка\n"
           "  --version    версия программы\n"
           "  --           дальше только имена файлов\n"
           "\n"
           "Код возврата (при нескольких причинах - наибольший):\n"
           "  0  все файлы показаны и полны\n"
           "  1  файл неполный или обещает больше байт, чем в нём есть\n"
           "  2  неверные аргументы\n"
           "  3  файл не читается, не образ LVT или оборван в заголовке\n";
}

}  // namespace korvel::list
