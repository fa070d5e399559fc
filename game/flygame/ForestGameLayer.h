#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "game/flygame/FlyGameLayer.h"

// Level 4, the forest: a fixed background, far trees, near trees with a
// bird, a hollow and a caterpillar, the road with its droppings and grass.
class ForestGameLayer : public FlyGameLayer {
public:
    ForestGameLayer();

    void setBg() override;
    void addSpeed() override;
    void changeSpeed(float speed) override;
    // Tags of the strips that follow the vehicle and the wave boosts.
    static const std::vector<int>& speedTags();

    std::vector<eng::Vec2> treePoints;
    // Moved once, in place, when the scenery is built.
    std::vector<eng::Vec2> roadPoints;
};
