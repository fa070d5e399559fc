#pragma once

#include <initializer_list>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Layer.h"

namespace eng {

class EventListenerTouchOneByOne;
class MenuItem;
class Touch;

// A layer of MenuItems that handles their touches: it claims a touch that
// begins on an enabled, visible item and swallows it, so nothing under the
// menu hears it. The pressed item shows selected; sliding off unselects it
// (sliding onto another item selects that one); lifting the finger on the
// selected item activates it. Items are children positioned relative to
// the menu's origin, which sits at the centre of the screen by default.
class Menu : public Layer {
public:
    static Menu* create();
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    static Menu* create(std::initializer_list<MenuItem*> items);
    ~Menu() override;

    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;

    // A disabled menu claims no touches (its items keep their own state).
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    // Lines the items up through the menu's origin, centred, padding between them.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5.0f); }
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally() { alignItemsHorizontallyWithPadding(5.0f); }
    void alignItemsHorizontallyWithPadding(float padding);

    MenuItem* getSelectedItem() const { return _selectedItem; }
    EventListenerTouchOneByOne* getTouchListener() const { return _listener; }

    void onExit() override;
    std::string describe() const override;

protected:
    Menu() = default;

    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    // The topmost enabled, visible item under the touch, or null.
    MenuItem* getItemForTouch(Touch* touch) const;
    bool isShownOnScreen() const;
    void setSelectedItem(MenuItem* item);

    RefPtr<EventListenerTouchOneByOne> _listener;
    RefPtr<MenuItem> _selectedItem;  // while tracked
    Touch* _trackedTouch = nullptr;
    bool _enabled = true;
};

}  // namespace eng
