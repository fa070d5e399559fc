/*
 * Turns one finger at a time into a press on a child item. The listener passes the touch phases to
 * four handlers: a successful begin stores the touch in _trackedTouch and its item in
 * _selectedItem, and the later phases ignore other touches. Moves can change _selectedItem, even
 * to null while the finger is between items, with the touch still tracked. Ending, cancelling or
 * leaving the stage clears both, and ending is the one phase that activates an item.
 */
#include "engine/ui/Menu.h"

#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/ui/MenuItem.h"

namespace eng {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithItem(MenuItem* item) {
    return createWithArray({item});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu && menu->initWithArray(items)) {
        menu->autorelease();
        return menu;
    }
    // Reached when the allocation or the init failed; deleting null does nothing.
    delete menu;
    return nullptr;
}

Menu::~Menu() {
    _selectedItem = nullptr;
    // The listener's callbacks hold a bare this, so the dispatcher has to drop them before the
    // menu is gone.
    if (_listener) {
        if (EventDispatcher* dispatcher = getEventDispatcher()) dispatcher->removeEventListener(_listener);
        _listener = nullptr;
    }
}

bool Menu::init() {
    return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    Size win = Director::getInstance()->getWinSize();
    // With the anchor ignored, the position places the menu's origin and not its middle: on a 960
    // x 640 screen an item at (0, 0) shows at (480, 320).
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(win);
    setPosition(Vec2(win.width * 0.5f, win.height * 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    int z = 0;
    for (MenuItem* item : items) {
        // Null entries are skipped and use up no z: {a, null, b} puts a at 0 and b at 1, so later
        // items lie above earlier ones.
        if (item) addChild(item, z++);
    }

    _listener = EventListenerTouchOneByOne::create();
    if (!_listener) return false;
    _listener->setSwallowTouches(true);
    // The result tells the dispatcher whether the menu claims the touch; the other three callbacks
    // matter only after a claim.
    _listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    _listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    _listener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    _listener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    EventDispatcher* dispatcher = getEventDispatcher();
    if (!dispatcher) return false;
    dispatcher->addEventListenerWithSceneGraphPriority(_listener, this);
    return true;
}

void Menu::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

void Menu::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->getTag() : 0);
}

void Menu::addChild(Node* child, int localZOrder, int tag) {
    // A null child passes this test and is left to Layer::addChild().
    if (child && !dynamic_cast<MenuItem*>(child)) {
        log("menu: only menu items can be added to a menu");
        return;
    }
    Layer::addChild(child, localZOrder, tag);
}

void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child && !dynamic_cast<MenuItem*>(child)) {
        log("menu: only menu items can be added to a menu");
        return;
    }
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // The touch stays tracked, so lifting now activates nothing, while sliding onto another item
    // still selects that one.
    if (child && child == _selectedItem) setSelectedItem(nullptr);
    Layer::removeChild(child, cleanup);
}

void Menu::setEnabled(bool enabled) {
    _enabled = enabled;
    if (!enabled && _selectedItem) {
        _selectedItem->unselected();
        setSelectedItem(nullptr);
        _trackedTouch = nullptr;
    }
}

void Menu::setSelectedItem(MenuItem* item) {
    _selectedItem = item;
}

bool Menu::isShownOnScreen() const {
    // Visibility is a flag on each node, so a hidden ancestor is found only by walking up to the
    // root.
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::getItemForTouch(Touch* touch) const {
    Vec2 location = touch->getLocation();
    const std::vector<Node*>& children = getChildren();
    // Last drawn is on top: it gets the touch first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(location)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // A second finger is refused while the first is tracked; false leaves the touch to other
    // listeners.
    if (!_enabled || _trackedTouch || !isShownOnScreen()) return false;
    // The hit test trusts the order of the child list, so pending z changes have to be applied
    // first.
    sortAllChildren();
    MenuItem* item = getItemForTouch(touch);
    if (!item) return false;
    _trackedTouch = touch;
    setSelectedItem(item);
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (touch != _trackedTouch) return;
    MenuItem* current = getItemForTouch(touch);
    // Staying on the same item, or on none, must not call selected() or unselected() again.
    if (current == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    setSelectedItem(current);
    if (_selectedItem) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch* touch) {
    if (touch != _trackedTouch) return;
    // The press is cleared before activate() runs, because the callback may remove or destroy this
    // menu; no member is read after it.
    _trackedTouch = nullptr;
    // Keep the item (and so this menu's child) alive through its callback.
    RefPtr<MenuItem> item = _selectedItem;
    // The finger was lifted off the items, so there is nothing to activate.
    if (!item) return;
    setSelectedItem(nullptr);
    item->unselected();
    item->activate();
}

void Menu::onTouchCancelled(Touch* touch) {
    if (touch != _trackedTouch) return;
    _trackedTouch = nullptr;
    if (_selectedItem) _selectedItem->unselected();
    setSelectedItem(nullptr);
}

void Menu::onExit() {
    // A menu leaving the stage mid-press forgets the press.
    if (_selectedItem) _selectedItem->unselected();
    setSelectedItem(nullptr);
    _trackedTouch = nullptr;
    Layer::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starting at -padding leaves one gap fewer than there are items. Heights 40 and 60 with
    // padding 10 make 110: y starts at 55, the first item is centred at 35, the second at -25.
    float height = -padding;
    for (Node* child : getChildren())
        height += child->getContentSize().height * std::fabs(child->getScaleY()) + padding;
    float y = height / 2.0f;
    for (Node* child : getChildren()) {
        // The absolute value lets an item mirrored by a negative scale take up its full size.
        float h = child->getContentSize().height * std::fabs(child->getScaleY());
        child->setPosition(Vec2(0.0f, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : getChildren())
        width += child->getContentSize().width * std::fabs(child->getScaleX()) + padding;
    // Runs from the left edge in child order: widths 40 and 60 with padding 10 start at -55 and
    // are centred at -35 and 25.
    float x = -width / 2.0f;
    for (Node* child : getChildren()) {
        float w = child->getContentSize().width * std::fabs(child->getScaleX());
        child->setPosition(Vec2(x + w / 2.0f, 0.0f));
        x += w + padding;
    }
}

std::string Menu::describe() const {
    return "Menu tag=" + std::to_string(getTag()) + (_enabled ? "" : " disabled");
}

}  // namespace eng
