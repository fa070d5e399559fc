/*
 * Puts a keypad dialog over the running scene and passes its presses to the shared ParentsGate,
 * running the stored callback only after the right sum. The question, the typed digits, the count
 * of wrong answers and the lock live in that gate, so they outlast any one dialog. The layer keeps
 * just the purpose, the callback and what it last showed of a lock. pressKey() changes the gate
 * and refresh() redraws from it, while update() follows the lock's clock, which runs out without a
 * key press.
 */
#include "game/app/ParentsGateLayer.h"

#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/GameApp.h"
#include "game/app/ParentsGate.h"

using namespace eng;

namespace {

const Color3B kDigitTint(185, 215, 255);
const Color3B kEraseTint(255, 200, 150);
const Color3B kSubmitTint(150, 225, 140);
const Color3B kWarn(200, 60, 40);
// Columns stand 200 apart and rows 170 apart (y -140 and -310), so keys of this size leave a gap
// of 30 both ways.
const Size kKeySize(170, 140);

}  // namespace

bool ParentsGateLayer::ask(const std::string& what, std::function<void()> passed) {
    if (current()) {
        log("parents' gate: already open; %s is refused", what.c_str());
        return false;
    }
    auto* layer = new (std::nothrow) ParentsGateLayer();
    if (!layer || !layer->initWithPurpose(what, std::move(passed))) {
        // Not yet autoreleased, so a plain delete is right here; deleting null does nothing. The
        // callback goes with the layer and never runs.
        delete layer;
        log("parents' gate: could not be built; %s is refused", what.c_str());
        return false;
    }
    layer->autorelease();
    return layer->showOnRunningScene(what + " is refused (the parents' gate cannot be shown)");
}

// A gate that is already closing counts as none, so it does not make ask() refuse the next action.
ParentsGateLayer* ParentsGateLayer::current() {
    Scene* scene = Director::getInstance()->getRunningScene();
    auto* layer = scene ? dynamic_cast<ParentsGateLayer*>(scene->getChildByTag(kTag)) : nullptr;
    return layer && !layer->isClosing() ? layer : nullptr;
}

// Goes through shared() on every call, since that is where a new Director is noticed and the gate
// reset.
ParentsGate& ParentsGateLayer::gate() const {
    return ParentsGate::shared();
}

bool ParentsGateLayer::initWithPurpose(const std::string& what, std::function<void()> passed) {
    if (!initDialog(kTag)) return false;
    _purpose = what;
    _passed = std::move(passed);
    // Each action asks its own question.
    gate().endLockIfOver();
    // newQuestion() also clears digits left in the shared gate by an earlier dialog. Under a
    // running lock the sum stays, so reopening changes nothing.
    if (!gate().isLocked()) gate().newQuestion();

    Node* box = content();
    box->addChild(makePanel(Size(1480, 960), Color3B::WHITE), 0);

    Label* title = makeLabel("家长验证", 58, kInk);
    questionLabel = makeLabel("", 66, kInk);
    Label* purposeLabel = makeLabel("请家长算一算，答对后打开：" + what, 34, kInk);
    entryLabel = makeLabel("", 84, kInk);
    messageLabel = makeLabel("", 36, kWarn);
    if (!title || !questionLabel || !purposeLabel || !entryLabel || !messageLabel) return false;
    title->setPosition(Vec2(0, 395));
    purposeLabel->setPosition(Vec2(0, 305));
    questionLabel->setPosition(Vec2(0, 215));
    entryLabel->setPosition(Vec2(0, 90));
    messageLabel->setPosition(Vec2(0, -10));
    for (Label* label : {title, purposeLabel, questionLabel, entryLabel, messageLabel})
        box->addChild(label, 2);
    _entryBox = makePanel(Size(440, 130), Color3B(255, 244, 214));
    _entryBox->setPosition(Vec2(0, 90));
    box->addChild(_entryBox, 1);

    std::vector<MenuItem*> items;
    // Two rows: 1..5 and Erase, 6..9, 0 and OK.
    const int order[kKeyCount] = {1, 2, 3, 4, 5, kEraseKey, 6, 7, 8, 9, 0, kSubmitKey};
    // Six keys to a row, by position and not by key: key 7 is at i = 7, so column 1 of the second
    // row, x = -500 + 200 = -300, y = -310.
    for (int i = 0; i < kKeyCount; ++i) {
        const int key = order[i];
        const bool digit = key < 10;
        const std::string text = digit ? std::to_string(key) : key == kEraseKey ? "删除" : "确定";
        const Color3B tint = digit ? kDigitTint : key == kEraseKey ? kEraseTint : kSubmitTint;
        MenuItemSprite* item =
            makeButton(text, kKeySize, tint, digit ? 72 : 50, [this, key](Ref*) { pressKey(key); });
        if (!item) return false;
        item->setPosition(Vec2(-500 + (i % 6) * 200, i < 6 ? -140 : -310));
        // Filed under the key number, not the position: 0 stands eleventh on the pad but is
        // _keys[0], as keyItem() expects.
        _keys[key] = item;
        items.push_back(item);
    }
    // The close button is optional: without its picture the dialog still opens, closeItem stays
    // null and Back still refuses.
    if (Sprite* normal = Sprite::createWithSpriteFrameName("tost_exit_nomal.png")) {
        Sprite* focus = Sprite::createWithSpriteFrameName("tost_exit_focus.png");
        if (MenuItemSprite* x = MenuItemSprite::create(normal, focus, [this](Ref*) { refuse(); })) {
            x->setPosition(Vec2(680, 420));
            closeItem = x;
            items.push_back(x);
        }
    }
    Menu* menu = Menu::createWithArray(items);
    menu->setPosition(Vec2::ZERO);
    box->addChild(menu, 3);

    // When the dialog opens during a lock, update() needs this flag to notice the lock's end and
    // bring the keys back.
    _wasLocked = gate().isLocked();
    refresh();
    if (_wasLocked)
        messageLabel->setString("答错三次了，请 " + std::to_string(gate().lockSecondsLeft()) + " 秒后再试。");
    scheduleUpdate();
    return true;
}

