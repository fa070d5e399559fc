/*
 * Gives a node button behaviour: a press shrinks it, a release inside plays the click sound and
 * then, after a pause, runs the caller's action. The four touch callbacks keep no state of their
 * own; they share the captured node and judge a touch by its position alone. The node's tag
 * decides how far this goes, since the sibling picture and the action are tied to kHitAreaTag.
 */
#include "game/more/HomeButtonTouch.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "game/app/GameApp.h"
#include "game/app/Resourses.h"

namespace {

// The touch is converted into the node's own space, hence a rectangle starting at 0, 0.
bool isInside(eng::Node* target, eng::Touch* touch) {
    const eng::Size& size = target->getContentSize();
    return eng::Rect(0, 0, size.width, size.height)
        .containsPoint(target->convertToNodeSpace(touch->getLocation()));
}

void scaleButton(eng::Node* target, float scale) {
    target->setScale(scale);
    if (target->getTag() != HomeButtonTouch::kHitAreaTag || !target->getParent()) return;
    if (eng::Node* picture = target->getParent()->getChildByTag(HomeButtonTouch::kPictureTag))
        picture->setScale(scale);
}

}  // namespace

void HomeButtonTouch::attach(eng::Node* hitArea, std::function<void()> action) {
    if (!hitArea) return;
    eng::EventListenerTouchOneByOne* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [hitArea](eng::Touch* touch, eng::Event*) {
        if (!isInside(hitArea, touch)) return false;
        scaleButton(hitArea, kPressedScale);
        return true;
    };
    listener->onTouchMoved = [hitArea](eng::Touch* touch, eng::Event*) {
        // Sliding back in does not shrink the button again, but a release there still clicks.
        if (!isInside(hitArea, touch)) scaleButton(hitArea, 1.0f);
    };
    listener->onTouchEnded = [hitArea, action](eng::Touch* touch, eng::Event*) {
        // Restored before the hit test, so a release outside leaves full size too.
        scaleButton(hitArea, 1.0f);
        if (!isInside(hitArea, touch)) return;
        eng::AudioEngine::getInstance()->playEffect(Resourses::getInstance()->audio.p_pressed, false, 1.0f,
                                                    0.0f, 1.0f);
        // Other tags get the scaling and sound without the action.
        if (hitArea->getTag() != kHitAreaTag) return;
        // The parent runs the delay; a hit area without one runs it itself.
        eng::Node* page = hitArea->getParent() ? hitArea->getParent() : hitArea;
        page->runAction(eng::Sequence::create(eng::DelayTime::create(kDelay), eng::CallFunc::create(action)));
    };
    listener->onTouchCancelled = [hitArea](eng::Touch*, eng::Event*) { scaleButton(hitArea, 1.0f); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               hitArea);
}

void HomeButtonTouch::goHome() {
    eng::Scene* home = GameApp::createHomeScene();
    if (!home) {
        eng::log("promotion: cannot build the home screen; staying on this page");
        return;
    }
    eng::Director::getInstance()->replaceScene(home);
}
