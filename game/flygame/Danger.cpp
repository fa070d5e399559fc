/*
 * Runs a hazard that comes in from off screen, sounds its voice and either strikes the vehicle or
 * leaves. Creation already schedules conllisionUpdate, which drives everything except the motion;
 * that starts with runMove. The creator also supplies the vehicle and nameEN, which selects the
 * sounds. Both endings unschedule the step and stop the running actions before the closing
 * animation removes the node.
 */
#include "game/flygame/Danger.h"

#include <map>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/SpriteFrame.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/FlyGameLayer.h"

using namespace eng;

namespace {

const char* const kDefaultBoo = "flygame/audio/s_eff_dangerboo.mp3";

void playEffect(const std::string& path) {
    AudioEngine::getInstance()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

Rect visibleRect() {
    Director* director = Director::getInstance();
    return Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

}  // namespace

Danger* Danger::createWithFrame(SpriteFrame* frame) {
    auto* danger = new (std::nothrow) Danger();
    if (danger && danger->initWithSpriteFrame(frame)) {
        danger->autorelease();
        danger->onScreen = false;
        danger->voiceStarted = false;
        danger->startCollisionSchedule();
        return danger;
    }
    delete danger;
    return nullptr;
}

void Danger::setVehicle(AirShip* ship) {
    vehicle.reset(ship);
}

// The vehicle while it is in play: alive, not cleaned up, still on the board.
AirShip* Danger::getVehicle() const {
    AirShip* ship = vehicle.get();
    // Also null when setVehicle was never called; the hazard then passes without striking.
    return ship && ship->getParent() ? ship : nullptr;
}

std::string Danger::voiceFor(const std::string& key) {
    static const std::map<std::string, std::string> voices = {
        {"cangying", "flygame/audio/s_eff_wenzi.mp3"}, {"wenzi", "flygame/audio/s_eff_wenzi.mp3"},
        {"wuya", "flygame/audio/s_eff_wuya.mp3"},      {"yu1", "flygame/audio/s_eff_yu2.mp3"},
        {"yu2", "flygame/audio/s_eff_yu.mp3"},         {"zhadan", "flygame/audio/s_eff_zhadan.mp3"},
        {"zhizhu", "flygame/audio/s_eff_zhizhu.mp3"},
    };
    auto it = voices.find(key);
    // An unknown key yields an empty path, which playVoiceEffect treats as silence.
    return it == voices.end() ? std::string() : it->second;
}

std::string Danger::booFor(const std::string& key) {
    return key == "zhadan" ? "flygame/audio/s_bullet_bong.wav" : kDefaultBoo;
}

void Danger::startCollisionSchedule() {
    schedule(schedule_selector(Danger::conllisionUpdate));
}

void Danger::runMove() {
    // Bobs 30 units up and back in two seconds, alongside the exit move below.
    runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(1.0f, Vec2(0, 30)), MoveBy::create(1.0f, Vec2(0, -30)))));
    const Rect visible = visibleRect();
    // The exit height is read now and not after the 5 s delay, so the hazard must be placed before
    // this is called.
    runAction(Sequence::create(DelayTime::create(5.0f),
                               MoveTo::create(10.0f, Vec2(visible.getMaxX() + 300, getPositionY()))));
}

void Danger::playVoiceEffect() {
    const std::string voice = voiceFor(nameEN);
    if (!voice.empty()) playEffect(voice);
}

void Danger::playBoo() {
    playEffect(booFor(nameEN));
}

void Danger::conllisionUpdate(float) {
    if (!getBoundingBox().intersectsRect(visibleRect())) {
        // Without this flag a hazard that starts outside the screen would be removed on its first
        // step.
        if (!onScreen) return;  // still coming in
        // Ends the movement and any voice repeats still due; it has to precede the fade, which it
        // would otherwise cancel.
        stopAllActions();
        unschedule(schedule_selector(Danger::conllisionUpdate));
        runAction(Sequence::create(FadeOut::create(1.0f), RemoveSelf::create(true)));
        return;
    }
    onScreen = true;
    if (!voiceStarted) {
        // Sounds at 0, 2 and 4 seconds after the hazard first shows.
        auto* voice = Repeat::create(
            Sequence::create(CallFunc::create([this] { playVoiceEffect(); }), DelayTime::create(2.0f)), 3);
        voice->setTag(kVoiceTag);
        runAction(voice);
        voiceStarted = true;
    }
    AirShip* ship = getVehicle();
    // Only the hazard's position point counts, so overlapping edges are not yet a strike.
    if (!ship || !ship->getBoundingBox().containsPoint(getPosition())) return;
    playBoo();
    // One strike per hazard: the step would otherwise take score again on the next frame.
    unschedule(schedule_selector(Danger::conllisionUpdate));
    // The two moves cancel out, so after two rounds, 0.2 s in all, the shake has not shifted the
    // vehicle.
    auto* shake = Sequence::create(MoveBy::create(0.05f, Vec2(10, 2)), MoveBy::create(0.05f, Vec2(-10, -2)));
    ship->runAction(Repeat::create(shake, 2));
    // A parent of another type, or none, makes the cast null and no score is taken.
    if (auto* layer = dynamic_cast<FlyGameLayer*>(getParent())) layer->tryLoseScore(0, getPosition());
    stopAllActions();
    runAction(Sequence::create(Spawn::create(ScaleTo::create(1.0f, 2.0f), FadeOut::create(1.0f)),
                               RemoveSelf::create(true)));
}
