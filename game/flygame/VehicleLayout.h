#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

// Where the parts of each vehicle sit, in the vehicle's own coordinates,
// and the frame animations of its moving parts. AirShip builds itself from
// this table; what the parts do (idle motions, speed bursts) stays in code.
struct VehicleLayout {
    struct Part {
        std::string frame;
        eng::Vec2 at;
        int z = 0;
        int tag = -1;  // -1: no tag
    };
    struct Barrel {
        std::string image;
        bool fromFile = false;  // an image file rather than a sprite frame
        bool visible = true;    // hidden barrels only carry the aim and the muzzle
        eng::Vec2 at;
        int z = 0;
    };
    struct Animation {
        std::string name;
        std::vector<std::string> frames;
        float delay = 0.0f;
    };

    int type = 0;
    std::string bodyFrame;
    // Added in this order, before the mascot.
    std::vector<Part> parts;
    eng::Vec2 mascotAt;
    int mascotZ = 2;
    Barrel barrel;
    eng::Vec2 switcherAt;
    std::vector<Animation> animations;
    bool muzzleFlash = false;

    // The layout of vehicle type 1..5, or null for any other type.
    static const VehicleLayout* forType(int type);
};
