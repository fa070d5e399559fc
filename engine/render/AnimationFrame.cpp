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
    safeRelease(_frame);
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    safeAssign(_frame, frame);
}

AnimationFrame* AnimationFrame::clone() const {
    return create(_frame, _delayUnits);
}

}  // namespace eng
