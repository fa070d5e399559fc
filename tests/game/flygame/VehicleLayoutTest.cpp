// Every vehicle, part by part, as the child sees it: frame, tag, z-order,
// position, scale, anchor, opacity and the bounds in screen space, plus the
// frames of every animation, against what the vehicles looked like when
// their layout was still written out in code.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/render/Animation.h"
#include "engine/render/AnimationFrame.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/BulletGUI.h"

namespace {

// Turns each vehicle into plain text, one line per part and then one per animation, and compares
// it line by line with the text recorded in kExpected. A mismatch therefore shows the part's path
// and both sets of values. Any change to the printed format, to the frame names or to the order of
// parts needs the recorded text changed with it.
class VehicleLayoutTest : public flytest::FlyPlayTest {
protected:
    // Only two opposite corners are converted, which gives the full bounds as long as neither the
    // node nor its ancestors are rotated; every recorded row has rot=0.000. For the root of T1,
    // 564 by 324 and centred on (1620,276), the lower left corner is 1620 - 282 = 1338 and 276 -
    // 162 = 114.
    static eng::Rect screenBox(const eng::Node* node) {
        const eng::Size size = node->getContentSize();
        const eng::Vec2 a = node->convertToWorldSpace(eng::Vec2::ZERO);
        const eng::Vec2 b = node->convertToWorldSpace(eng::Vec2(size.width, size.height));
        // The smaller coordinate and the absolute difference keep the size positive when a
        // negative scale swaps the corners. A node without content size gives an empty box at its
        // own origin, such as 0 by 0 at (1454,470) for T1/5/0.
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }

