/*
 * Shows a short title animation and reports its end through one callback. init builds the picture
 * and the input listeners, while onEnter starts the time limit. The timer, a lifted finger and a
 * released Back key all lead to finish, where the _finished flag lets only the first one through.
 * The scene does not choose what follows; that is left to the callback.
 */
#include "desktop/host/IntroScene.h"

#include <utility>

#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/render/Label.h"
#include "game/app/Resourses.h"

// The scene is autoreleased, so the caller must run or retain it soon and must not delete it. Null
// means that allocation or init failed.
IntroScene* IntroScene::create(std::function<void()> onEnd) {
    auto* scene = new (std::nothrow) IntroScene();
    if (scene && scene->init()) {
        scene->_onEnd = std::move(onEnd);
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool IntroScene::init() {
    if (!eng::Scene::init()) return false;
    addChild(eng::LayerColor::create(eng::Color4B(255, 244, 214, 255)), 0);

    // Five coloured blocks pop up and hop in a row, one after another.
    const eng::Color4B colours[] = {{239, 83, 80, 255},
                                    {255, 167, 38, 255},
                                    {102, 187, 106, 255},
                                    {66, 165, 245, 255},
                                    {171, 71, 188, 255}};
    for (int i = 0; i < 5; ++i) {
        eng::LayerColor* block = eng::LayerColor::create(colours[i], 90, 90);
        // Makes the position refer to the anchor set next, the block's centre, so that it also
        // grows from its centre.
        block->setIgnoreAnchorPointForPosition(false);
        block->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        // Puts the centres at x = 640, 800, 960, 1120 and 1280, a row centred on 960.
        block->setPosition(960 + (i - 2) * 160.0f, 380);
        block->setScale(0.0f);
        block->setTag(kBlockTag + i);
        // Each block starts 0.15 s after the one before: the last waits 0.6 s and reaches full
        // size at 1.0 s.
        block->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.15f * i), eng::EaseBackOut::create(eng::ScaleTo::create(0.4f, 1.0f)),
            eng::RepeatForever::create(eng::Sequence::create(
                eng::JumpBy::create(0.8f, eng::Vec2(0, 0), 60, 1), eng::DelayTime::create(0.4f)))));
        addChild(block, 1);
    }
    // The parent reads Chinese, the child sees the English name: both, each
    // popping in and then breathing, so the screen is never still.
    const eng::Color3B ink(90, 60, 40);
    struct Line {
        const char* text;
        float size;
        float y;
        float delay;
        eng::Color3B colour;
    };
    // The delays bring the lines in from top to bottom. The hint is last: it starts at 0.9 s and
    // is at full size by 1.35 s, well inside the three seconds of the intro.
    const Line lines[] = {{"Tuppo 宝宝学单词", 104, 700, 0.1f, ink},
                          {"Tuppo's First Words", 76, 580, 0.35f, eng::Color3B(200, 90, 40)},
                          {"点一下开始  tap to start", 44, 160, 0.9f, eng::Color3B(120, 100, 80)}};
    for (int i = 0; i < 3; ++i) {
        const Line& line = lines[i];
        eng::Label* label = eng::Label::createWithTTF(line.text, Resourses::getInstance()->font, line.size);
        // A label that cannot be made is left out; the intro still runs and ends without it.
        if (!label) continue;
        label->setPosition(960, line.y);
        label->setColor(line.colour);
        label->setScale(0.0f);
        label->setTag(kTitleTag + i);
        // The two titles swell to 1.05 and back in 1.8 s. The hint keeps its size and fades to
        // opacity 90 and back in 1.2 s.
        eng::FiniteTimeAction* breathe =
            i < 2 ? static_cast<eng::FiniteTimeAction*>(eng::RepeatForever::create(
                        eng::Sequence::create(eng::EaseSineInOut::create(eng::ScaleTo::create(0.9f, 1.05f)),
                                              eng::EaseSineInOut::create(eng::ScaleTo::create(0.9f, 1.0f)))))
                  : static_cast<eng::FiniteTimeAction*>(eng::RepeatForever::create(eng::Sequence::create(
                        eng::FadeTo::create(0.6f, 90), eng::FadeTo::create(0.6f, 255))));
        label->runAction(eng::Sequence::create(eng::DelayTime::create(line.delay),
                                               eng::EaseBackOut::create(eng::ScaleTo::create(0.45f, 1.0f)),
                                               breathe));
        addChild(label, 2);
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    // Returning true claims the touch; without it onTouchEnded would not be called and a tap could
    // not end the intro.
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch*, eng::Event*) { finish(); };
    // Both listeners are tied to this scene, because their lambdas hold a plain `this`.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::EventKeyboard::KeyCode code, eng::Event*) {
        if (code == eng::EventKeyboard::KeyCode::KEY_BACK) finish();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void IntroScene::onEnter() {
    eng::Scene::onEnter();
    // Started on entering, so time between creation and display does not count. The name must
    // match the one finish unschedules.
    scheduleOnce([this](float) { finish(); }, kDuration, "intro-end");
}

void IntroScene::finish() {
    if (_finished) return;
    // Set before the callback, so that a call back into finish from there returns at once.
    _finished = true;
    unschedule("intro-end");
    // Comes last because the callback may replace this scene; no member is used after it.
    if (_onEnd) _onEnd();
}
