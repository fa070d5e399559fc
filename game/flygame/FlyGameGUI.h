#pragma once

#include "engine/core/Layer.h"

namespace eng {
class Event;
class Label;
class ParticleSystem;
class Touch;
}  // namespace eng

class FlyGameLayer;

// The heads-up layer of the word-shooting game (child of the controller,
// z-order 10): board, home button, coins, album button, language switch,
// guided-shell button and one star slot per wave. Its touch listener does
// not swallow, so the controller sees the same touches.
class FlyGameGUI : public eng::Layer {
public:
    enum Tag {
        kBoard = 1,
        kHome = 2,
        kLanguage = 3,
        kCoinBoard = 7,
        kAlbum = 8,
        kCoinCount = 9,
        kStarRow = 10,
        kGuided = 11,
        // Inside the buttons and the language switch.
        kTouchArea = 1,
        kPointer = 4,
        kLanguageBg2 = 5,
        kLanguageArea = 6,
    };

    static FlyGameGUI* crateWithStar(int waves);
    bool initWithStar(int waves);

    void addScoreUI(int n);
    void changeStarUI(int n);
    void resurmGuidedBulletUI();
    void initLanguage();
    void changeLanguage();
    void changeGuidedBullet();
    void loadGuideBullet();
    void homeBtnClick();
    void chengjiuBtnClick();

    void onEnter() override;

    eng::Label* coinLabel = nullptr;
    eng::Label* guidedLabel = nullptr;
    int waveSlots = 0;
    eng::Node* pressedItem = nullptr;
    eng::ParticleSystem* guidedGlow = nullptr;

protected:
    FlyGameGUI() = default;
    FlyGameLayer* controller() const;
    // The item under a touch, in the order the buttons are checked; null if none.
    eng::Node* itemAt(const eng::Vec2& world) const;
    bool contains(eng::Node* item, const eng::Vec2& world) const;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);

    bool _listening = false;
};
