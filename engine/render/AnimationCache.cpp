/*
 * Holds one process-wide table of named animations, built on the first getInstance() and torn down
 * by a Director purge hook. Each entry owns one reference, taken when it is added and given back
 * on replacement, removal or destruction.
 */
#include "engine/render/AnimationCache.h"

#include "engine/core/Director.h"
#include "engine/render/Animation.h"

namespace eng {

namespace {
AnimationCache* g_instance = nullptr;
}

AnimationCache* AnimationCache::getInstance() {
    if (!g_instance) {
        g_instance = new AnimationCache();
        Director::getInstance()->addPurgeHook([] { AnimationCache::destroyInstance(); });
    }
    return g_instance;
}

void AnimationCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

AnimationCache::~AnimationCache() {
    for (auto& entry : _animations) entry.second->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    // Retained before the old entry is released, so adding the same animation again under its name
    // cannot drop its last reference in between.
    animation->retain();
    auto it = _animations.find(name);
    if (it != _animations.end()) {
        it->second->release();
        it->second = animation;
    } else {
        _animations.emplace(name, animation);
    }
}

// The pointer is borrowed: a caller that keeps it past a removal or replacement must retain it.
Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) {
    auto it = _animations.find(name);
    if (it == _animations.end()) return;
    it->second->release();
    _animations.erase(it);
}

}  // namespace eng
