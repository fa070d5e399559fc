/*
 * Keeps one constant row per vehicle, saying where its pictures, mascot, barrel and switcher sit
 * and which frames its animations use, and answers lookups on those rows. A caller turns a level
 * number into a type with typeOf, then the type into its row with forType. Rows are handed out by
 * address and shared, so a caller reads them in place and has to be ready for null.
 */
#include "game/flygame/VehicleLayout.h"

#include "game/flygame/AirShip.h"

using eng::Vec2;

namespace {

// The barrel of the vehicles whose mascot throws the shells: an invisible
// image that only carries the aim and the muzzle.
VehicleLayout::Barrel thrownBarrel(const Vec2& at) {
    return {"flygame/ship_paoguan.png", true, false, at, 3};
}

// A cannon drawn from the vehicle's sheet.
VehicleLayout::Barrel cannon(const char* frame, const Vec2& at, int z) {
    return {frame, false, true, at, z};
}

// Rows are filled by position, so a field inserted or moved in VehicleLayout shifts the values
// here. The z values work against the mascot's: the car's inside at 0 lies behind a mascot at 2,
// its outside at 3 in front. The strings and vectors are built during static initialisation, so
// initialisers in other files must not look rows up.
const VehicleLayout kLayouts[] = {
    {VehicleType::Submarine,
     "submarine_body.png",
     {{"submarine_pipe01.png", Vec2(264, 340), 1, SHIP_TAG_PIPE},
      // The second body lies over the mascot, so Tuppo sits inside.
      {"submarine_body.png", Vec2(282, 162), 3, -1},
      {"submarine_turbine01.png", Vec2(586, 146), 3, SHIP_TAG_TURBINE}},
     Vec2(204, 130),
     2,
     thrownBarrel(Vec2(236, 344)),
     Vec2(412, -16),
     {{"ship_turbine_rotate", {"submarine_turbine01.png", "submarine_turbine02.png"}, 0.15f},
      {"ship_pipe",
       {"submarine_pipe01.png", "submarine_pipe02.png", "submarine_pipe03.png", "submarine_pipe04.png"},
       0.05f}},
     false},
    {VehicleType::Glider,
     "glider_body.png",
     {{"glider_shadler.png", Vec2(302, -101), 0, SHIP_TAG_SHADOW},
      {"glider_body.png", Vec2(309, 211), 0, -1},
      {"glider_down.png", Vec2(352, 112), 3, -1}},
     Vec2(280, 182),
     2,
     thrownBarrel(Vec2(202, 194)),
     // Higher than the design's (350, -38), whose counter dipped below the screen.
     Vec2(350, 0),
     {},
     false},
    {VehicleType::Car,
     "car_out01.png",
     {{"car_in01.png", Vec2(295, 133), 0, SHIP_TAG_CAR_IN},
      {"car_out01.png", Vec2(334, 104), 3, SHIP_TAG_CAR_OUT}},
     Vec2(287, 218),
     2,
     thrownBarrel(Vec2(188, 242)),
     Vec2(458, 262),
     {{"car_run_in", {"car_in01.png", "car_in02.png"}, 0.15f},
      {"car_run_out", {"car_out01.png", "car_out02.png"}, 0.15f}},
     false},
    {VehicleType::Tank,
     "tanke_body.png",
     {{"tanke_body.png", Vec2(320, 192), 3, -1},
      // Four wheels, 122 apart, alternating two frames.
      {"tanke_wheel01.png", Vec2(130, 106), 3, SHIP_TAG_WHEEL},
      {"tanke_wheel02.png", Vec2(252, 106), 3, SHIP_TAG_WHEEL + 1},
      {"tanke_wheel01.png", Vec2(374, 106), 3, SHIP_TAG_WHEEL + 2},
      {"tanke_wheel02.png", Vec2(496, 106), 3, SHIP_TAG_WHEEL + 3}},
     Vec2(328, 432),
     0,
     cannon("tanke_barrel01.png", Vec2(270, 360), 1),
     Vec2(464, 400),
     {{"tank_fire",
       {"tanke_barrel01.png", "tanke_barrel02.png", "tanke_barrel03.png", "tanke_barrel01.png"},
       0.05f}},
     true},
    {VehicleType::Plane,
     "plane_body.png",
     {{"plane_body.png", Vec2(354, 176), 2, -1}},
     Vec2(276, 228),
     0,
     cannon("plane_barrel.png", Vec2(216, 106), 3),
     Vec2(440, 310),
     {},
     false},
};

}  // namespace

VehicleType VehicleLayout::typeOf(int level) {
    // The range test relies on the vehicle numbers having no gaps: 5 gives Plane, while 0 and 6
    // give None.
    return level >= static_cast<int>(VehicleType::Submarine) && level <= static_cast<int>(VehicleType::Plane)
               ? static_cast<VehicleType>(level)
               : VehicleType::None;
}

const VehicleLayout* VehicleLayout::forType(VehicleType type) {
    for (const VehicleLayout& layout : kLayouts)
        if (layout.type == type) return &layout;
    // Reached for None, which has no row; a new vehicle type also ends here until it gets one.
    return nullptr;
}
