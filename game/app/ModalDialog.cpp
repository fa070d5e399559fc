/*
 * Runs a dialog over the running scene while the scene beneath is held. initDialog builds a
 * transparent black layer with an empty content node scaled to zero, and a subclass fills that
 * node with makePanel, makeLabel and makeButton. Entering the scene starts the dimming and the
 * growth and calls setBlocking, which turns on the shared input lock, pauses the listeners of
 * sibling layers and pauses the actions and schedules beneath. close and vanishThen end the dialog
 * by removing it, and onExit then undoes the blocking from the lists recorded on entry. The block
 * counts are shared by every dialog.
 */
#include "game/app/ModalDialog.h"

#include <unordered_map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/GameApp.h"
#include "game/app/Resourses.h"

using namespace eng;

namespace {

const char* const kToastSheet = "toastlayer/image/toast.plist";
const char* const kPanelFrame = "tost_bg.png";
// The panel art's corners are drawn at this fraction, so that small buttons
// keep round corners of a button's size.
constexpr float kCornerScale = 0.55f;
// Opacity of the black cover, out of 255, so the page shows through at about a third of its
// brightness.
constexpr uint8_t kDim = 170;

// How many modals currently block each layer; entries exist only while > 0.
// Every blocked node is retained by the modal that blocked it, so no entry
// outlives its node.
std::unordered_map<Node*, int>& blockCounts() {
    static std::unordered_map<Node*, int> counts;
    return counts;
}

}  // namespace

const Color3B ModalDialog::kInk(92, 58, 30);

ModalDialog::~ModalDialog() {
    // Covers a dialog destroyed while it still blocks; after a normal onExit the flag is already
    // false.
    if (_blocking) setBlocking(false);
}

bool ModalDialog::initDialog(int tag) {
    if (!initWithColor(Color4B(0, 0, 0, 0))) return false;
    setTag(tag);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // The sheet is shared by every dialog, so it is registered only when it is not there yet.
    if (!frames->isSpriteFramesWithFileLoaded(kToastSheet)) frames->addSpriteFramesWithFile(kToastSheet);
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    _content = Node::create();
    // The node's origin is the middle of the visible area, so subclasses place their parts
    // relative to the centre: x = -190 is left of the middle.
    _content->setPosition(director->getVisibleOrigin() + Vec2(visible.width / 2, visible.height / 2));
    _content->setScale(0);
    addChild(_content, 1);

    // Every touch that no button of the dialog takes ends here.
    auto* touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

bool ModalDialog::showOnRunningScene(const std::string& refused) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        log("dialog: no page is showing to ask on; %s", refused.c_str());
        return false;
    }
    // The scene is already running, so adding the dialog also enters it, and the blocking starts
    // within this call.
    scene->addChild(this, kZOrder, getTag());
    return true;
}

void ModalDialog::onEnter() {
    LayerColor::onEnter();
    // A dialog can enter more than once; the flag keeps a second Back listener from being added,
    // which would answer one key press twice.
    if (!_keyListening) {
        _keyListening = true;
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event*) {
            if (key == EventKeyboard::KeyCode::KEY_BACK && !_closing) onBack();
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
    runAction(FadeTo::create(0.1f, kDim));
    // The call-back tests _closing because vanishThen leaves this action in place: a dialog that
    // has begun to leave must not report itself ready.
    _content->runAction(Sequence::create(EaseBackOut::create(ScaleTo::create(kGrowSeconds, 1)),
                                         CallFunc::create([this] { _ready = !_closing; })));
    // Needs the parent, since both the layers and the nodes to hold are found among the dialog's
    // siblings.
    setBlocking(true);
}

void ModalDialog::onExit() {
    setBlocking(false);
    LayerColor::onExit();
}

// The shared count decides when listeners really change. With two modals over one layer the count
// goes 1, 2; the first release brings it to 1 and the layer stays paused, the second brings it to
// 0, erases the entry and resumes the listeners.
void ModalDialog::blockSiblingLayers(Node* modal, bool block, std::vector<RefPtr<Node>>& blocked) {
    auto& counts = blockCounts();
    if (!block) {
        // After a Director teardown the listeners are gone with it.
        const bool live = Director::getGeneration() != 0;
        for (Node* node : blocked) {
            auto it = counts.find(node);
            if (it != counts.end() && --it->second <= 0) {
                counts.erase(it);
                if (live)
                    Director::getInstance()->getEventDispatcher()->resumeEventListenersForTarget(node, true);
            }
        }
        blocked.clear();
        return;
    }
    // A non-empty list means this modal already holds its layers; going on would count them twice
    // for one release.
    if (!blocked.empty() || !modal || !modal->getParent()) return;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    for (Node* sibling : modal->getParent()->getChildren()) {
        // A sibling with the modal's own tag keeps its input, and so does one that is not a Layer,
        // by the test below.
        if (sibling == modal || sibling->getTag() == modal->getTag()) continue;
        if (!dynamic_cast<Layer*>(sibling)) continue;
        blocked.push_back(sibling);
        // Only the first modal to block a layer pauses it, together with its descendants; later
        // ones just raise the count.
        if (++counts[sibling] == 1) dispatcher->pauseEventListenersForTarget(sibling, true);
    }
}

void ModalDialog::setBlocking(bool on) {
    // Makes repeated calls harmless: onExit followed by the destructor releases once, and a second
    // switch-on cannot store this dialog's own lock as the earlier state.
    if (on == _blocking) return;
    _blocking = on;
    if (GameApp* game = GameApp::getInstance()) {
        if (on) {
            // The earlier state is kept rather than assumed to be off, so a lock the page had
            // already set is still on after the dialog.
            _lockWasOn = game->inputLocked;
            game->inputLocked = true;
        } else {
            game->inputLocked = _lockWasOn;
        }
    }
    blockSiblingLayers(this, on, _blocked);
    holdPageStill(on);
}

// Walks everything beneath the dialog's siblings with an explicit stack and records each node it
// pauses. Actions and schedules have separate lists because a node may have had one of them paused
// already and not the other. The dialog's own subtree is left out, so its animations and updates
// go on.
void ModalDialog::holdPageStill(bool hold) {
    Director* director = Director::getInstance();
    const bool live = Director::getGeneration() != 0;
    if (!hold) {
        for (Node* node : _heldActions) {
            // With generation 0 there is nothing to resume, and the lists are only emptied.
            if (live) director->getActionManager()->resumeTarget(node);
        }
        for (Node* node : _heldSchedules) {
            if (live) director->getScheduler()->resumeTarget(node);
        }
        _heldActions.clear();
        _heldSchedules.clear();
        return;
    }
    if (!_heldActions.empty() || !_heldSchedules.empty() || !getParent()) return;
    ActionManager* actions = director->getActionManager();
    Scheduler* scheduler = director->getScheduler();
    // Only what runs now is paused, so what the page had paused itself stays paused after.
    std::vector<Node*> stack;
    for (Node* sibling : getParent()->getChildren())
        if (sibling != this) stack.push_back(sibling);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!actions->isTargetPaused(node)) {
            actions->pauseTarget(node);
            _heldActions.push_back(node);
        }
        if (!scheduler->isTargetPaused(node)) {
            scheduler->pauseTarget(node);
            _heldSchedules.push_back(node);
        }
        for (Node* child : node->getChildren()) stack.push_back(child);
    }
}

