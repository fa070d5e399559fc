/*
 * Keeps an item's callback and its enabled and selected flags. selected() and unselected() just
 * record the state of the press; activate() runs the callback, and does nothing for a disabled
 * item or one without a callback.
 */
#include "engine/ui/MenuItem.h"

#include <new>

namespace eng {

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

MenuItem* MenuItem::create() {
    return create(MenuCallback());
}

MenuItem* MenuItem::create(const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItem();
    if (item && item->initWithCallback(callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItem* MenuItem::create(Ref* target, SEL_MenuHandler selector) {
    MenuItem* item = create();
    if (item) item->setTarget(target, selector);
    return item;
}

bool MenuItem::init() {
    return initWithCallback(MenuCallback());
}

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

// Fills the same slot as setCallback(), so the later call wins; a null target or selector empties
// it.
void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector) {
    // The target is not retained: it is the page that owns the menu.
    if (target && selector) {
        _callback = [target, selector](Ref* sender) { (target->*selector)(sender); };
    } else {
        _callback = nullptr;
    }
}

void MenuItem::activate() {
    if (!_enabled || !_callback) return;
    // The callback may remove the item (or its whole page) from the tree.
    RefPtr<MenuItem> keep(this);
    // A copy is called because the callback may set a new one on this item, which would destroy
    // the function while it runs.
    MenuCallback callback = _callback;
    callback(this);
}

void MenuItem::selected() {
    _selected = true;
}
void MenuItem::unselected() {
    _selected = false;
}

void MenuItem::setEnabled(bool enabled) {
    _enabled = enabled;
    // Enabling the item again does not bring the press back.
    if (!enabled) _selected = false;
}

bool MenuItem::containsWorldPoint(const Vec2& worldPoint) const {
    // In the item's own space the scale is already undone: at scale 2, a point 180 to the right of
    // the corner is tested as 90 against the unscaled width.
    Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, getContentSize()).containsPoint(local);
}

std::string MenuItem::describe() const {
    return "MenuItem tag=" + std::to_string(getTag()) + (_enabled ? "" : " disabled") +
           (_selected ? " selected" : "");
}

}  // namespace eng
