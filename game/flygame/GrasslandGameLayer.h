#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "game/flygame/FlyGameLayer.h"

// Level 3, the grassland: sky, swaying monkeys, two grass strips, the
// meadow and the big animals.
class GrasslandGameLayer : public FlyGameLayer {
public:
    GrasslandGameLayer();

    void setBg() override;
    void addSpeed() override;
    void changeSpeed(float speed) override;
    // Tags of the strips that follow the vehicle and the wave boosts.
    static const std::vector<int>& speedTags();

    std::vector<eng::Vec2> monkeyPoints;
    std::vector<eng::Vec2> animalPoints;
};
