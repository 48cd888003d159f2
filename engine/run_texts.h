#pragma once
// The conversion run's own texts, in code page 866: the progress phases, the placeholders and
// the four error messages. Converted from their UTF-8 sources once, on first use.
#include <cstdint>

#include "text.h"

namespace korvel {

struct RunTextSet {
    PText SourceDefault;   // "SOUND001.WAV"
    PText TargetDefault;   // "OUT.LVT"
    PText UnknownName;     // "[неизвестен]"
    PText NotAvailable;    // "[недоступна]"
    PText Synchronising;   // "Синхронизация..."
    PText HeaderSearch;    // "Поиск заголовка..."
    PText BodySearch;      // "Поиск тела файла..."
    PText Loading;         // "Загрузка файла..."
    PText Done;            // "Всё! Жмите кнопку..."
    PText Errors[4];       // messages 1 to 4, at index number - 1
};

const RunTextSet& RunTexts();

// The text of error message `number` (1 to 4); an empty text for any other number.
const PText& ErrorMessageText(std::uint8_t number);

}  // namespace korvel