    // The name of the frame a sprite shows, among the vehicles' frames.
    static std::string frameOf(eng::Node* node) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        // The dash marks a node that shows no frame by its type, such as the switcher, as opposed
        // to the question mark for a sprite whose picture is not recognised.
        if (!sprite) return "-";
        // The first name that matches wins. The list holds the frames the parts show right after
        // creation, so a turbine caught at its second picture would come out as a question mark.
        // The last name, the figure's, is reached only after all the others have been looked up,
        // so even the first vehicle needs the sheets of all vehicles in the cache.
        for (const char* name :
             {"submarine_pipe01.png", "submarine_body.png", "submarine_turbine01.png", "glider_shadler.png",
              "glider_body.png", "glider_down.png", "car_in01.png", "car_out01.png", "tanke_body.png",
              "tanke_wheel01.png", "tanke_wheel02.png", "tanke_barrel01.png", "plane_body.png",
              "plane_barrel.png", "tuppo_hangout01.png"})
            if (sprite->isFrameDisplayed(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)))
                return name;
        // This barrel is a picture file of its own and not a frame in a sheet, so it is recognised
        // by its texture. The null check comes first because a sprite without a texture would
        // otherwise match whenever the lookup gave null as well.
        if (sprite->getTexture() &&
            sprite->getTexture() ==
                eng::TextureCache::getInstance()->getTextureForKey("flygame/ship_paoguan.png"))
            return "file:flygame/ship_paoguan.png";
        // Reaching this point does not stop the test; the question mark lands in the line and
        // fails the comparison there. A vehicle part with a new picture needs its frame name added
        // to the list above.
        return "?";
    }

    // Finds a frame's name by searching backwards: it builds candidate names, asks the cache for
    // each and compares pointers. A frame is named only if it is the very object the cache holds.
    static std::string frameNameOf(const eng::SpriteFrame* frame) {
        // The trailing 0 belongs to the two-digit number in the file names, so stem and digit join
        // to, say, tuppo_throw02.png. Numbers 1 to 5 cover the recorded animations, whose highest
        // is submarine_pipe04.png; a longer animation needs a higher limit.
        for (const char* stem :
             {"tuppo_standup0", "tuppo_hangout0", "tuppo_throw0", "tuppo_win0", "tuppo_fail0",
              "submarine_turbine0", "submarine_pipe0", "car_in0", "car_out0", "tanke_barrel0"})
            for (int i = 1; i <= 5; ++i) {
                const std::string name = std::string(stem) + std::to_string(i) + ".png";
                if (eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) == frame) return name;
            }
        return "?";
    }

    // One line per node, children in the order they were added (the draw
    // order among equal z-orders); the shell switcher's and the muzzle
    // flash's insides belong to their own tests.
    static void describe(eng::Node* node, const std::string& path, std::vector<std::string>& lines) {
        const eng::Rect b = screenBox(node);
        // The casts are tried from top to bottom and the first that succeeds names the kind; plain
        // nodes, such as the one inside each barrel, fall through to the last.
        const char* kind = dynamic_cast<BulletGUI*>(node)             ? "switcher"
                           : dynamic_cast<eng::ParticleSystem*>(node) ? "particles"
                           : dynamic_cast<eng::Sprite*>(node)         ? "sprite"
                                                                      : "node";
        char line[512];
        // Three decimals hide differences too small to matter, but the comparison is still by
        // text: a value of minus zero prints as -0.000 and does not equal 0.000. Longer lines
        // would be cut at the buffer's size.
        std::snprintf(
            line, sizeof line,
            "%s %s frame=%s tag=%d z=%d pos=(%.3f,%.3f) scale=(%.3f,%.3f) rot=%.3f anchor=(%.3f,%.3f) "
            "op=%d vis=%d box=(%.3f,%.3f,%.3f,%.3f)",
            path.c_str(), kind, frameOf(node).c_str(), node->getTag(), node->getLocalZOrder(),
            node->getPositionX(), node->getPositionY(), node->getScaleX(), node->getScaleY(),
            node->getRotation(), node->getAnchorPoint().x, node->getAnchorPoint().y,
            static_cast<int>(node->getOpacity()), node->isVisible() ? 1 : 0, b.origin.x, b.origin.y,
            b.size.width, b.size.height);
        lines.push_back(line);
        // The node's own line is already stored, so its place, tag and z-order are still compared;
        // only its children are left out. T4/7/1, the particles on the tank's barrel, has a row
        // but none below it.
        if (dynamic_cast<BulletGUI*>(node) || dynamic_cast<eng::ParticleSystem*>(node)) return;
        int i = 0;
        // The path is built from the index in the child list, so T1/5/0 is the first child of the
        // sixth child of vehicle 1. Adding the parts in another order renames them and fails the
        // test even if the z-orders stay the same: T1's children have z 4, 1, 3, 3, 2, 3 in that
        // order.
        for (eng::Node* child : node->getChildren()) describe(child, path + "/" + std::to_string(i++), lines);
    }

    // Starts the recursive version at the vehicle itself, with T and its type number as the path,
    // then appends the animations. The parts must come first, as in the recorded text.
    static std::vector<std::string> describe(AirShip* vehicle) {
        std::vector<std::string> lines;
        describe(vehicle, "T" + std::to_string(static_cast<int>(vehicle->vehicleType)), lines);
        // The lines follow the container's own order. The recorded ones are sorted by key, for
        // example car_run_in, car_run_out, tuppo_fail, so the container has to iterate in that
        // order too.
        for (const auto& entry : vehicle->animations) {
            std::string frames;
            // Repeated frames are kept, because they make up the timing: tuppo_hang1 shows the
            // standing picture five times at 0.15 s, so 0.75 s, before the sixth frame.
            for (eng::AnimationFrame* frame : entry.second->getFrames())
                frames += (frames.empty() ? "" : ",") + frameNameOf(frame->getSpriteFrame());
            char line[512];
            std::snprintf(line, sizeof line, "T%d anim %s delay=%.3f frames=%s",
                          static_cast<int>(vehicle->vehicleType), entry.first.c_str(),
                          entry.second->getDelayPerUnit(), frames.c_str());
            lines.push_back(line);
        }
        return lines;
    }

    // A recorded text starts right after its opening parenthesis and ends without a line break, so
    // the split gives no empty line at either end. A break added at the start would give an empty
    // first line and shift all the comparisons by one.
    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// One vehicle's recorded look. The rows must stand in the order describe() produces: the vehicle,
// its parts depth first, then its animations.
struct Expected {
    // Passed to createWithFrame() and also used to pick the height at which the vehicle stands; it
    // must agree with the T number in the rows.
    int type;
    const char* lines;
};

