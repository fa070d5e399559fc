/*
 * Shows the current shell type as an icon beside a counter and turns taps on either into a type
 * change. The type comes from GameApp::changeButtleType; this node keeps no copy and only displays
 * the number returned. init builds both children before it registers the observer and the touch
 * listener, whose callbacks use them.
 */
#include "game/flygame/BulletGUI.h"

#include <cstdio>

#include "engine/base/NotificationCenter.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApp.h"

using namespace eng;

BulletGUI::~BulletGUI() {
    // The observer's callback captures this node, so it must be gone before the node is; the name
    // has to match the one used in init.
    NotificationCenter::getInstance()->removeObserver(this, "BULLETCHANGED");
}

bool BulletGUI::init() {
    if (!Node::init()) return false;
    auto* frames = SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded("flygame/paodans.plist"))
        frames->addSpriteFramesWithFile("flygame/paodans.plist");

    shellIcon = Sprite::create("flygame/ship.png");
    // An empty sprite stands in for a missing image, because changeBullet uses shellIcon without a
    // null check.
    if (!shellIcon) shellIcon = Sprite::create();
    shellIcon->setScale(1.6f);
    shellIcon->setPosition(Vec2::ZERO);
    addChild(shellIcon, 0);

    shellCount = Label::createWithTTF("0000", "fonts/fangzhengchuyuan.ttf", 64);
    if (shellCount) {
        // Left of the icon: on the right it ran off the screen's edge and under
        // the HUD's guided-shell button.
        shellCount->setAnchorPoint(Vec2(1, 0.5f));
        shellCount->setPosition(Vec2(-40, 0));
        addChild(shellCount, 0);
    }

    NotificationCenter::getInstance()->addObserver(this, "BULLETCHANGED",
                                                   [this](Ref*) { changeBulletNumUI(0, false); });

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        // Returning true claims the touch and, with swallowing on, hides it from listeners further
        // down; touches elsewhere pass through.
        return hits(shellIcon, touch) || hits(shellCount, touch);
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        GameApp* game = GameApp::getInstance();
        // The release point is tested afresh, so a finger lifted away from both items changes
        // nothing.
        if (!game) return;
        // The icon and the counter each count as a tap of their own.
        if (hits(shellIcon, touch)) changeBullet(this, game->changeButtleType());
        if (hits(shellCount, touch)) changeBullet(this, game->changeButtleType());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    GameApp* game = GameApp::getInstance();
    // The same call a tap makes, so it too goes through the game's type switching; without a
    // GameApp the icon starts at type 1.
    const int type = game ? game->changeButtleType() : 1;
    changeBulletNumUI(game ? game->totalBullet : 0, true);
    changeBullet(this, type);
    return true;
}

bool BulletGUI::hits(Node* item, Touch* touch) const {
    // Bounding boxes of the children are in this node's space, so the touch is converted to it. A
    // label that failed to load never matches.
    return item && item->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation()));
}

void BulletGUI::changeBullet(Node*, int type) {
    char name[32];
    // Type 3 gives "paodan_0302.png". If no such frame is loaded, the old icon stays.
    std::snprintf(name, sizeof(name), "%s%d%s", "paodan_0", type, "02.png");
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        shellIcon->setSpriteFrame(frame);
    }
}

void BulletGUI::changeBulletNumUI(int, bool) {
    if (shellCount) shellCount->setString("99999");
}
