#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "game/flygame/FlyGameLayer.h"

// Level 5, the sky: a fixed stretched background, two hill strips with a
// rainbow, a tree and a temple, the near cloud band and drifting clouds.
class SkyGameLayer : public FlyGameLayer {
public:
    SkyGameLayer();

    void setBg() override;
    void addSpeed() override;
    void changeSpeed(float speed) override;
    // Tags of the strips that follow the vehicle and the wave boosts.
    static const std::vector<int>& speedTags();

    std::vector<eng::Vec2> rainbowPoints;
    std::vector<eng::Vec2> hillPoints;
    // Moved once, in place, when the scenery is built.
    std::vector<eng::Vec2> cloudPoints;
    std::vector<float> cloudScales;
};
