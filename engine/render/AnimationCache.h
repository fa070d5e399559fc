/*
 * Declares a shared name-to-animation table; constructor and destructor are private, so the object
 * is reached through getInstance() and ended through destroyInstance(), which lets a later
 * getInstance() start afresh.
 */
#pragma once

#include <string>
#include <unordered_map>

namespace eng {

class Animation;

// Animations by name (retained).
class AnimationCache {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);

private:
    AnimationCache() = default;
    ~AnimationCache();
    std::unordered_map<std::string, Animation*> _animations;
};

}  // namespace eng
