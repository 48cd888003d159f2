#pragma once
// The base of everything on the screen: a rectangle relative to its owner that draws itself,
// handles events and may carry a part of a dialog's data record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "colors.h"
#include "draw_buffer.h"
#include "event.h"
#include "geometry.h"

namespace twin {

class Group;
class Window;

// Option bits.
enum : std::uint16_t {
    ofSelectable = 0x001,
    ofTopSelect = 0x002,
    ofFirstClick = 0x004,
    ofFramed = 0x008,
    ofPreProcess = 0x010,
    ofPostProcess = 0x020,
    ofCenterX = 0x100,
    ofCenterY = 0x200,
    ofCentered = 0x300,
};

// State bits.
enum : std::uint16_t {
    sfVisible = 0x001,
    sfCursorVis = 0x002,
    sfCursorIns = 0x004,
    sfShadow = 0x008,
    sfActive = 0x010,
    sfSelected = 0x020,
    sfFocused = 0x040,
    sfDragging = 0x080,
    sfDisabled = 0x100,
    sfModal = 0x200,
    sfExposed = 0x800,
};

// Help contexts: the program's views all have 0; a window being dragged reports 1.
enum : std::uint16_t { hcNoContext = 0, hcDragging = 1 };

class View {
public:
    explicit View(const Rect& bounds);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry, relative to the owner.
    Point origin;
    Point size;
    Rect getBounds() const { return {origin, origin + size}; }
    Rect getExtent() const { return {{0, 0}, size}; }
    virtual void changeBounds(const Rect& bounds);  // moves/resizes and redraws
    void moveTo(int x, int y);
    Point makeGlobal(Point local) const;
    Point makeLocal(Point global) const;
    bool mouseInView(Point global) const;  // the point lies inside this view's visible extent

    // Owner chain.
    Group* owner() const { return owner_; }

    // Flags.
    std::uint16_t options = 0;
    std::uint16_t eventMask = evMouseDown | evKeyDown | evCommand;
    std::uint16_t state = sfVisible;
    std::uint16_t helpCtx = hcNoContext;
    bool getState(std::uint16_t mask) const { return (state & mask) == mask; }
    virtual void setState(std::uint16_t flag, bool enable);
    virtual std::uint16_t getHelpCtx() const;  // hcDragging while dragged, else helpCtx

    // Drawing. draw() composes the whole view through the write operations; drawView() draws
    // it now if it is exposed. Writes are clipped to the owners and hidden where views above
    // cover the cells; cells under a shadow take the shadow attribute.
    virtual void draw();
    void drawView();
    bool exposed() const;
    void writeBuf(int x, int y, int w, const DrawBuffer& buf, int bufOffset = 0);
    void writeChar(int x, int y, char ch, std::uint8_t attr, int count);
    void writeStr(int x, int y, std::string_view text, std::uint8_t attr);

    // Colours: the scheme of the nearest window among the owners (a view outside any window
    // gets the gray scheme).
    virtual const ColorScheme& colors() const;

    // What kind of view this is, without a run-time type search: the draw and the idle step
    // ask on every poll, so these are plain virtual calls.
    virtual Group* asGroup() { return nullptr; }
    virtual const Group* asGroup() const { return nullptr; }
    virtual Window* asWindow() { return nullptr; }
    virtual const Window* asWindow() const { return nullptr; }

    // The text cursor, relative to the view; shown by the terminal while the view is focused.
    Point cursor;
    void setCursor(int x, int y);
    void showCursor();
    void hideCursor();
    void blockCursor();
    void normalCursor();

    // Events.
    virtual void handleEvent(Event& event);
    void clearEvent(Event& event);  // kind becomes nothing, info this view; code stays
    void putEvent(const Event& event);  // the application's put-back
    // Waits for the next mouse event of the kinds in `mask` (a mouse-up always ends a
    // tracking loop); false when the event is of another kind. Used to follow the mouse
    // inside one handling.
    bool mouseEvent(Event& event, std::uint16_t mask);

    // Data transfer of a dialog's record.
    virtual std::size_t dataSize() const { return 0; }
    virtual void getData(void* record) { (void)record; }
    virtual void setData(const void* record) { (void)record; }

    // Whether a command may end the modal view (validation); true by default.
    virtual bool valid(std::uint16_t command) { (void)command; return true; }

    // Focus.
    bool focus();   // makes the view and its owners selected; false if refused
    void select();  // makes the view current in its owner (if selectable)
    void makeFirst();  // brings the view to the top of its owner's z-order

    // Modal loops end through the owner chain's modal view.
    virtual void endModal(std::uint16_t command);
    virtual std::uint16_t execute() { return cmCancel; }

private:
    friend class Group;
    friend class Application;
    Group* owner_ = nullptr;

    // A row segment on its way to the screen, clipped and masked level by level up the owner
    // chain. `src` null: a dry run that only tells whether any cell of it is exposed.
    struct Span;
    static bool putSpan(const View* view, int y, int x1, int x2, const Span* src, bool shadow);
    static bool maskSpan(const Group* group, std::size_t above, int y, int x1, int x2,
                         const Span* src, bool shadow);
    void writeSpan(int x, int y, int w, const Span& src);
};

}  // namespace twin