// Recorded from the vehicles built by the former hand-written layout code.
const Expected kExpected[] = {
    {1,
     R"(T1 sprite frame=submarine_body.png tag=-1 z=0 pos=(1620.000,276.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1338.000,114.000,564.000,324.000)
T1/0 switcher frame=- tag=-1 z=4 pos=(412.000,-16.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1750.000,98.000,0.000,0.000)
T1/1 sprite frame=submarine_pipe01.png tag=1 z=1 pos=(264.000,340.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1572.000,394.000,60.000,120.000)
T1/2 sprite frame=submarine_body.png tag=-1 z=3 pos=(282.000,162.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1338.000,114.000,564.000,324.000)
T1/3 sprite frame=submarine_turbine01.png tag=3 z=3 pos=(586.000,146.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1869.000,180.000,110.000,160.000)
T1/4 sprite frame=tuppo_hangout01.png tag=2 z=2 pos=(204.000,130.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1442.000,134.000,200.000,220.000)
T1/5 sprite frame=file:flygame/ship_paoguan.png tag=-1 z=3 pos=(236.000,344.000) scale=(1.000,1.000) rot=0.000 anchor=(1.000,0.500) op=0 vis=1 box=(1454.000,438.000,120.000,40.000)
T1/5/0 node frame=- tag=0 z=0 pos=(0.000,32.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1454.000,470.000,0.000,0.000)
T1 anim ship_pipe delay=0.050 frames=submarine_pipe01.png,submarine_pipe02.png,submarine_pipe03.png,submarine_pipe04.png
T1 anim ship_turbine_rotate delay=0.150 frames=submarine_turbine01.png,submarine_turbine02.png
T1 anim tuppo_fail delay=0.150 frames=tuppo_fail01.png,tuppo_fail02.png
T1 anim tuppo_hang1 delay=0.150 frames=tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_hangout01.png
T1 anim tuppo_hang2 delay=0.150 frames=tuppo_hangout01.png,tuppo_hangout02.png,tuppo_hangout03.png,tuppo_hangout01.png
T1 anim tuppo_throw delay=0.100 frames=tuppo_throw01.png,tuppo_throw02.png,tuppo_throw03.png,tuppo_hangout01.png
T1 anim tuppo_win delay=0.150 frames=tuppo_win01.png,tuppo_win02.png)"},
    {2,
     R"(T2 sprite frame=glider_body.png tag=-1 z=0 pos=(1620.000,276.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1311.000,65.000,618.000,422.000)
T2/0 switcher frame=- tag=-1 z=4 pos=(350.000,0.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1661.000,65.000,0.000,0.000)
T2/1 sprite frame=glider_shadler.png tag=5 z=0 pos=(302.000,-101.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1413.000,-66.000,400.000,60.000)
T2/2 sprite frame=glider_body.png tag=-1 z=0 pos=(309.000,211.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1311.000,65.000,618.000,422.000)
T2/3 sprite frame=glider_down.png tag=-1 z=3 pos=(352.000,112.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1563.000,132.000,200.000,90.000)
T2/4 sprite frame=tuppo_hangout01.png tag=2 z=2 pos=(280.000,182.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1491.000,137.000,200.000,220.000)
T2/5 sprite frame=file:flygame/ship_paoguan.png tag=-1 z=3 pos=(202.000,194.000) scale=(1.000,1.000) rot=0.000 anchor=(1.000,0.500) op=0 vis=1 box=(1393.000,239.000,120.000,40.000)
T2/5/0 node frame=- tag=0 z=0 pos=(0.000,32.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1393.000,271.000,0.000,0.000)
T2 anim tuppo_fail delay=0.150 frames=tuppo_fail01.png,tuppo_fail02.png
T2 anim tuppo_hang1 delay=0.150 frames=tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_hangout01.png
T2 anim tuppo_hang2 delay=0.150 frames=tuppo_hangout01.png,tuppo_hangout02.png,tuppo_hangout03.png,tuppo_hangout01.png
T2 anim tuppo_throw delay=0.100 frames=tuppo_throw01.png,tuppo_throw02.png,tuppo_throw03.png,tuppo_hangout01.png
T2 anim tuppo_win delay=0.150 frames=tuppo_win01.png,tuppo_win02.png)"},
    {3,
     R"(T3 sprite frame=car_out01.png tag=-1 z=0 pos=(1620.000,276.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1286.000,172.000,668.000,208.000)
T3/0 switcher frame=- tag=-1 z=4 pos=(458.000,262.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1744.000,434.000,0.000,0.000)
T3/1 sprite frame=car_in01.png tag=6 z=0 pos=(295.000,133.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1371.000,215.000,420.000,180.000)
T3/2 sprite frame=car_out01.png tag=7 z=3 pos=(334.000,104.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1286.000,172.000,668.000,208.000)
T3/3 sprite frame=tuppo_hangout01.png tag=2 z=2 pos=(287.000,218.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1473.000,280.000,200.000,220.000)
T3/4 sprite frame=file:flygame/ship_paoguan.png tag=-1 z=3 pos=(188.000,242.000) scale=(1.000,1.000) rot=0.000 anchor=(1.000,0.500) op=0 vis=1 box=(1354.000,394.000,120.000,40.000)
T3/4/0 node frame=- tag=0 z=0 pos=(0.000,32.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1354.000,426.000,0.000,0.000)
T3 anim car_run_in delay=0.150 frames=car_in01.png,car_in02.png
T3 anim car_run_out delay=0.150 frames=car_out01.png,car_out02.png
T3 anim tuppo_fail delay=0.150 frames=tuppo_fail01.png,tuppo_fail02.png
T3 anim tuppo_hang1 delay=0.150 frames=tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_hangout01.png
T3 anim tuppo_hang2 delay=0.150 frames=tuppo_hangout01.png,tuppo_hangout02.png,tuppo_hangout03.png,tuppo_hangout01.png
T3 anim tuppo_throw delay=0.100 frames=tuppo_throw01.png,tuppo_throw02.png,tuppo_throw03.png,tuppo_hangout01.png
T3 anim tuppo_win delay=0.150 frames=tuppo_win01.png,tuppo_win02.png)"},
    {4,
     R"(T4 sprite frame=tanke_body.png tag=-1 z=0 pos=(1620.000,176.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1300.000,-16.000,640.000,384.000)
T4/0 switcher frame=- tag=-1 z=4 pos=(464.000,400.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1764.000,384.000,0.000,0.000)
T4/1 sprite frame=tanke_body.png tag=-1 z=3 pos=(320.000,192.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1300.000,-16.000,640.000,384.000)
T4/2 sprite frame=tanke_wheel01.png tag=10 z=3 pos=(130.000,106.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1380.000,40.000,100.000,100.000)
T4/3 sprite frame=tanke_wheel02.png tag=11 z=3 pos=(252.000,106.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1502.000,40.000,100.000,100.000)
T4/4 sprite frame=tanke_wheel01.png tag=12 z=3 pos=(374.000,106.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1624.000,40.000,100.000,100.000)
T4/5 sprite frame=tanke_wheel02.png tag=13 z=3 pos=(496.000,106.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1746.000,40.000,100.000,100.000)
T4/6 sprite frame=tuppo_hangout01.png tag=2 z=0 pos=(328.000,432.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1528.000,306.000,200.000,220.000)
T4/7 sprite frame=tanke_barrel01.png tag=-1 z=1 pos=(270.000,360.000) scale=(1.000,1.000) rot=0.000 anchor=(1.000,0.500) op=255 vis=1 box=(1310.000,309.000,260.000,70.000)
T4/7/0 node frame=- tag=0 z=0 pos=(0.000,56.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1310.000,365.000,0.000,0.000)
T4/7/1 particles frame=- tag=0 z=0 pos=(0.000,56.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1310.000,365.000,0.000,0.000)
T4 anim tank_fire delay=0.050 frames=tanke_barrel01.png,tanke_barrel02.png,tanke_barrel03.png,tanke_barrel01.png
T4 anim tuppo_fail delay=0.150 frames=tuppo_fail01.png,tuppo_fail02.png
T4 anim tuppo_hang1 delay=0.150 frames=tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_hangout01.png
T4 anim tuppo_hang2 delay=0.150 frames=tuppo_hangout01.png,tuppo_hangout02.png,tuppo_hangout03.png,tuppo_hangout01.png
T4 anim tuppo_throw delay=0.100 frames=tuppo_throw01.png,tuppo_throw02.png,tuppo_throw03.png,tuppo_hangout01.png
T4 anim tuppo_win delay=0.150 frames=tuppo_win01.png,tuppo_win02.png)"},
    {5,
     R"(T5 sprite frame=plane_body.png tag=-1 z=0 pos=(1620.000,276.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1266.000,100.000,708.000,352.000)
T5/0 switcher frame=- tag=-1 z=4 pos=(440.000,310.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1706.000,410.000,0.000,0.000)
T5/1 sprite frame=plane_body.png tag=-1 z=2 pos=(354.000,176.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1266.000,100.000,708.000,352.000)
T5/2 sprite frame=tuppo_hangout01.png tag=2 z=0 pos=(276.000,228.000) scale=(1.000,1.000) rot=0.000 anchor=(0.500,0.500) op=255 vis=1 box=(1442.000,218.000,200.000,220.000)
T5/3 sprite frame=plane_barrel.png tag=-1 z=3 pos=(216.000,106.000) scale=(1.000,1.000) rot=0.000 anchor=(1.000,0.500) op=255 vis=1 box=(1302.000,181.000,180.000,50.000)
T5/3/0 node frame=- tag=0 z=0 pos=(0.000,40.000) scale=(1.000,1.000) rot=0.000 anchor=(0.000,0.000) op=255 vis=1 box=(1302.000,221.000,0.000,0.000)
T5 anim tuppo_fail delay=0.150 frames=tuppo_fail01.png,tuppo_fail02.png
T5 anim tuppo_hang1 delay=0.150 frames=tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_standup01.png,tuppo_hangout01.png
T5 anim tuppo_hang2 delay=0.150 frames=tuppo_hangout01.png,tuppo_hangout02.png,tuppo_hangout03.png,tuppo_hangout01.png
T5 anim tuppo_throw delay=0.100 frames=tuppo_throw01.png,tuppo_throw02.png,tuppo_throw03.png,tuppo_hangout01.png
T5 anim tuppo_win delay=0.150 frames=tuppo_win01.png,tuppo_win02.png)"},
};

