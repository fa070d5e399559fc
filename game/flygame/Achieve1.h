#pragma once

#include <deque>
#include <string>

#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"

namespace eng {
class Event;
class Label;
class ScrollView;
class Touch;
}  // namespace eng

// The album of the word-shooting game's words, pushed as a scene of its own
// over the running game: one page per level in a vertical scroll view, met
// words in colour with their names, the others as grey shapes, three
// ornaments per page. Tapping a met word speaks it and animates it.
class Achieve1 : public eng::Layer, public eng::ScrollViewDelegate {
public:
    // The page to open at (level - 1) and the word number (always 0).
    static int gameLevel;
    static int gameNum;

    // Stores the two statics and returns a new album layer; the caller puts
    // it into a scene of its own and pushes it.
    static Achieve1* createScene(int levelIndex, int num);
    ENG_CREATE_FUNC(Achieve1)
    ~Achieve1() override;

    bool init() override;

    // Back to the game underneath.
    void replaceScene();
    void setCanPlayEffect();
    void playAnimation(eng::Node* picture);

    void scrollViewDidScroll(eng::ScrollView* view) override;

    // What a picture carries as user data: the frame count and key word of its word.
    struct PictureInfo {
        int frames = 0;
        std::string word;
    };

    bool touchMoved = false;
    eng::Vec2 touchStart;
    bool canPlayEffect = true;
    eng::Node* animatedPicture = nullptr;
    eng::ScrollView* scrollView = nullptr;
    eng::Label* coinLabel = nullptr;

    static constexpr int kCoinBoardTag = 32111;
    static constexpr int kCoinLabelTag = 101010;
    static constexpr int kBackButtonTag = 0;
    static constexpr int kBackAreaTag = 1;
    static constexpr int kScrollTag = 1000;
    static constexpr int kAnimationAction = 4701;
    // Content y of the top and the bottom page.
    static constexpr float kLowestOffset = -3330.0f;
    static constexpr float kHighestOffset = 0.0f;
    // Initial content y for a level index 0..4.
    static float initialOffset(int levelIndex);

protected:
    Achieve1() = default;
    void buildPage(int levelIndex);
    bool onNodeTouchBegan(eng::Touch* touch, eng::Event* event);
    void onNodeTouchMoved(eng::Touch* touch, eng::Event* event);
    void onNodeTouchEnded(eng::Touch* touch, eng::Event* event);
    bool touchInside(eng::Node* node, eng::Touch* touch) const;
    void restoreScale(eng::Node* node);
    void tapPicture(eng::Node* picture);

private:
    std::deque<PictureInfo> _pictures;  // user data of the pictures, stable addresses
    eng::Node* _backButton = nullptr;
    bool _observing = false;
};
