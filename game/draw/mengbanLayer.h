#pragma once

#include "engine/base/Color.h"
#include "engine/core/LayerColor.h"

namespace eng {
class Event;
class Touch;
}  // namespace eng

// The end overlay of the drawing page: darkens it after the 50th picture and
// drops in a title, a panel and the replay and home buttons. It is modal:
// every touch is its own, and only its two buttons act.
class mengbanLayer : public eng::LayerColor {
public:
    static constexpr int kReplayTag = 12;
    static constexpr int kHomeTag = 13;
    static constexpr int kPanelTag = 15;
    static constexpr int kTitleTag = 16;
    static constexpr float kDrop = 2000.0f;

    // Construction parameters, passed through these statics.
    static eng::Color4B m_color;
    static float m_width;
    static float m_height;

    static mengbanLayer* createLayer(const eng::Color4B& color, float width, float height);
    static mengbanLayer* create();
    bool init() override;

protected:
    mengbanLayer() = default;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
};
