/*
 * Runs a word target's life as chains of timed actions: it floats in, loses one hp per hit, and on
 * the last hit bursts, flies to a spot near the centre, shows its name, then fades and removes
 * itself. Preview cards use the same node with chains of their own. The hp must be set before the
 * node enters the scene, and the picture and bubble before an animation starts, or those parts
 * stay still. Hits and a one-second tick share the hp bar through hpBarShown and hpBarSeconds.
 * Score, spoken words and the word strip are reached through the parent and skipped when it is not
 * the controller.
 */
#include "game/flygame/Enemy.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Speed.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/ProgressTo.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApp.h"
#include "game/app/WordNames.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/WordsGUI.h"

using namespace eng;

namespace {

const char* const kFont = "fonts/fangzhengchuyuan.ttf";
const char* const kBubbleSound = "flygame/audio/s_bubble.mp3";
constexpr int kHpFadeTag = 7;
constexpr int kPopTag = 3;

const Color3B kBubbleColours[] = {
    Color3B(131, 222, 253), Color3B(160, 146, 231), Color3B(222, 139, 119),
    Color3B(154, 254, 189), Color3B(255, 249, 141),
};

// Scales the generator's 31-bit result to between 0 and 1. The cast to float can round the largest
// values up to exactly 1, so it suits durations and factors but not array indexes.
float unit() {
    return static_cast<float>(lrand48() * (1.0 / 2147483648.0));
}

Language language() {
    GameApp* app = GameApp::getInstance();
    return app ? app->language : Language::English;
}

void playEffect(const char* path) {
    AudioEngine::getInstance()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

FiniteTimeAction* call(const std::function<void()>& function) {
    return CallFunc::create(function);
}

Vec2 visibleCentre() {
    Director* director = Director::getInstance();
    const Size size = director->getVisibleSize();
    return director->getVisibleOrigin() + Vec2(size.width / 2, size.height / 2);
}

SpriteFrame* frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

}  // namespace

// The new target is autoreleased: add it to a parent or retain it before the pool drains, or it is
// destroyed. A failed init deletes the half-built object and gives null.
Enemy* Enemy::createWithTexture(Texture2D* texture) {
    auto* enemy = new (std::nothrow) Enemy();
    if (enemy && enemy->initWithTexture(texture)) {
        enemy->autorelease();
        return enemy;
    }
    delete enemy;
    return nullptr;
}

Enemy::~Enemy() = default;

bool Enemy::initWithTexture(Texture2D* texture) {
    if (!Sprite::initWithTexture(texture)) return false;
    const Size size = getContentSize();
    isEnable = false;
    dying = false;

    nameLabel = Label::createWithTTF("", kFont, 100);
    if (nameLabel) {
        nameLabel->enableGlow(Color4B::GREEN);
        nameLabel->setPosition(Vec2(size.width / 2, size.height));
        addChild(nameLabel, 1, kNameLabelTag);
    }

    // Inside the bubble's own top, never over the bubble of the lane above.
    const Vec2 barAt(size.width / 2, size.height * 0.8f);
    if (Sprite* barImage = Sprite::create("flygame/f_xuetiao01.png")) {
        hpBar = ProgressTimer::create(barImage);
        if (hpBar) {
            // Midpoint x 0 and a change rate of 1 across, 0 upwards, make the bar shrink towards
            // its left edge: at 50 percent the left half is drawn.
            hpBar->setType(ProgressTimer::Type::BAR);
            hpBar->setMidpoint(Vec2(0, 0));
            hpBar->setBarChangeRate(Vec2(1, 0));
            hpBar->setPercentage(100);
            hpBar->setPosition(barAt);
            addChild(hpBar, 6);
        }
    }
    hpBarFrame = Sprite::create("flygame/f_xuetiao02.png");
    if (hpBarFrame) {
        hpBarFrame->setPosition(barAt);
        addChild(hpBarFrame, 2);
    }
    hpLabel = Label::createWithTTF("", kFont, 40);
    if (hpLabel) {
        hpLabel->setColor(Color3B::BLACK);
        // On the bar itself: left of it the number would stick out of the bubble.
        hpLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        hpLabel->setPosition(barAt);
        addChild(hpLabel, 7);
    }
    // Must come after the three bar parts are created, since hideHP fades only those that exist
    // when it runs. The bar then stays hidden until a hit the target survives.
    hideHP();
    entered = false;
    return true;
}

// A node can enter the scene more than once, so the set-up runs only the first time. A second pass
// would take an hp already lowered by hits as fullHp, which both the percentage and the score are
// based on.
void Enemy::onEnter() {
    Sprite::onEnter();
    if (entered) return;
    isEnable = true;
    fullHp = hp;
    schedule(schedule_selector(Enemy::udpateHpBarVisible), 1.0f);
    entered = true;
}

FlyGameLayer* Enemy::controller() const {
    return dynamic_cast<FlyGameLayer*>(getParent());
}

void Enemy::changeSafeRangColor() {
    if (bubble) bubble->setColor(kBubbleColours[lrand48() % 5]);
}

// hited does not make this test itself, so a caller that wants only the right word damaged has to
// ask here first.
bool Enemy::hitTest() const {
    FlyGameLayer* layer = controller();
    if (!layer || !layer->model) return true;
    return layer->model->rightIndex == key;
}

// Takes one hp and chooses between a flinch and the destruction. With hp 3, the first two hits
// leave 2 and 1 and refresh the bar; the third leaves 0, sets dying and starts the burst. Later
// hits return at the top, so the score and the end of the wave are reported once per target.
bool Enemy::hited(HitKind kind) {
    if (dying) return false;
    hp -= 1;
    FlyGameLayer* layer = controller();
    if (hp > 0) {
        hitedAnime();
        safeRangOutAnime();
    } else {
        dying = true;
        hideHP();
        // The empty bar would only swing around the dying picture.
        for (Node* part :
             {static_cast<Node*>(hpBar), static_cast<Node*>(hpBarFrame), static_cast<Node*>(hpLabel)})
            if (part) part->setVisible(false);
        if (kind == HitKind::Guided) {
            diedAnime1();
        } else {
            diedAnime();
        }
        if (layer) {
            // Passes the starting hp, because hp itself is used up by now.
            layer->tryAddScore(fullHp, getPosition());
            layer->tryCurrentWaveEnd();
            if (layer->wordsStrip) layer->wordsStrip->showAllWords();
        }
    }
    // A dying target must not refresh the bar: that would set hpBarShown again just after hideHP
    // cleared it.
    if (!dying) updateHpBarValue();
    if (layer && layer->wordsStrip) {
        layer->wordsStrip->showWordByIndex(getPosition());
        // The destroying hit spells the rest: every kill shows the whole word.
        if (dying) layer->wordsStrip->showRestWords(getPosition());
    }
    return true;
}

// --- play animations ---

void Enemy::bobAndBreathe() {
    // Each half takes 4 to 8 whole seconds, drawn at random so that targets tend to bob out of
    // step. The two moves are equal and opposite, so a full cycle adds no height, whatever the
    // durations.
    const float up = 4.0f + static_cast<float>(lrand48() % 5);
    const float down = 4.0f + static_cast<float>(lrand48() % 5);
    runAction(
        RepeatForever::create(Sequence::create(EaseOut::create(MoveBy::create(up, Vec2(0, 30)), 0.3f),
                                               EaseOut::create(MoveBy::create(down, Vec2(0, -30)), 0.3f))));
    if (bubble) {
        const float grow = 0.5f + 0.5f * unit();
        const float shrink = 0.5f + 0.5f * unit();
        const float rest = 0.2f * unit();
        bubble->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(grow, 1.1f, 1.0f),
                                                                 ScaleTo::create(shrink, 1.0f, 1.0f),
                                                                 DelayTime::create(rest))));
    }
}

