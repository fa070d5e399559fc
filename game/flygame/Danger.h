#pragma once

#include <string>

#include "engine/base/WeakNodeHandle.h"
#include "engine/render/Sprite.h"

namespace eng {
class SpriteFrame;
}

class AirShip;

// A hazard crossing a lane: it bobs, waits, sweeps right across the
// vehicle's home, calls three times while on screen, and costs points once
// if the vehicle's box catches its centre. It cannot be shot.
class Danger : public eng::Sprite {
public:
    enum ActionTag {
        kVoiceTag = 1,
    };

    static Danger* createWithFrame(eng::SpriteFrame* frame);

    virtual std::string getNameEN() const { return nameEN; }
    virtual void setNameEN(const std::string& value) { nameEN = value; }

    // The vehicle it can hit (set by the controller before runMove).
    void setVehicle(AirShip* ship);
    AirShip* getVehicle() const;

    void startCollisionSchedule();
    void runMove();
    void conllisionUpdate(float dt);
    void playVoiceEffect();
    void playBoo();

    // Sound files by hazard key; the voice is empty for an unknown key.
    static std::string voiceFor(const std::string& key);
    static std::string booFor(const std::string& key);

    eng::WeakNodeHandle<AirShip> vehicle;
    bool onScreen = false;
    bool voiceStarted = false;
    std::string nameEN;

protected:
    Danger() = default;
};
