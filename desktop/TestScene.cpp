/*
 * Builds one scene that exercises sprites, text, progress timers, clipping, particles and render
 * targets, using pictures computed pixel by pixel and kept in the texture cache by key. init()
 * makes a common layer, lets each add...Corner() method put its nodes there, then hooks up touch,
 * keyboard and per-frame updates. The input handlers act on nodes the corners stored in members,
 * testing for null where creation may have failed. The sprite corner must run first, because later
 * corners fetch its face frames by name.
 */
#include "TestScene.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Touch.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/MotionStreak.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/ProgressTo.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

namespace {

// Pictures are drawn here so the scene needs no asset files.
Texture2D* makeTexture(const std::string& key, int w, int h, const std::function<Color4B(int, int)>& pixel) {
    // A cached key wins over the other arguments, so two different pictures must never share a
    // key.
    if (Texture2D* cached = TextureCache::getInstance()->getTextureForKey(key)) return cached;
    std::vector<uint8_t> rgba;
    rgba.reserve(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4B c = pixel(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    Image image;
    if (!image.initWithRawData(rgba.data(), w, h)) return nullptr;
    return TextureCache::getInstance()->addImage(&image, key);
}

// A 4 x 1 atlas of 64 px cells: a face with the mouth open a little more in each cell.
Texture2D* faceAtlas() {
    return makeTexture("test/faces", 256, 64, [](int x, int y) {
        const int cell = x / 64;
        // 31.5 is the middle of a 64-pixel cell, halfway between pixels 31 and 32, which keeps the
        // shape symmetric.
        const float cx = float(x % 64) - 31.5f, cy = float(y) - 31.5f;
        const float r = std::sqrt(cx * cx + cy * cy);
        if (r > 30) return Color4B(0, 0, 0, 0);
        // Image rows run downwards, so positive cy is the lower half. The mouth covers 2 rows in
        // cell 0 (6.5 and 7.5) and 14 rows in cell 3 (6.5 to 19.5).
        if (std::fabs(cx) < 16 && cy > 6 && cy < 8 + 4 * cell) return Color4B(120, 20, 20, 255);
        // Two eyes centred 10 pixels left and right of the middle and 8 above it, each 8 wide and
        // 10 high.
        if ((std::fabs(cx - 10) < 4 || std::fabs(cx + 10) < 4) && std::fabs(cy + 8) < 5)
            return Color4B(30, 30, 30, 255);
        return Color4B(255, 200, 40, 255);
    });
}

Texture2D* disc() {
    return makeTexture("test/disc", 64, 64, [](int x, int y) {
        const float cx = float(x) - 31.5f, cy = float(y) - 31.5f;
        // Alpha falls in a straight line to zero at radius 32. Corner pixels are about 44.5 away
        // and would give -0.39, so the clamp is needed before the conversion to an unsigned byte.
        const float a = std::max(0.0f, 1.0f - std::sqrt(cx * cx + cy * cy) / 32.0f);
        return Color4B(255, 255, 255, uint8_t(255 * a));
    });
}

Texture2D* panel() {
    return makeTexture("test/panel", 48, 48, [](int x, int y) {
        const bool border = x < 6 || y < 6 || x >= 42 || y >= 42;
        return border ? Color4B(250, 250, 250, 255) : Color4B(70, 110, 200, 220);
    });
}

Label* makeLabel(const std::string& text, float size) {
    // Takes the first font that both exists and loads; a file that is present but fails to load
    // just moves on to the next one.
    for (const char* font : {"fonts/fangzhengchuyuan.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
        if (!FileUtils::getInstance()->isFileExist(font)) continue;
        if (Label* label = Label::createWithTTF(text, font, size)) return label;
    }
    return Label::createWithSystemFont(text, "Arial", size);
}

}  // namespace

TestScene* TestScene::create() {
    // Two-step construction: a scene whose init() fails is deleted here and the caller gets null.
    // On success the scene is autoreleased, so the caller must retain it or hand it to an owner to
    // keep it.
    auto* scene = new (std::nothrow) TestScene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

TestScene::~TestScene() {
    // This node is never added to the scene tree, so the reference taken in
    // addRenderTargetCorner() has to be given back here.
    if (_snapshotSource) _snapshotSource->release();
}

bool TestScene::init() {
    if (!Scene::init()) return false;
    ParticleSystem::setGlobalSeed(7);  // same picture every run
    auto* background = LayerColor::create(Color4B(30, 40, 70, 255));
    addChild(background, -10, "background");
    _layer = Node::create();
    addChild(_layer);

    // Must stay ahead of the clipping and render target corners: it registers the "face_N.png"
    // frames they look up.
    addSpriteCorner();
    addTextCorner();
    addProgressCorner();
    addClippingCorner();
    addEffectsCorner();
    addRenderTargetCorner();

    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [this](Touch* t, Event*) {
        _lastTouch = t->getLocation();
        if (_streak) _streak->setPosition(_lastTouch);
        char text[64];
        std::snprintf(text, sizeof(text), "touch %d at %.0f, %.0f", t->getID(), _lastTouch.x, _lastTouch.y);
        setStatus(text);
        // Returning true claims the touch; without it the moved and ended callbacks would not be
        // called for it.
        return true;
    };
    touch->onTouchMoved = [this](Touch* t, Event*) {
        const Vec2 p = t->getLocation();
        // Each move draws from the previous point, so _lastTouch may only be updated after the
        // segment has been added.
        if (_ink) _ink->drawSegment(_lastTouch, p, 8, Color4F(1, 0.9f, 0.2f, 1));
        if (_streak) _streak->setPosition(p);
        _lastTouch = p;
    };
    touch->onTouchEnded = [this](Touch* t, Event*) {
        const Vec2 p = t->getLocation();
        // Less than 20 units between start and end counts as a tap, so a long drag that ends near
        // its start does too.
        if (t->getStartLocation().distance(p) < 20) {
            burst(p);
            // Wraps below 100: from 65 the target is 95, and the next tap goes to 125 - 100 = 25.
            if (_radial)
                _radial->runAction(ProgressTo::create(0.5f, std::fmod(_radial->getPercentage() + 30, 100)));
            // From 40 the bar jumps to 60, then 80, then 0, since fmod(100, 100) is 0; it never
            // shows full.
            if (_bar) _bar->setPercentage(std::fmod(_bar->getPercentage() + 20, 100));
        }
        setStatus("released");
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode key, Event*) {
        if (key == EventKeyboard::KeyCode::KEY_BACK) {
            // Counted before the lookup, so the first press picks colour 1; colour 0 equals the
            // starting background and returns on the third press.
            ++_backPresses;
            static const Color3B colors[3] = {Color3B(30, 40, 70), Color3B(70, 30, 40), Color3B(30, 70, 40)};
            getChildByName("background")->setColor(colors[_backPresses % 3]);
            setStatus("back key " + std::to_string(_backPresses));
        } else if (key == EventKeyboard::KeyCode::KEY_SPACE && _fountain) {
            if (_fountain->isActive())
                _fountain->stopSystem();
            else
                _fountain->resetSystem();
            // Asks again after the switch, so the text reports the new state.
            setStatus(_fountain->isActive() ? "fountain on" : "fountain off");
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    // Without this, update() would not be called each frame and the snapshot would not be drawn.
    scheduleUpdate();
    return true;
}

void TestScene::addSpriteCorner() {
    Texture2D* atlas = faceAtlas();
    if (!atlas) return;
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(atlas, Rect(64.0f * i, 0, 64, 64));
        // Registering the frame under a name lets other corners create sprites from it without
        // holding the atlas.
        SpriteFrameCache::getInstance()->addSpriteFrame(frame, "face_" + std::to_string(i) + ".png");
        frames.push_back(frame);
    }
    // A batch of one atlas: a single draw call however many there are.
    for (int i = 0; i < 40; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName("face_" + std::to_string(i % 4) + ".png");
        // Ten columns and four rows, 70 apart: sprite 23 sits at x = 80 + 3 * 70 = 290, y = 760 +
        // 2 * 70 = 900.
        s->setPosition(80.0f + (i % 10) * 70.0f, 760.0f + (i / 10) * 70.0f);
        s->setRotation(float(i * 9));
        s->setFlippedX(i % 3 == 0);
        if (i % 5 == 0) s->setColor(Color3B(120, 220, 255));
        _layer->addChild(s);
    }
    Sprite* animated = Sprite::createWithSpriteFrame(frames[0]);
    animated->setPosition(860, 900);
    animated->setScale(2.5f);
    Animation* talk = Animation::createWithSpriteFrames(frames, 0.12f);
    animated->runAction(RepeatForever::create(Animate::create(talk)));
    _layer->addChild(animated, 1);
    _spinner = animated;

    // Called only for its side effect: it puts the picture in the cache under "test/panel", the
    // name the next line asks for.
    panel();
    // The stretchable centre leaves 12 pixels on each side of the 48-pixel picture, so the 6-pixel
    // border lies wholly in the parts that keep their thickness.
    Scale9Sprite* box = Scale9Sprite::create(Rect(12, 12, 24, 24), "test/panel");
    if (box) {
        box->setPreferredSize(Size(760, 300));
        box->setPosition(420, 520);
        _layer->addChild(box, -1);
    }
}

void TestScene::addTextCorner() {
    if (Label* title = makeLabel("小狮子学英语 Tuppo", 64)) {
        title->setPosition(420, 560);
        title->setColor(Color3B(255, 240, 120));
        _layer->addChild(title);
        // Each letter is a sprite of its own: tint a few.
        for (int i = 0; i < 3; ++i) {
            if (Sprite* letter = title->getLetter(i)) letter->setColor(Color3B(255, 120 + 40 * i, 120));
        }
    }
    _status = makeLabel("tap, drag, Back, Space", 36);
    if (_status) {
        _status->setPosition(420, 460);
        _layer->addChild(_status);
    }
}

void TestScene::addProgressCorner() {
    Texture2D* texture = disc();
    if (!texture) return;
    Sprite* radialSprite = Sprite::createWithTexture(texture);
    radialSprite->setColor(Color3B(90, 230, 120));
    _radial = ProgressTimer::create(radialSprite);
    if (_radial) {
        _radial->setType(ProgressTimer::Type::RADIAL);
        _radial->setPercentage(65);
        _radial->setScale(3);
        _radial->setPosition(1160, 880);
        _layer->addChild(_radial);
    }
    Sprite* barSprite = Sprite::createWithTexture(panel());
    _bar = ProgressTimer::create(barSprite);
    if (_bar) {
        _bar->setType(ProgressTimer::Type::BAR);
        // The midpoint on the left edge and a change rate along x only make the bar grow from left
        // to right at full height.
        _bar->setMidpoint(Vec2(0, 0.5f));
        _bar->setBarChangeRate(Vec2(1, 0));
        _bar->setPercentage(40);
        _bar->setScale(8, 1.5f);
        _bar->setPosition(1160, 700);
        _layer->addChild(_bar);
    }
}

void TestScene::addClippingCorner() {
    DrawNode* stencil = DrawNode::create();
    // Only what falls inside this circle of radius 150 around the clipping node's origin is shown.
    stencil->drawDot(Vec2::ZERO, 150, Color4F(1, 1, 1, 1));
    ClippingNode* clip = ClippingNode::create(stencil);
    if (!clip) return;
    clip->setPosition(1650, 850);
    auto* stripes = DrawNode::create();
    // Seventeen parallel diagonals, 40 apart. Odd negative i gives i % 2 == -1, which still counts
    // as true, so the colours alternate across zero.
    for (int i = -8; i <= 8; ++i) {
        stripes->drawSegment(Vec2(i * 40.0f - 200, -200), Vec2(i * 40.0f + 200, 200), 10,
                             Color4F(i % 2 ? 1.0f : 0.3f, 0.4f, 0.9f, 1));
    }
    clip->addChild(stripes);
    stripes->runAction(RepeatForever::create(RotateBy::create(8, 360)));
    Sprite* peek = Sprite::createWithSpriteFrameName("face_3.png");
    if (peek) {
        peek->setScale(3);
        // The two moves cancel out, so repeating them does not let the face drift away.
        peek->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(1.5f, Vec2(200, 0)), MoveBy::create(1.5f, Vec2(-200, 0)), nullptr)));
        peek->setPositionX(-100);
        clip->addChild(peek);
    }
    _layer->addChild(clip);
}

void TestScene::addEffectsCorner() {
    // Stays a member because onTouchMoved keeps adding segments to it.
    _ink = DrawNode::create();
    _ink->drawSegment(Vec2(1000, 120), Vec2(1860, 160), 12, Color4F(1, 0.5f, 0.2f, 1));
    _layer->addChild(_ink, 5);
    _streak = MotionStreak::create(0.6f, 4, 30, Color3B(120, 255, 255), disc());
    if (_streak) _layer->addChild(_streak, 6);

    _fountain = ParticleSystem::createWithTotalParticles(300);
    if (_fountain) {
        _fountain->setDuration(-1);  // for ever
        // The longest life is 1.6 + 0.4 = 2 seconds, so at most about 240 particles live at once,
        // within the pool of 300. Raising the rate or the life means raising the pool too.
        _fountain->setEmissionRate(120);
        _fountain->setLife(1.6f);
        _fountain->setLifeVar(0.4f);
        _fountain->setAngle(90);
        _fountain->setAngleVar(20);
        _fountain->setSpeed(520);
        _fountain->setSpeedVar(80);
        // Straight up at 520 against 600 of gravity, a particle peaks after about 0.87 seconds,
        // some 225 units high.
        _fountain->setGravity(Vec2(0, -600));
        _fountain->setStartSize(40);
        _fountain->setEndSize(8);
        _fountain->setStartColor(Color4F(1, 0.8f, 0.2f, 1));
        _fountain->setEndColor(Color4F(1, 0.2f, 0.1f, 0));
        _fountain->setTexture(disc());
        _fountain->setBlendAdditive(true);
        _fountain->setPosition(1650, 300);
        _layer->addChild(_fountain, 4);
    }
}

void TestScene::addRenderTargetCorner() {
    _snapshot = RenderTexture::create(256, 256);
    if (!_snapshot) return;
    _snapshotSource = Node::create();
    // Nothing else owns this node, as it has no parent; without the retain the autorelease pool
    // would free it before update() uses it.
    _snapshotSource->retain();
    // Centred on the source's origin, so that turning the source turns it in place.
    auto* square = LayerColor::create(Color4B(240, 90, 160, 255), 180, 180);
    square->setPosition(-90, -90);
    _snapshotSource->addChild(square);
    if (Sprite* face = Sprite::createWithSpriteFrameName("face_2.png")) {
        face->setScale(3);
        _snapshotSource->addChild(face);
    }
    _snapshot->setPosition(420, 200);
    _layer->addChild(_snapshot);
}

void TestScene::setStatus(const std::string& text) {
    // The label is null if no font could be loaded; the scene then runs without status text.
    if (_status) _status->setString(text);
}

void TestScene::burst(const Vec2& at) {
    ParticleSystem* burst = ParticleSystem::createWithTotalParticles(80);
    if (!burst) return;
    burst->setDuration(0.1f);
    // 800 per second for 0.1 seconds is 80 particles, exactly the pool size.
    burst->setEmissionRate(800);
    burst->setLife(0.7f);
    burst->setAngle(0);
    burst->setAngleVar(180);
    burst->setSpeed(400);
    burst->setSpeedVar(100);
    burst->setStartSize(30);
    burst->setEndSize(0);
    burst->setStartColor(Color4F(0.4f, 1, 0.6f, 1));
    burst->setEndColor(Color4F(0.2f, 0.4f, 1, 0));
    burst->setTexture(disc());
    burst->setBlendAdditive(true);
    // Each tap adds a new system to the layer; removing itself when done keeps them from piling
    // up.
    burst->setAutoRemoveOnFinish(true);
    burst->setPosition(at);
    _layer->addChild(burst, 7);
}

void TestScene::update(float dt) {
    _time += dt;
    if (_snapshot && _snapshotSource) {
        // Re-render the snapshot, turning, every frame.
        _snapshotSource->setRotation(_time * 40);
        // Circles the middle of the 256 x 256 target at a radius of 20, once in about 6.3 seconds.
        _snapshotSource->setPosition(128 + 20 * std::cos(_time), 128 + 20 * std::sin(_time));
        // The node is drawn into the texture only between begin and end, and the clear wipes the
        // previous frame's picture, which would otherwise show through as a trail.
        _snapshot->beginWithClear(0.1f, 0.1f, 0.1f, 1);
        _snapshot->visitNode(_snapshotSource);
        _snapshot->end();
    }
}
