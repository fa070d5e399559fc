#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"

namespace eng {

class Animation;
class SpriteFrame;

// Plays an animation on a Sprite: duration = one pass * loops; each frame shows
// from its start time on. With restoreOriginalFrame the sprite gets back the
// frame it had when the action started, when the action stops.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return _animation; }
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Animate() = default;
    bool initWithAnimation(Animation* animation);

    RefPtr<Animation> _animation;
    std::vector<float> _splitTimes;  // start of each frame in 0..1 of one loop
    int _nextFrame = 0;
    int _currentFrameIndex = -1;
    unsigned int _executedLoops = 0;
    RefPtr<SpriteFrame> _originalFrame;
};

}  // namespace eng