void ModalDialog::close() {
    if (_closing) return;
    _closing = true;
    _ready = false;
    if (GameApp* game = GameApp::getInstance()) game->playClick();
    // The page beneath stays deaf until the dialog has left the stage: the
    // Back key that closes it must not reach the page too.
    setOpacity(0);
    // Ends a growth still in progress, which would otherwise set the scale against the shrinking,
    // and drops its pending ready call-back.
    _content->stopAllActions();
    _content->runAction(EaseBackIn::create(ScaleTo::create(kGrowSeconds, 0)));
    // The delay equals the shrinking time, so the dialog is removed as the panel reaches zero;
    // that removal runs onExit and frees the page.
    runAction(Sequence::create(DelayTime::create(kGrowSeconds), RemoveSelf::create()));
}

// A dialog already closing ignores the call, and `then` is never run. Otherwise `then` runs before
// RemoveSelf, so the input lock is still on when it starts.
void ModalDialog::vanishThen(std::function<void()> then) {
    if (_closing) return;
    _closing = true;
    _ready = false;
    setVisible(false);
    runAction(Sequence::create(CallFunc::create(std::move(then)), RemoveSelf::create()));
}

Vec2 ModalDialog::screenCentre(const Node* node) {
    // A null node gives the same value as a real point at the origin, so callers that must tell
    // them apart check first.
    if (!node) return Vec2::ZERO;
    const Size size = node->getContentSize();
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// The art is sized up and scaled back down so that only its corners shrink. For 640 x 300 the
// sprite is set to about 1164 x 545 and drawn at 0.55, which is 640 x 300 again. The unscaled
// holder lets callers place children in the units of `size`.
Node* ModalDialog::makePanel(const Size& size, const Color3B& tint) {
    Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName(kPanelFrame, Rect(100, 100, 796, 510));
    // Without the frame the caller gets an empty node instead of null, so adding children to it
    // still works.
    if (!panel) return Node::create();
    panel->setContentSize(Size(size.width / kCornerScale, size.height / kCornerScale));
    panel->setScale(kCornerScale);
    panel->setColor(tint);
    Node* holder = Node::create();
    holder->setContentSize(size);
    holder->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setPosition(Vec2(size.width / 2, size.height / 2));
    holder->addChild(panel);
    return holder;
}

Label* ModalDialog::makeLabel(const std::string& text, float fontSize, const Color3B& colour) {
    Label* label = Label::createWithTTF(text, Resourses::getInstance()->font, fontSize);
    if (label) label->setTextColor(Color4B(colour.r, colour.g, colour.b, 255));
    return label;
}

MenuItemSprite* ModalDialog::makeButton(const std::string& text, const Size& size, const Color3B& tint,
                                        float fontSize, const MenuCallback& callback) {
    auto face = [&](float scale, uint8_t shade) -> Node* {
        // The shade darkens each channel in integer steps: a tint of 200 at shade 215 becomes 168,
        // while shade 255 leaves it unchanged. The panel's centred anchor makes the smaller
        // pressed face shrink towards its middle.
        Node* node =
            makePanel(size, Color3B(tint.r * shade / 255, tint.g * shade / 255, tint.b * shade / 255));
        node->setScale(scale);
        if (Label* label = makeLabel(text, fontSize, kInk)) {
            label->setPosition(Vec2(size.width / 2, size.height / 2));
            node->addChild(label, 1);
        }
        return node;
    };
    Node* normal = face(1.0f, 255);
    Node* pressed = face(0.92f, 215);
    return MenuItemSprite::create(normal, pressed, callback);
}
