#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "game/flygame/FlyGameLayer.h"

// Level 1, the sea floor: a far background, three hill strips with corals,
// weed and a stone, and a near container strip with a swimming fish.
class SeaworldGameLayer : public FlyGameLayer {
public:
    SeaworldGameLayer();

    void setBg() override;
    void addSpeed() override;
    void changeSpeed(float speed) override;
    // Tags of the strips that follow the vehicle and the wave boosts.
    static const std::vector<int>& speedTags();

    // Decoration base points of the four sets (strip coordinates).
    std::vector<eng::Vec2> set1Points;
    std::vector<eng::Vec2> set2Points;
    std::vector<eng::Vec2> set3Points;
    std::vector<eng::Vec2> set4Points;
};
