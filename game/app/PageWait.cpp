/*
 * Delays the opening of a page until AssetResidency has nothing pending. openWhenReady either runs
 * the call-back at once or puts a hidden dialog over the running scene; its update then polls the
 * progress each frame, reveals the panel after the quiet time and finally hands the call-back to
 * vanishThen. Closing the dialog earlier drops the call-back with it.
 */
#include "game/app/PageWait.h"

#include <cstdio>
#include <new>
#include <utility>

#include "engine/base/AssetResidency.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

using namespace eng;

PageWait* PageWait::create(std::function<void()> open) {
    auto* wait = new (std::nothrow) PageWait();
    if (wait) wait->_open = std::move(open);
    if (wait && wait->init()) {
        wait->autorelease();
        return wait;
    }
    delete wait;
    return nullptr;
}

void PageWait::openWhenReady(std::function<void()> open) {
    if (!open) return;
    if (AssetResidency::isComplete()) {
        open();
        return;
    }
    if (current()) return;
    // Passes a copy, so `open` can still be called below if the dialog cannot be shown.
    PageWait* wait = create(open);
    // Without a page to wait over, opening now (and reading over the network) beats not opening.
    if (!wait || !wait->showOnRunningScene("the page opens without waiting for its files")) open();
}

PageWait* PageWait::current() {
    Scene* scene = Director::getInstance()->getRunningScene();
    auto* wait = scene ? dynamic_cast<PageWait*>(scene->getChildByTag(kTag)) : nullptr;
    // A wait that is closing does not count, so a new one may start while it shrinks away.
    return wait && !wait->isClosing() ? wait : nullptr;
}

bool PageWait::init() {
    if (!initDialog(kTag)) return false;
    Node* box = content();
    Node* panel = makePanel(Size(640, 300), Color3B(255, 250, 235));
    box->addChild(panel, 0);
    if (Sprite* mascot = Sprite::create("loading/image/L_loading1.png")) {
        // Brings the picture to a height of 170 whatever its own size: one 340 high is scaled by
        // 0.5.
        mascot->setScale(170.0f / mascot->getContentSize().height);
        mascot->setPosition(Vec2(-190, 0));
        mascot->runAction(RepeatForever::create(
            Sequence::create(RotateTo::create(0.3f, 8), RotateTo::create(0.3f, -8), nullptr)));
        box->addChild(mascot, 1);
    }
    Label* title = makeLabel("马上就好…", 56, kInk);
    _percent = makeLabel("0%", 44, kInk);
    if (!title || !_percent) return false;
    title->setPosition(Vec2(90, 40));
    box->addChild(title, 1);
    _percent->setPosition(Vec2(90, -50));
    box->addChild(_percent, 1);
    scheduleUpdate();
    return true;
}

void PageWait::onEnter() {
    // The base call has already blocked the page, so it is held even while the dialog is
    // invisible.
    ModalDialog::onEnter();
    // Nothing of the wait is seen unless it lasts.
    if (!_shown) setVisible(false);
}

void PageWait::showProgress() {
    _shown = true;
    setVisible(true);
    // The growth begun on entry ran unseen and takes 0.2 s, less than the quiet 0.3 s, so it is
    // played again from zero.
    content()->setScale(0);
    content()->runAction(EaseBackOut::create(ScaleTo::create(kGrowSeconds, 1)));
}

void PageWait::update(float dt) {
    if (isClosing()) return;
    const AssetResidency::Progress progress = AssetResidency::progress();
    if (progress.pending == 0) {
        // The call-back leaves the member here, and vanishThen marks the dialog as closing, so
        // later updates return early and the page opens once.
        auto open = std::move(_open);
        _open = nullptr;
        vanishThen([open] {
            if (open) open();
        });
        return;
    }
    _waited += dt;
    if (!_shown && _waited >= kQuietSeconds) showProgress();
    if (_percent && progress.total > 0) {
        // The test keeps the unsigned difference from wrapping. With 40 in total and 10 pending,
        // 30 are done and the label reads 75%; rounding down shows 399 of 400 as 99%.
        const std::size_t done = progress.total > progress.pending ? progress.total - progress.pending : 0;
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(done * 100 / progress.total));
        _percent->setString(text);
    }
}