void Enemy::enterAnime() {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    // In whole before the word is asked for, 2 s after the wave came.
    enterSeconds = 2.0f - 0.5f * unit();
    // The move is relative, so the start position decides where the target stops: from x = -500
    // with a visible origin of 0 it ends at 600.
    runAction(MoveBy::create(enterSeconds, Vec2(origin.x + 1100, 0)));
    bobAndBreathe();
    if (picture) {
        const float turn = 7.0f + static_cast<float>(lrand48() % 5);
        // Wrapped in Speed at rate 1 and tagged, so the running spin can be found on the picture
        // and its rate changed without restarting it.
        auto* spin = Speed::create(RepeatForever::create(RotateBy::create(turn, 360)), 1.0f);
        spin->setTag(kPictureSpinTag);
        picture->runAction(spin);
    }
}

void Enemy::hitedAnime() {
    stopActionByTag(kShakeTag);
    auto* shake = Repeat::create(
        Sequence::create(MoveBy::create(0.05f, Vec2(-20, 2)), MoveBy::create(0.05f, Vec2(20, -2))), 2);
    shake->setTag(kShakeTag);
    runAction(shake);
    // Each survived hit leaves the target 0.06 smaller: from scale 1, three hits give 0.82. The
    // shrinking lasts until the absolute ScaleTo steps of the burst replace it.
    setScale(getScaleX() - 0.06f, getScaleY() - 0.06f);
}

