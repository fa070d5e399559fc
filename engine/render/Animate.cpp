/*
 * Turns an action's progress from 0 to 1 into frame changes on a sprite. initWithAnimation() works
 * out once when each frame starts within a loop; startWithTarget() resets the position, update()
 * walks forward through the start times, and stop() may put the old frame back. A target that is
 * not a Sprite is left alone.
 */
#include "engine/render/Animate.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/AnimationFrame.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"

namespace eng {

Animate* Animate::create(Animation* animation) {
    auto* a = new (std::nothrow) Animate();
    if (a && a->initWithAnimation(animation)) {
        a->autorelease();
        return a;
    }
    delete a;
    return nullptr;
}

Animate::~Animate() {
    _animation = nullptr;
    _originalFrame = nullptr;
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        log("Animate: no animation");
        return false;
    }
    const unsigned loops = animation->getLoops() == 0 ? 1 : animation->getLoops();
    if (!initWithDuration(animation->getDuration() * float(loops))) return false;
    _animation = animation;
    _splitTimes.clear();
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0.0f;
    // A frame starts at the units before it divided by the total: units 1, 2, 1 give 0, 0.25,
    // 0.75. This is not worked out again, so the animation's frame list must stay unchanged while
    // the action uses it. With a total of 0, all start at 0.
    for (AnimationFrame* f : animation->getFrames()) {
        _splitTimes.push_back(total > 0 ? accumulated / total : 0.0f);
        accumulated += f->getDelayUnits();
    }
    return true;
}

Animate* Animate::clone() const {
    return create(_animation->clone());
}

Animate* Animate::reverse() const {
    std::vector<AnimationFrame*> frames(_animation->getFrames().rbegin(), _animation->getFrames().rend());
    Animation* reversed = Animation::create(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!reversed) return nullptr;
    // create() takes no restore flag, so it is carried over separately.
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalFrame = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite && _animation->getRestoreOriginalFrame()) {
        _originalFrame = sprite->getSpriteFrame();
    }
    _nextFrame = 0;
    _currentFrameIndex = -1;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _animation->getRestoreOriginalFrame() && _originalFrame)
        sprite->setSpriteFrame(_originalFrame);
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    const auto& frames = _animation->getFrames();
    if (!sprite || frames.empty()) return;
    const unsigned loops = _animation->getLoops() == 0 ? 1 : _animation->getLoops();
    // The whole part is the loop, the rest the place in it: t = 0.5 with 3 loops gives 1.5, so
    // loop 1 at 0.5.
    float scaled = t * float(loops);
    unsigned loop = unsigned(scaled);
    float fraction = scaled - float(loop);
    if (loop >= loops) {  // t == 1: the last frame of the last loop
        loop = loops - 1;
        fraction = 1.0f;
    }
    if (loop > _executedLoops) {
        _nextFrame = 0;
        _executedLoops = loop;
    }
    // Resumes after the last frame shown. When a long step passes several start times, each frame
    // is set in turn and the latest stays.
    for (int i = _nextFrame; i < int(frames.size()); ++i) {
        if (_splitTimes[std::size_t(i)] > fraction) break;
        sprite->setSpriteFrame(frames[std::size_t(i)]->getSpriteFrame());
        _currentFrameIndex = i;
        _nextFrame = i + 1;
    }
}

}  // namespace eng
