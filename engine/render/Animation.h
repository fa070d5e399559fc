#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class AnimationFrame;
class SpriteFrame;
class Texture2D;

// Frames with a delay per unit; loops = how often Animate plays them
// (0 is treated as 1); restoreOriginalFrame puts the sprite's first frame
// back when the animate action stops.
class Animation : public Ref {
public:
    static Animation* create();
    // Null entries are skipped (a missing frame leaves the animation without it).
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit = 0.0f, unsigned int loops = 1);
    static Animation* create(const std::vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);
    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame);
    // A frame of a whole picture, through the texture cache.
    void addSpriteFrameWithFile(const std::string& filename);
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    const std::vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delay) { _delayPerUnit = delay; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    // One pass through the frames, in seconds.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    Animation* clone() const;

private:
    Animation() = default;
    std::vector<AnimationFrame*> _frames;
    float _delayPerUnit = 0.0f;
    float _totalDelayUnits = 0.0f;
    unsigned int _loops = 1;
    bool _restoreOriginalFrame = false;
};

}  // namespace eng
