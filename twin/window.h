#pragma once
// A framed window with a title and a colour scheme; movable by dragging its top border, with
// an optional close icon.
#include <string>
#include <string_view>

#include "group.h"

namespace twin {

enum : std::uint8_t { wfMove = 0x01, wfGrow = 0x02, wfClose = 0x04, wfZoom = 0x08 };

class Frame;

class Window : public Group {
public:
    // `title` is code page 866.
    Window(const Rect& bounds, std::string_view title);

    std::uint8_t flags = wfMove | wfClose;
    int palette = wpBlueWindow;  // scheme number: 0 blue, 1 cyan, 2 gray
    std::string title;

    const ColorScheme& colors() const override;
    Window* asWindow() override { return this; }
    const Window* asWindow() const override { return this; }
    void handleEvent(Event& event) override;  // cmClose: a modal window puts back cancel, a modeless one closes
    void setState(std::uint16_t flag, bool enable) override;
    virtual void close();  // takes the window off its owner and destroys it

    Frame* frame() const { return frame_; }

    // Follows the mouse from a press on the top border until release (the platform's move
    // loop); at least one column and row stay inside the owner, never above its top.
    void dragWindow(Event& event);

private:
    Frame* frame_ = nullptr;
};

// The frame of a window: border, title and close icon; a press on the top border starts a
// drag, a release on the close icon gives the close command.
class Frame : public View {
public:
    explicit Frame(const Rect& bounds);
    void draw() override;
    void handleEvent(Event& event) override;
};

}  // namespace twin
