/*
 * Builds the frame lists that Animate plays. _frames holds plain pointers, so a frame is retained
 * when added and released in the destructor. Both places that add a frame also raise
 * _totalDelayUnits, the sum by which Animate divides to get its start times.
 */
#include "engine/render/Animation.h"

#include <new>

#include "engine/render/AnimationFrame.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

Animation* Animation::create() {
    auto* a = new (std::nothrow) Animation();
    if (a) a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops) {
    Animation* a = create();
    if (!a) return nullptr;
    // Each frame goes in with 1 delay unit, so they all show equally long.
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->_delayPerUnit = delayPerUnit;
    a->_loops = loops;
    return a;
}

Animation* Animation::create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops) {
    Animation* a = create();
    if (!a) return nullptr;
    for (AnimationFrame* f : frames) {
        // Null entries are skipped, so the result can have fewer frames than the list.
        if (!f) continue;
        f->retain();
        a->_frames.push_back(f);
        a->_totalDelayUnits += f->getDelayUnits();
    }
    a->_delayPerUnit = delayPerUnit;
    a->_loops = loops;
    return a;
}

Animation::~Animation() {
    for (AnimationFrame* f : _frames) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    AnimationFrame* f = AnimationFrame::create(frame, 1.0f);
    if (!f) return;
    f->retain();
    _frames.push_back(f);
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return;
    // The whole image becomes the frame.
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

// The clone has its own list but shares the AnimationFrame objects, so a change to one of them
// shows in both animations.
Animation* Animation::clone() const {
    Animation* a = create(_frames, _delayPerUnit, _loops);
    if (a) a->_restoreOriginalFrame = _restoreOriginalFrame;
    return a;
}

}  // namespace eng
