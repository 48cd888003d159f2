#pragma once
// A view made of subviews: owns them, keeps their z-order and Tab order (insertion order), a
// current view, three-phase event dispatch and the transfer of a data record in insertion
// order.
#include <functional>
#include <memory>
#include <vector>

#include "view.h"

namespace twin {

class Group : public View {
public:
    explicit Group(const Rect& bounds);
    ~Group() override;

    // Inserts a view on top of the z-order and at the end of the Tab order; applies the
    // centring options; a selectable view becomes current. Returns the view (still owned by
    // the group), or nullptr for a null argument.
    View* insert(std::unique_ptr<View> view);
    template <class T>
    T* insert(std::unique_ptr<T> view) { return static_cast<T*>(insert(std::unique_ptr<View>(std::move(view)))); }

    // Takes a view out of the group, giving it back to the caller.
    std::unique_ptr<View> remove(View* view);
    // Takes a view out and destroys it.
    void destroy(View* view);

    View* current() const { return current_; }
    void setCurrent(View* view);
    // Moves the selection to the next selectable view in Tab order (or the previous one);
    // wraps around.
    void selectNext(bool forwards);
    // The subviews in insertion (Tab) order.
    const std::vector<View*>& subviews() const { return tabOrder_; }
    View* firstThat(const std::function<bool(View*)>& test) const;  // in z-order, topmost first

    // Drawing: the group's background (nothing by default), then the subviews bottom to top.
    Group* asGroup() override { return this; }
    const Group* asGroup() const override { return this; }

    void draw() override;
    void redraw();

    // Dispatch: focused events (keys, commands) go to pre-process views, the current view,
    // then post-process views; mouse events to the topmost visible view under the pointer (a
    // press selects a selectable view first, consumed unless the view takes first clicks);
    // broadcasts to every subview.
    void handleEvent(Event& event) override;

    // Data: the sum of the subviews' sizes; transfer in insertion order.
    std::size_t dataSize() const override;
    void getData(void* record) override;
    void setData(const void* record) override;

    bool valid(std::uint16_t command) override;
    void setState(std::uint16_t flag, bool enable) override;

    // The modal loop: takes events and handles them until endModal; returns the command.
    std::uint16_t execute() override;
    void endModal(std::uint16_t command) override;

    // What the modal loop does with an event nobody cleared: drops it.
    virtual void eventError(Event& event) { (void)event; }

protected:
    std::uint16_t endState_ = 0;
    bool ending_ = false;

private:
    std::vector<std::unique_ptr<View>> owned_;
    std::vector<View*> tabOrder_;  // insertion order
    std::vector<View*> zOrder_;    // bottom first
    View* current_ = nullptr;
    friend class View;
};

}  // namespace twin