// Works in three stages: load the sheets, build all the vehicles, then place and describe each
// one. No frame is stepped after the vehicles are built, so they are compared in their starting
// state, before any animation has moved on.
TEST_F(VehicleLayoutTest, EveryVehicleLooksAsItAlwaysDid) {
    ASSERT_NE(startLevel(1), nullptr);
    // The sheets for vehicles 2 to 5 are added by hand, since only level 1 was started. The
    // submarine's and the figure's frames are not in this list and have to be in the cache by now.
    for (const char* sheet : {"flygame/s2/pic/glider.plist", "flygame/s3/pic/car.plist",
                              "flygame/s4/pic/tanke.plist", "flygame/s5/pic/plane.plist"})
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet));
    std::vector<AirShip*> vehicles;
    for (const Expected& c : kExpected) {
        // Stored in the order of kExpected, so the same index finds a vehicle and its record
        // later. The check on the next line ends the test at the first null, before anything uses
        // it.
        vehicles.push_back(AirShip::createWithFrame(c.type));
        ASSERT_NE(vehicles.back(), nullptr);
    }
    // Looked at after all the vehicles are built but before any is described, so it covers the
    // setup and the building and not the name lookups in describe(). The message, with its call to
    // front(), is evaluated only when the check fails, and then the list has at least one line.
    EXPECT_TRUE(driver.errorLines().empty()) << "a vehicle lacks a frame: " << driver.errorLines().front();
    for (std::size_t k = 0; k < vehicles.size(); ++k) {
        const Expected& c = kExpected[k];
        AirShip* vehicle = vehicles[k];
        // Where the controller puts it (the tank stands lower, on the ground).
        vehicle->setPosition(eng::Vec2(1920 - 300, c.type == 4 ? 176 : 276));
        // Taken after the vehicle is placed, because the boxes depend on its position: at y 176
        // the tank's 384 high body reaches down to 176 - 192 = -16.
        const std::vector<std::string> got = describe(vehicle);
        const std::vector<std::string> expected = linesOf(c.lines);
        // Does not stop the test, so the rows below are still compared and show where the lists
        // part.
        EXPECT_EQ(got.size(), expected.size()) << "vehicle " << c.type << " has another number of parts";
        // Stops at the shorter list, so neither is read past its end. One part too many or too few
        // shifts the rows after it; the first mismatch reported is the one to look at.
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
            EXPECT_EQ(got[i], expected[i]) << "vehicle " << c.type;
    }
}

}  // namespace