// Six frames of 0.05 seconds, 0.3 in all: baozha_0001.png to baozha_0005.png, then s1_pao.png, so
// the bubble looks whole when the pop ends.
FiniteTimeAction* Enemy::popAnimation() const {
    std::vector<SpriteFrame*> frames;
    for (int i = 1; i <= 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s%d%s", "baozha_000", i, ".png");
        frames.push_back(frameNamed(name));
    }
    frames.push_back(frameNamed("s1_pao.png"));
    return Animate::create(Animation::createWithSpriteFrames(frames, 0.05f));
}

void Enemy::safeRangOutAnime() {
    playEffect(kBubbleSound);
    if (!bubble) return;
    // Stops only an earlier pop, by its tag, so quick hits restart it while the breathing goes on.
    // The new colour comes after the last frame, and the random pick may repeat the old one.
    bubble->stopActionByTag(kPopTag);
    auto* pop = Sequence::create(popAnimation(), call([this] { changeSafeRangColor(); }));
    pop->setTag(kPopTag);
    bubble->runAction(pop);
}

// Pushes the target out by 30 times the direction and back by the same amount, so it ends where it
// began. The direction is not normalised here: a vector of length 2 pushes 60.
void Enemy::springAnime(const Vec2& direction) {
    const Vec2 v = direction * 30.0f;
    runAction(Sequence::create(EaseBackOut::create(MoveBy::create(0.3f, v)), MoveBy::create(0.1f, -v)));
}

void Enemy::updateHpBarValue() {
    hpBarShown = true;
    hpBarSeconds = 0;
    for (Node* part :
         {static_cast<Node*>(hpBar), static_cast<Node*>(hpBarFrame), static_cast<Node*>(hpLabel)}) {
        if (!part) continue;
        // A fade-out still running from hideHP would make the part vanish again, so it is stopped
        // before the part is shown at once.
        part->stopActionByTag(kHpFadeTag);
        part->runAction(FadeIn::create(0.0f));
    }
    if (hpLabel) {
        hpLabel->setString(std::to_string(hp));
        hpLabel->runAction(
            Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 2.0f)), ScaleTo::create(0.2f, 1.0f)));
    }
    if (hpBar) {
        // With 2 hp left of 3 this gives about 66.7. The test on fullHp avoids a division by zero
        // for a target that never entered the scene with hp.
        const float percent =
            fullHp > 0 ? static_cast<float>(hp) / static_cast<float>(fullHp) * 100.0f : 0.0f;
        hpBar->runAction(ProgressTo::create(0.02f, percent));
    }
}

// Ticks once a second from the first entry, not from the hit, so the fifth tick hides the bar
// between 4 and 5 seconds after the latest hit. Each new hit starts the count again.
void Enemy::udpateHpBarVisible(float) {
    if (!hpBarShown) return;
    hpBarSeconds += 1;
    if (hpBarSeconds >= 5) hideHP();
}

void Enemy::hideHP() {
    hpBarSeconds = 0;
    hpBarShown = false;
    for (Node* part :
         {static_cast<Node*>(hpBar), static_cast<Node*>(hpBarFrame), static_cast<Node*>(hpLabel)}) {
        if (!part) continue;
        part->stopActionByTag(kHpFadeTag);
        auto* fade = FadeOut::create(0.1f);
        fade->setTag(kHpFadeTag);
        part->runAction(fade);
    }
}

// --- destruction ---

