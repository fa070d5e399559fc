#pragma once

#include <functional>
#include <string>

#include "game/app/ModalDialog.h"

class ParentsGate;

namespace eng {
class Label;
class MenuItemSprite;
}  // namespace eng

// The parents' gate on the screen: before anything leaves the app (a web or
// store page, the video page, the maker's app list, a share) the game asks a
// grown-up the sum of ParentsGate, typed on a keypad of digits. Only the
// right sum lets the action through, once; a wrong one asks a new sum, the
// third in a row locks the gate for a minute. The close button and the Back
// key refuse the action.
class ParentsGateLayer : public ModalDialog {
public:
    static constexpr int kTag = 9102;
    // Keys 0..9 are the digits.
    static constexpr int kEraseKey = 10;
    static constexpr int kSubmitKey = 11;
    static constexpr int kKeyCount = 12;

    // Shows the gate over the running page for an action that opens `what`
    // (shown to the parent). `passed` runs once the right sum is entered and the
    // gate has gone. False, with a log line, when the gate cannot be shown (no
    // page showing, or a gate already open): the action is refused.
    static bool ask(const std::string& what, std::function<void()> passed);
    // The gate on the running scene, or null.
    static ParentsGateLayer* current();

    void pressKey(int key);
    // The key's button (0..9, kEraseKey, kSubmitKey).
    eng::Node* keyItem(int key) const;
    eng::Node* closeItem = nullptr;
    eng::Label* questionLabel = nullptr;
    eng::Label* entryLabel = nullptr;
    eng::Label* messageLabel = nullptr;

    ParentsGate& gate() const;
    const std::string& purpose() const { return _purpose; }

    void update(float dt) override;

protected:
    ParentsGateLayer() = default;
    bool initWithPurpose(const std::string& what, std::function<void()> passed);
    void onBack() override { refuse(); }
    void refuse();
    void refresh();
    void shake(eng::Node* node, const eng::Vec2& home);

private:
    std::string _purpose;
    std::function<void()> _passed;
    eng::MenuItemSprite* _keys[kKeyCount] = {};
    eng::Node* _entryBox = nullptr;
    bool _wasLocked = false;
    int _shownSeconds = -1;
};
