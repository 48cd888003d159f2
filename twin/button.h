#pragma once
// A push button: a caption with an optional ~hot~ letter, a command, normal or default; drawn
// with its shadow. Pressing puts its command back for later (info: the button). The mouse: a
// press follows the pointer inside the same handling until release, drawn pressed while
// inside; released inside, it presses. Keys: Space while focused, Alt plus the hot letter,
// the plain hot letter in post-process, the default broadcast (14) while it holds the default
// role. A focused button takes the default role and gives it back when it loses the focus.
#include <string>
#include <string_view>

#include "view.h"

namespace twin {

enum : std::uint8_t { bfNormal = 0x00, bfDefault = 0x01, bfLeftJust = 0x02, bfBroadcast = 0x04 };

class Button : public View {
public:
    Button(const Rect& bounds, std::string_view title, std::uint16_t command, std::uint8_t flags);
    void draw() override;
    void handleEvent(Event& event) override;
    void setState(std::uint16_t flag, bool enable) override;
    virtual void press();

    std::uint16_t command() const { return command_; }
    bool isDefault() const { return amDefault_; }

private:
    void drawState(bool down);
    std::string title_;
    std::uint16_t command_;
    std::uint8_t flags_;
    bool amDefault_;
};

}  // namespace twin
