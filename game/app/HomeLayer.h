#pragma once

#include <ctime>

#include "engine/core/Layer.h"

namespace eng {
class Event;
class Ref;
class Touch;
}  // namespace eng

// The home screen: the five level buttons with their star cups, the puzzle,
// parents', drawing and video buttons, the swinging title and, after a
// fixed date, the more-apps board. Every button gives press feedback and
// acts 0.05 s after release; the Back key asks the host for the exit dialog.
class HomeLayer : public eng::Layer {
public:
    ENG_CREATE_FUNC(HomeLayer)
    ~HomeLayer() override;

    bool init() override;
    void onEnter() override;

    void makeLevelBut();
    void changestarLight(int index);
    void changeStarsLight();
    void update_level_ui(eng::Ref* sender);
    void toFlyGameByLeve(int level);
    void gotoCards();
    void toParent();
    void toWenhao();
    void toShipin();

    // The device clock the more-apps board's date test reads (tests fix it).
    using Clock = std::time_t (*)();
    static void setClock(Clock clock);
    // The board shows only after 2016-09-11 10:12:02 UTC.
    static bool isMoreBoardDue(std::time_t now);

    int selectedLevel = 0;
    eng::Node* selectedButton = nullptr;

    static constexpr int kPuzzleTag = 1;
    static constexpr int kParentsTag = 6;
    static constexpr int kDrawTag = 7;
    static constexpr int kTitleLayerTag = 8;
    static constexpr int kTitleTag = 11;
    static constexpr int kTitleTailTag = 12;
    static constexpr int kLockTag = 15;
    static constexpr int kVideoTag = 16;
    static constexpr int kDialogTag = 100;
    // Level button of level L is tag L + 19, its cup L + 39; stars 1..3 in the cup.
    static constexpr int kLevelButtonBase = 19;
    static constexpr int kCupBase = 39;
    // Action tag of the press and release scaling.
    static constexpr int kPressAction = 3101;
    // A level button's shake when its level cannot open, and the check for it.
    static constexpr int kShakeAction = 3102;
    static constexpr int kLevelCheckAction = 3103;

protected:
    HomeLayer() = default;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    bool contains(eng::Node* node, const eng::Vec2& world) const;
    void scaleButton(eng::Node* button, float scale);
    void startIdleAnimations();
    void addMoreBoard();
    // Tells the child the level did not open: the button shakes, an error sound.
    void levelCannotOpen(int level);

private:
    bool _observing = false;
};
