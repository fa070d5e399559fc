#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "game/flygame/FlyGameLayer.h"

// Level 2, the beach: the sea with floating objects and the sand strip
// with starfish, shells, a castle and a stone.
class SandBeachGameLayer : public FlyGameLayer {
public:
    SandBeachGameLayer();

    void setBg() override;
    void addSpeed() override;
    void changeSpeed(float speed) override;
    // Tags of the strips that follow the vehicle and the wave boosts.
    static const std::vector<int>& speedTags();

    std::vector<eng::Vec2> seaPoints;
    std::vector<eng::Vec2> beachPoints;
};