Node* ParentsGateLayer::keyItem(int key) const {
    return key >= 0 && key < kKeyCount ? _keys[key] : nullptr;
}

void ParentsGateLayer::pressKey(int key) {
    if (isClosing()) return;
    ParentsGate& g = gate();
    if (GameApp* game = GameApp::getInstance()) game->playClick();
    if (key >= 0 && key <= 9) {
        // The result can be ignored: a fourth digit leaves the entry as it was, and refresh()
        // draws the same three again.
        g.typeDigit(key);
        refresh();
        return;
    }
    if (key == kEraseKey) {
        g.erase();
        refresh();
        return;
    }
    if (key != kSubmitKey) return;
    switch (g.submit()) {
        case ParentsGate::Result::Typing:
            return;
        case ParentsGate::Result::Passed: {
            log("parents' gate passed: %s", _purpose.c_str());
            // Taken out of the member and cleared, so nothing can run it a second time. The lambda
            // holds its own copy and does not need the layer.
            std::function<void()> passed = std::move(_passed);
            _passed = nullptr;
            vanishThen([passed] {
                if (passed) passed();
            });
            return;
        }
        case ParentsGate::Result::Wrong:
            log("parents' gate: a wrong answer");
            // refresh() empties the message of an open gate, so the text has to be set after it.
            // The first wrong answer leaves 3 - 1 = 2 tries.
            refresh();
            messageLabel->setString("不对哦，请再算一次。还可以试 " + std::to_string(g.triesLeft()) +
                                    " 次。");
            shake(entryLabel, Vec2(0, 90));
            return;
        case ParentsGate::Result::Locked:
            log("parents' gate: three wrong answers, locked for a minute");
            _wasLocked = true;
            // Forgets the second last shown, so that update(0) writes the countdown at once
            // instead of waiting for the next frame.
            _shownSeconds = -1;
            refresh();
            update(0);
            shake(messageLabel, Vec2(0, -10));
            return;
    }
}

// Redraws everything but the message from the gate's state. An entry of 105 shows as "1 0 5"; an
// empty one shows a question mark, or nothing under a lock. The message is cleared only when the
// gate is open, so callers set theirs afterwards.
void ParentsGateLayer::refresh() {
    ParentsGate& g = gate();
    const bool locked = g.isLocked();
    questionLabel->setString(locked ? "请稍后再来" : g.questionText());
    std::string shown;
    for (char c : g.entry()) {
        if (!shown.empty()) shown += " ";
        shown += c;
    }
    entryLabel->setString(shown.empty() ? (locked ? "" : "？") : shown);
    _entryBox->setVisible(!locked);
    for (MenuItemSprite* key : _keys) {
        if (!key) continue;
        // A locked gate shows no keys to tap.
        key->setEnabled(!locked);
        key->setVisible(!locked);
    }
    if (!locked) messageLabel->setString("");
}

void ParentsGateLayer::update(float) {
    ParentsGate& g = gate();
    const bool locked = g.isLocked();
    if (_wasLocked && !locked) {
        // The minute is over: a fresh question and three fresh tries.
        _wasLocked = false;
        // Resets the count but draws no sum: the one that now appears was drawn by submit() at the
        // third wrong answer.
        g.endLockIfOver();
        refresh();
        messageLabel->setString("请再试一次。");
        return;
    }
    if (!locked) return;
    const int seconds = g.lockSecondsLeft();
    // Runs every frame, but the label is rewritten only when the whole second changes.
    if (seconds == _shownSeconds) return;
    _shownSeconds = seconds;
    messageLabel->setString("答错三次了，请 " + std::to_string(seconds) + " 秒后再试。");
}

// Drops the callback before closing, so the action cannot run. Wrong answers stay counted in the
// shared gate. After a pass the dialog is already closing, and a late Back does nothing.
void ParentsGateLayer::refuse() {
    if (isClosing()) return;
    log("parents' gate closed: %s stays closed", _purpose.c_str());
    _passed = nullptr;
    close();
}

void ParentsGateLayer::shake(Node* node, const Vec2& home) {
    // Stopping a shake halfway leaves the node off its place, and MoveBy is relative, so without
    // the reset to home quick repeats would make it drift. Two rounds of 12 out and back take 0.2
    // seconds.
    node->stopActionByTag(77);
    node->setPosition(home);
    Action* shaking = Repeat::create(
        Sequence::create(MoveBy::create(0.05f, Vec2(12, 0)), MoveBy::create(0.05f, Vec2(-12, 0))), 2);
    shaking->setTag(77);
    node->runAction(shaking);
}
