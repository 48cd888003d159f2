#pragma once
// Hot letters of ~marked~ captions and the keys that reach them.
#include <cstdint>
#include <string_view>

#include "event.h"

namespace twin {

// The upper-case form of a code-page-866 letter (Latin or Cyrillic); other bytes unchanged.
char UpperCp866(char ch);

// The first ~marked~ character of a caption, upper-cased; 0 when there is none.
char HotLetter(std::string_view caption);

// Whether a key event reaches a hot letter: Alt plus the (Latin) letter always; the plain
// letter, in either case, only when `plainAllowed`.
bool IsHotKey(const Event& event, char hot, bool plainAllowed);

}  // namespace twin
