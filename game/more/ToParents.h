#pragma once

#include <string>

#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"

namespace eng {
class Node;
class Scene;
class Touch;
}  // namespace eng

// The parents' page: a fixed text on paper in a vertical scroll view under
// a frame with a title; the home button and the Back key lead home.
class ToParents : public eng::Layer, public eng::ScrollViewDelegate {
public:
    static eng::Scene* createScene();
    static ToParents* create();
    bool init() override;

    void initSprites();
    void delayCallback();
    void scrollViewDidScroll(eng::ScrollView* view) override;

    int getLowestPosition() const { return _lowestPosition; }
    // The page's text: 23 lines in three blocks, each line ending in "\n".
    static const char* const kText;

    static constexpr int kHomeButtonTag = 0;
    static constexpr int kHitAreaTag = 1;
    static constexpr int kScrollViewTag = 1000;
    static constexpr int kPaperTag = 1;
    static constexpr int kFooterTag = 2;

protected:
    ToParents() = default;

    int _lowestPosition = 0;
};
