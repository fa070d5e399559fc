/*
 * Builds a modal overlay whose title, panel and two buttons fall in from above, and leaves the
 * page when a button is touched. createLayer parks colour and size in statics, create makes the
 * object, and init reads the statics back, so they must be set before create runs. A single
 * swallowing listener then takes the touches: the replay button opens a new colouring page, the
 * home button the home scene, and a touch elsewhere is consumed without effect.
 */
#include "game/draw/mengbanLayer.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApp.h"
#include "game/draw/Draw.h"

eng::Color4B mengbanLayer::m_color(0, 0, 0, 0);
float mengbanLayer::m_width = 0.0f;
float mengbanLayer::m_height = 0.0f;

namespace {

const char* const kPanelFrame = "tost_bg.png";
const char* const kPanelSheet = "toastlayer/image/toast.plist";

eng::Sprite* panelSprite() {
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    // The loading scene registers the dialog sheet; a page shown without it registers it here.
    if (!cache->getSpriteFrameByName(kPanelFrame) && !cache->isSpriteFramesWithFileLoaded(kPanelSheet))
        cache->addSpriteFramesWithFile(kPanelSheet);
    return eng::Sprite::createWithSpriteFrameName(kPanelFrame);
}

// A bounding box is in the parent's space, so the point is converted there first. A null node,
// such as a button whose picture failed to load, counts as not hit.
bool contains(const eng::Node* node, const eng::Vec2& worldPoint) {
    if (!node || !node->getParent()) return false;
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(worldPoint));
}

}  // namespace

mengbanLayer* mengbanLayer::createLayer(const eng::Color4B& color, float width, float height) {
    m_color = color;
    m_width = width;
    m_height = height;
    return create();
}

mengbanLayer* mengbanLayer::create() {
    auto* layer = new (std::nothrow) mengbanLayer();
    if (layer && layer->init()) {
        // Ownership passes to the autorelease pool after init succeeds; a layer that fails init is
        // deleted below instead.
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool mengbanLayer::init() {
    if (!eng::LayerColor::initWithColor(m_color, m_width, m_height)) return false;
    struct Element {
        eng::Sprite* sprite;
        eng::Vec2 start;
        float scale;
        int z;
        int tag;
    };
    // Start positions lie kDrop above the resting place: the title starts at 740 + 2000 = 2740 and
    // the move by -2000 brings it to 740.
    const Element elements[] = {
        {eng::Sprite::create("draw/image/d_zi_cggg.png"), eng::Vec2(960, 740 + kDrop), 0.8f, 12, kTitleTag},
        {panelSprite(), eng::Vec2(960, 640 + kDrop), 1.0f, 11, kPanelTag},
        {eng::Sprite::create("flygame/gui/w_replay.png"), eng::Vec2(1160, 440 + kDrop), 0.8f, 12, kReplayTag},
        {eng::Sprite::create("flygame/gui/w_home.png"), eng::Vec2(760, 440 + kDrop), 1.0f, 13, kHomeTag},
    };
    for (const Element& e : elements) {
        // A missing picture is logged and skipped, so the overlay still opens with the others.
        if (!e.sprite) {
            eng::log("mengbanLayer: a picture of element %d is missing", e.tag);
            continue;
        }
        e.sprite->setPosition(e.start);
        e.sprite->setScale(e.scale);
        addChild(e.sprite, e.z, e.tag);
        e.sprite->runAction(eng::EaseBounceOut::create(eng::MoveBy::create(1.0f, eng::Vec2(0, -kDrop))));
    }

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) {
        return onTouchBegan(touch, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool mengbanLayer::onTouchBegan(eng::Touch* touch, eng::Event* /*event*/) {
    // The buttons are tested where they are now, also while they drop in.
    const eng::Vec2 at = touch->getLocation();
    eng::Scene* next = nullptr;
    if (contains(getChildByTag(kReplayTag), at)) {
        next = Draw::createScene(DrawMode::Colouring);
    } else if (contains(getChildByTag(kHomeTag), at)) {
        next = GameApp::createHomeScene();
    } else {
        // The overlay is modal: the dimmed page below takes no touch.
        return true;
    }
    // If the new scene could not be made, the overlay stays up and the touch is still consumed.
    if (next) eng::Director::getInstance()->replaceScene(next);
    return true;
}
