#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

// The vehicle of each level; the numbers are the level numbers. None: a number
// that names no vehicle (the vehicle is built without parts).
enum class VehicleType : int {
    None = 0,
    Submarine = 1,
    Glider = 2,
    Car = 3,
    Tank = 4,
    Plane = 5,
};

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

    VehicleType type = VehicleType::None;
    std::string bodyFrame;
    // Added in this order, before the mascot.
    std::vector<Part> parts;
    eng::Vec2 mascotAt;
    int mascotZ = 2;
    Barrel barrel;
    eng::Vec2 switcherAt;
    std::vector<Animation> animations;
    bool muzzleFlash = false;

    // The vehicle of a level number 1..5, None for any other number.
    static VehicleType typeOf(int level);
    // The layout of a vehicle, or null for None.
    static const VehicleLayout* forType(VehicleType type);
};
