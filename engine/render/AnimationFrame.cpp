/*
 * Pairs a sprite frame with a delay in units. create() returns null for a null frame, and clone()
 * builds a new object that points at the same SpriteFrame instead of copying it.
 */
#include "engine/render/AnimationFrame.h"

#include <new>

#include "engine/render/SpriteFrame.h"

namespace eng {

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    if (!frame) return nullptr;
    auto* f = new (std::nothrow) AnimationFrame();
    if (!f) return nullptr;
    f->setSpriteFrame(frame);
    f->_delayUnits = delayUnits;
    f->autorelease();
    return f;
}

AnimationFrame::~AnimationFrame() {
    _frame = nullptr;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    _frame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    return create(_frame, _delayUnits);
}

}  // namespace eng
