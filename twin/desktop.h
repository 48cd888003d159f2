#pragma once
// The area between the menu bar and the status line: a shaded background under the windows.
#include "group.h"

namespace twin {

class Desktop : public Group {
public:
    explicit Desktop(const Rect& bounds);
    void draw() override;  // the pattern, then the windows
};

}  // namespace twin
