#pragma once

#include "engine/base/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"

namespace eng {
class Event;
class Touch;
}  // namespace eng

// The puzzle album: one panel per object set, solved objects in colour with
// their names, three trophies per set; tapping an object opens the puzzle on
// it. Main thread only.
class Achieve : public eng::Layer, public eng::ScrollViewDelegate {
public:
    static constexpr int kBackButtonTag = 0;
    static constexpr int kBackHitTag = 1;
    static constexpr int kScrollViewTag = 1000;
    // Scroll content height: the view (1058) minus 30, plus five panels' worth.
    static constexpr float kContentHeight = 1058 - 30 + 3360;
    static constexpr float kLowestOffset = -3330;
    // Distance between neighbouring cells of a row; the least space left
    // between the names of two cells, and between a name and the board's frame
    // (which takes the outer kBoardFrame of each side of a board).
    static constexpr float kCellPitch = 298;
    static constexpr float kLabelGap = 32;
    static constexpr float kBoardFrame = 12;

    // The puzzle object the album was opened from.
    static int gameLevel;
    static int gameNum;

    static eng::Scene* createScene(int level, int num);
    static Achieve* create();
    ~Achieve() override;
    bool init() override;

    void initSprites();
    void replaceScene(int level, int num);

    void scrollViewDidScroll(eng::ScrollView* view) override;
    void scrollViewDidZoom(eng::ScrollView* view) override;

    // Initial content y for the set the child came from.
    static float initialOffsetFor(int level);

    bool touchMoved = false;
    eng::Vec2 touchStart;

private:
    Achieve() = default;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void restScale(eng::Node* target);
};
