#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class SpriteFrame;

// One frame of an animation: a sprite frame shown for delayUnits * the animation's delay.
class AnimationFrame : public Ref {
public:
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits);
    ~AnimationFrame() override;

    SpriteFrame* getSpriteFrame() const { return _frame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float units) { _delayUnits = units; }
    AnimationFrame* clone() const;

private:
    AnimationFrame() = default;
    RefPtr<SpriteFrame> _frame;
    float _delayUnits = 1.0f;
};

}  // namespace eng
