/*
 * Converts the program's wording from UTF-8 literals to code page 866 in one pass and then hands
 * out that same read-only set to every caller, so windows and menus never convert text themselves.
 */
#include "program_texts.h"

#include "common/cp866.h"

namespace korvel {
namespace {

ProgramTexts Convert() {
    auto c = [](const char* utf8) { return cp866::FromUtf8(utf8); };
    ProgramTexts t;
    t.MenuRead = c("Прочитать");
    t.MenuAbout = c("О программе");
    t.StatusQuit = c("~Alt-X~ Выход");
    t.AboutText = c("    KORVEL 0.11");
    t.SettingsTitle = c("Начальные данные");
    t.SourceLabel = c("Исходный файл (WAV)");
    t.TargetLabel = c("Файл-результат (LVT)");
    t.BrowseButton = c("Выбор");
    t.InverseBox = c("Инверсный сигнал");
    t.YesButton = c("Да");
    t.NoButton = c("Нет");
    t.OpenTitle = c("Открыть файл");
    t.SaveTitle = c("Сохранить файл");
    t.NameLabel = c("Имя");
    t.SourceWildcard = c("*.WAV");
    t.TargetWildcard = c("*.LVT");
    t.ProgressTitle = c("Прогресс");
    t.StopButton = c("Хватит!");
    // Every label is padded to 15 characters, so all values start in the 16th column.
    t.WritingFormat = c("Записывается:  %s");
    t.ReadingFormat = c("Читается:      %s");
    // The %d of the two sample lines pairs with the number arguments that RefreshProgress binds,
    // and each %s with a text argument, so a specifier and its binding must change together.
    t.SampleCountFormat = c("Всего сэмплов: %d");
    t.SamplePosFormat = c("Текущий сэмпл: %d");
    t.OperationFormat = c("Операция:      %s");
    t.InfoFormat = c("Информация:    %s");
    t.ChecksumFormat = c("KC:            %s");  // Latin K and C
    return t;
}

}  // namespace

const ProgramTexts& Texts() {
    // Built by the first call and kept until the program exits, so references into it stay valid.
    static const ProgramTexts texts = Convert();
    return texts;
}

}  // namespace korvel
