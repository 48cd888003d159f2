/*
 * Converts the run's fixed texts from UTF-8 literals into length-prefixed records once, when the
 * first caller asks, and from then on hands out references to that single shared copy.
 */
#include "run_texts.h"

#include "common/cp866.h"

namespace korvel {
namespace {

PText Cp866Text(const char* utf8) {
    PText text;
    text.assign(cp866::FromUtf8(utf8));
    return text;
}

// Errors is filled so that message n sits at index n - 1, the offset ErrorMessageText subtracts;
// the order of these four lines is therefore the numbering.
RunTextSet BuildTexts() {
    RunTextSet t;
    t.SourceDefault = Cp866Text("SOUND001.WAV");
    t.TargetDefault = Cp866Text("OUT.LVT");
    t.UnknownName = Cp866Text("[неизвестен]");
    t.NotAvailable = Cp866Text("[недоступна]");
    t.Synchronising = Cp866Text("Синхронизация...");
    t.HeaderSearch = Cp866Text("Поиск заголовка...");
    t.BodySearch = Cp866Text("Поиск тела файла...");
    t.Loading = Cp866Text("Загрузка файла...");
    t.Done = Cp866Text("Всё! Жмите кнопку...");
    t.Errors[0] = Cp866Text("Исходный файл не найден");
    t.Errors[1] = Cp866Text("Ошибка создания файла");
    t.Errors[2] = Cp866Text("Ошибка чтения файла");
    t.Errors[3] = Cp866Text("Ошибка записи файла");
    return t;
}

}  // namespace

const RunTextSet& RunTexts() {
    static const RunTextSet texts = BuildTexts();
    return texts;
}

const PText& ErrorMessageText(std::uint8_t number) {
    static const PText none;
    // The test must precede the subtraction: number 0 would otherwise become index -1.
    if (number < 1 || number > 4) return none;
    return RunTexts().Errors[number - 1];
}

}  // namespace korvel