void Enemy::diedAnime() {
    // The stars belong to the parent, so they stay at the place of the hit while the target shakes
    // and flies off.
    if (Node* parent = getParent()) {
        if (ParticleSystem* stars = ParticleSystem::create("flygame/xing4.plist")) {
            stars->setAutoRemoveOnFinish(true);
            stars->setPosition(getPosition());
            parent->addChild(stars, 1);
        }
    }
    if (picture) {
        picture->stopAllActions();
        picture->setRotation(0);
    }
    // Ends the float-in, the bob and any hit shake, which would otherwise keep moving the target
    // off its path. It has to come before the new sequences, because it would stop those too.
    stopAllActions();
    auto* shake = Repeat::create(
        Sequence::create(MoveBy::create(0.05f, Vec2(-30, 2)), MoveBy::create(0.05f, Vec2(30, -2))), 8);
    // The shake takes 8 times 0.1 seconds, the swell 0.2 and the spring back to normal size 1.0,
    // together 2.0. The sequence below waits exactly that long, so the two don't scale the node at
    // once; change both together.
    runAction(Sequence::create(
        shake,
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.2f, 2.0f)), call([this] { safeRangBreak(); })),
        EaseElasticOut::create(ScaleTo::create(1.0f, 1.0f))));
    const Vec2 centre = namingSpot();
    // After the wait come 0.6 seconds of flight, then name, voice and picture together, and a hold
    // of 5.0. With the 1 second fade in exitAnime the node is gone about 8.6 seconds after the
    // last hit.
    runAction(Sequence::create(
        DelayTime::create(2.0f),
        Spawn::create(MoveTo::create(0.6f, centre), RotateBy::create(0.6f, 360), ScaleTo::create(0.6f, 2.0f)),
        call([this] { showName(); }), call([this] { playNameWorlds(); }), call([this] { showAnime(); }),
        DelayTime::create(5.0f), call([this] { exitAnime(); })));
}

Vec2 Enemy::namingSpot() const {
    Vec2 spot = visibleCentre() + Vec2(0, 120);
    FlyGameLayer* layer = controller();
    if (!layer || !nameLabel) return spot;
    // At the spot the target is drawn at scale 2 and the label swells to 1.2.
    constexpr float kTargetScale = 2.0f;
    constexpr float kSwell = 1.2f;
    constexpr float kMargin = 12.0f;
    float labelHeight = 0.0f;
    // Both names are measured and the taller one counts, because showName picks the language only
    // when the target arrives, and it may have been switched by then.
    for (const std::string& text : {WordNames::shown(nameEN), nameCH}) {
        if (Label* probe = Label::createWithTTF(text, kFont, 100))
            labelHeight = std::max(labelHeight, probe->getContentSize().height);
    }
    const Size size = getContentSize();
    // The label sits on the target's top edge. For a target 200 high and a name 120 high,
    // aboveCentre is 200 and top is 200 + 60 * 2 * 1.2 = 344. If the play area ends at 900, the
    // spot may be no higher than 900 - 12 - 344 = 544.
    const float aboveCentre = (nameLabel->getPositionY() - size.height / 2) * kTargetScale;
    const float top = aboveCentre + labelHeight / 2 * kTargetScale * kSwell;
    const Rect area = layer->playArea();
    spot.y = std::min(spot.y, area.getMaxY() - kMargin - top);
    return spot;
}

// Forwards to the virtual diedAnime, so overriding that changes the guided burst as well.
void Enemy::diedAnime1() {
    diedAnime();
}

void Enemy::safeRangBreak() {
    playEffect(kBubbleSound);
    if (!bubble) return;
    // Ends the breathing and any pop in progress, so nothing else scales the bubble or recolours
    // it while it bursts, grows to 4 and fades.
    bubble->stopAllActions();
    bubble->runAction(
        Sequence::create(popAnimation(), Spawn::create(FadeOut::create(0.2f), ScaleTo::create(0.2f, 4.0f))));
}

void Enemy::showName() {
    if (!nameLabel) return;
    nameLabel->setString(language() == Language::English ? WordNames::shown(nameEN) : nameCH);
    // Makes the label visible again in case hideName faded it out earlier.
    nameLabel->setOpacity(255);
    nameLabel->runAction(Sequence::create(DelayTime::create(0.0f), ScaleTo::create(0.5f, 1.2f),
                                          EaseElasticOut::create(ScaleTo::create(0.3f, 1.0f)),
                                          call([this] { NameAnimation(0); })));
}

void Enemy::hideName() {
    if (nameLabel) nameLabel->runAction(FadeOut::create(0.1f));
}

// Flashes one letter, then calls itself for the next after 0.2 seconds until the index reaches the
// text's length. A position without a letter sprite is passed over and the chain goes on.
void Enemy::NameAnimation(int index) {
    if (!nameLabel || index >= nameLabel->getStringLength()) return;
    if (Sprite* letter = nameLabel->getLetter(index)) {
        letter->runAction(Sequence::create(
            Spawn::create(TintTo::create(0.1f, 255, 255, 0), ScaleBy::create(0.1f, 1.2f)),
            Spawn::create(TintTo::create(0.1f, 255, 255, 255), ScaleBy::create(0.1f, 0.8f))));
    }
    nameLabel->runAction(
        Sequence::create(DelayTime::create(0.2f), call([this, index] { NameAnimation(index + 1); })));
}

