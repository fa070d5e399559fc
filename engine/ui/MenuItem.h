#pragma once

#include <functional>

#include "engine/core/Node.h"

namespace eng {

using MenuCallback = std::function<void(Ref* sender)>;
using SEL_MenuHandler = void (Ref::*)(Ref* sender);
#define menu_selector(_SELECTOR) static_cast<eng::SEL_MenuHandler>(&_SELECTOR)

// Something a Menu can press. The menu calls selected() when a finger goes
// down on it (or slides onto it), unselected() when the finger leaves or
// lifts, and activate() when the finger lifts while still on it.
class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);
    static MenuItem* create(Ref* target, SEL_MenuHandler selector);
    ~MenuItem() override;

    bool init() override;
    bool initWithCallback(const MenuCallback& callback);

    // Runs the callback if the item is enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return _selected; }

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    void setCallback(const MenuCallback& callback) { _callback = callback; }
    void setTarget(Ref* target, SEL_MenuHandler selector);

    // (0, 0, content size) in the parent's space: what the menu hit-tests.
    Rect rect() const { return getBoundingBox(); }
    // True when the design point lies on the item (its own node space, so scale and rotation count).
    bool containsWorldPoint(const Vec2& worldPoint) const;

    std::string describe() const override;

protected:
    MenuItem();

    MenuCallback _callback;
    bool _selected = false;
    bool _enabled = true;
};

}  // namespace eng