void Enemy::playNameWorlds() {
    if (FlyGameLayer* layer = controller()) layer->playWords(nameEN, 3);
}

void Enemy::previewPlayWords() {
    if (FlyGameLayer* layer = controller()) layer->playWords(nameEN, 2);
}

void Enemy::showAnime() {
    if (!picture) return;
    std::vector<SpriteFrame*> frames;
    auto further = [this](int index) {
        char name[128];
        std::snprintf(name, sizeof(name), "%s_0001_%d.png", nameEN.c_str(), index);
        return frameNamed(name);
    };
    // With fewer than 3 frames the base picture is used, plus number 2 if there are two. From 3 up
    // the base is left out: "cat" with frame 4 plays cat_0001_2.png to cat_0001_4.png. Those three
    // take 0.7 seconds with the pause, so eight rounds last 5.6.
    if (frame < 3) {
        frames.push_back(frameNamed(nameEN + "_0001.png"));
        if (frame == 2) frames.push_back(further(2));
    } else {
        for (int i = 2; i <= frame; ++i) frames.push_back(further(i));
    }
    Animation* animation = Animation::createWithSpriteFrames(frames, 0.2f);
    if (!animation || animation->getFrames().empty()) return;
    picture->runAction(
        Repeat::create(Sequence::create(Animate::create(animation), DelayTime::create(0.1f)), 8));
}

void Enemy::exitAnime() {
    if (nameLabel) nameLabel->runAction(FadeOut::create(1.0f));
    if (picture) picture->runAction(FadeOut::create(1.0f));
    // The wait matches the 1 second fades of the label and picture, so the node is removed just as
    // they vanish.
    runAction(Sequence::create(DelayTime::create(1.0f), RemoveSelf::create(true)));
}

// --- preview card ---

void Enemy::previewInAnime() {
    bobAndBreathe();
    runAction(EaseIn::create(MoveBy::create(0.4f, Vec2(600, 0)), 0.25f));
}

void Enemy::previewShowAnime() {
    if (picture) {
        auto* wobble = Sequence::create(RotateTo::create(0.1f, -10), RotateTo::create(0.2f, 20),
                                        RotateTo::create(0.1f, 0));
        picture->runAction(Sequence::create(DelayTime::create(0.5f), Repeat::create(wobble, 8)));
    }
    // The card is enabled only after landing in the centre and then stays for 3 seconds. If it is
    // not tapped in that time, the chain goes on to previewOutAnime.
    runAction(Sequence::create(
        JumpTo::create(0.5f, visibleCentre(), 300, 1), call([this] { showName(); }),
        call([this] { previewPlayWords(); }), call([this] { setIsEnable(true); }), call([this] {
            if (FlyGameLayer* layer = controller()) layer->setPreviewisClickenable(true);
        }),
        DelayTime::create(3.0f), call([this] { hideName(); }), call([this] { previewOutAnime(); })));
}

void Enemy::previewOutAnime() {
    setIsEnable(false);
    if (FlyGameLayer* layer = controller()) layer->setPreviewisClickenable(false);
    const Vec2 to = Director::getInstance()->getVisibleOrigin() + Vec2(300, 0);
    // The negative jump height makes the card dip below the straight path instead of rising above
    // it.
    runAction(Sequence::create(JumpTo::create(0.5f, to, -100, 1), RemoveSelf::create(true)));
}

void Enemy::previewClickOutAnime() {
    if (picture) picture->stopAllActions();
    if (FlyGameLayer* layer = controller()) layer->setPreviewisClickenable(false);
    // Cancels what is left of previewShowAnime; otherwise its waiting steps would still call
    // previewOutAnime and send the card off a second way.
    stopAllActions();
    // After the 0.2 second burst the picture plays for 1.4 seconds, then three hops of 0.8 in
    // total carry the card to x = -200, and it is removed about 2.4 seconds after the tap.
    runAction(Sequence::create(
        Spawn::create(EaseBackOut::create(ScaleTo::create(0.2f, 2.0f)), call([this] { safeRangBreak(); })),
        call([this] { hideName(); }), call([this] { showAnime(); }), DelayTime::create(1.4f),
        JumpTo::create(0.8f, Vec2(-200, 500), 300, 3), RemoveSelf::create(true)));
}
