// The vehicle: drag limits, the speed it sends to the scenery, the lane
// target, the fire interval, the guided volley and the barrel's aim.

#include <algorithm>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/core/Speed.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/AirShipBullet.h"
#include "game/flygame/AirShipGuidedBullet.h"
#include "game/flygame/MoveNode.h"

namespace {

// Each test that needs a playing level calls startWave first. The table tests of static functions
// and of createWithFrame do without it, and there ship stays null and home unset.
class AirShipTest : public flytest::FlyPlayTest {
protected:
    // A previewed level in its first wave, shooting open, the wave's boost
    // over. No target is the right one, so shells bounce and the wave lasts.
    void startWave(int level) {
        // A failed ASSERT leaves only this helper, not the calling test, so a test that goes on
        // after a failed start finds ship still null.
        ASSERT_NE(startLevel(level), nullptr);
        // 200 frames are about 3.3 s at 60 frames a second, enough for the two seconds in which
        // the targets enter.
        ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
        layer->model->rightIndex = 99;
        // The wave's boost of the vehicle's parts ends 7.2 s after the wave came.
        driver.stepSeconds(6.5);
        ship = layer->vehicle;
        ASSERT_NE(ship, nullptr);
        // Read only after the boost has passed, because the drag distances, limits and speeds in
        // the tests are measured from this resting place.
        home = ship->getPosition();
    }

    // The speed of a strip that follows the vehicle.
    float scenerySpeed() const { return static_cast<MoveNode*>(layer->getChildByTag(110))->currentSpeed(); }

    // Looks at direct children of the layer only, so a shell that has hit or left and was removed
    // no longer counts.
    int shellsInPlay() const {
        int n = 0;
        for (eng::Node* child : layer->getChildren())
            if (dynamic_cast<AirShipBullet*>(child)) ++n;
        return n;
    }

    // Borrowed from the layer, which holds the vehicle; the fixture neither retains nor releases
    // it.
    AirShip* ship = nullptr;
    eng::Vec2 home;
};

TEST_F(AirShipTest, DragStopsAtTheLimits) {
    startWave(1);
    // The expected x values below are written as 1620, which is this 1920 - 300.
    EXPECT_EQ(home, eng::Vec2(1920 - 300, 276));
    const float span = layer->driveSpan;
    ASSERT_GT(span, 0.0f);
    struct Case {
        eng::Vec2 by;
        eng::Vec2 expected;
    };
    // Each drag is added to home and then clamped on each axis. For example x 1620 + 400 = 2020
    // goes back to 1620, y 276 + 2000 = 2276 stops at 830, and y 276 - 2000 = -1724 stops at 150.
    const Case cases[] = {
        {{400, 0}, {1620, 276}},           // right of home
        {{-5000, 0}, {1620 - span, 276}},  // past the drive span
        {{-100, 0}, {1520, 276}},          // within the limits
        {{0, 2000}, {1620, 1080 - 250}},   // above the top limit
        {{0, -2000}, {1620, 150}},         // below the bottom limit
    };
    for (const Case& c : cases) {
        // The release in the previous round can start the drift home, so both the place and that
        // action are reset. Otherwise the drift would go on moving the vehicle during this case.
        ship->setPosition(home);
        ship->stopAllActionsByTag(ACTION_TAG_DRIFT);
        driver.touchDown(home);
        driver.touchMove(home + c.by);
        // Checked with no frame stepped since the move, so the clamped position has to be set
        // while the touch itself is handled.
        EXPECT_TRUE(ship->getPosition().fuzzyEquals(c.expected, 0.01f))
            << "drag by (" << c.by.x << ", " << c.by.y << ") ends at (" << ship->getPositionX() << ", "
            << ship->getPositionY() << ")";
        driver.touchUp(home + c.by);
        driver.step();
    }
}

// speedForDistance is static and gets home x, current x and the span as arguments, so no level is
// started.
TEST_F(AirShipTest, SpeedFollowsTheDistanceFromHome) {
    const float span = 2000;
    struct Case {
        float left;
        float speed;
    };
    // The speed rises evenly from 4 at home to 11 at 0.7 of the span and stays there. With a span
    // of 2000, 700 to the left is half of 1400, giving 4 + 3.5 = 7.5. At 100.6 the line gives
    // 4.503 but 4.5 is expected, so the result is rounded to a coarser step.
    const Case cases[] = {
        {0, 4}, {0.35f * span, 7.5f}, {0.7f * span, 11}, {0.95f * span, 11}, {100.6f, 4.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AirShip::speedForDistance(1620, 1620 - c.left, span), c.speed) << c.left;
}

TEST_F(AirShipTest, HoldingAndDraggingDrivesTheSceneryAndTheDriftCalmsIt) {
    startWave(1);
    const float span = layer->driveSpan;
    driver.touchDown(home);
    driver.stepSeconds(0.2);
    // Holding alone raises the speed to 4, even with no distance covered; the resting speed
    // checked at the end is 1.
    EXPECT_FLOAT_EQ(scenerySpeed(), 4) << "held at home";
    // The touch began at home, so the finger's offset from home is also the vehicle's.
    driver.touchMove(home - eng::Vec2(0.7f * span, 0));
    driver.stepSeconds(0.2);
    EXPECT_NEAR(scenerySpeed(), 11, 0.02f) << "at seven tenths of the span";
    driver.touchMove(home - eng::Vec2(0.9f * span, 0));
    driver.stepSeconds(0.2);
    EXPECT_FLOAT_EQ(scenerySpeed(), 11) << "and beyond";
    // The submarine's turbine turns at 3 while held and blows bubbles.
    auto* turbineSpin =
        dynamic_cast<eng::Speed*>(ship->getChildByTag(SHIP_TAG_TURBINE)->getActionByTag(ACTION_TAG_IDLE));
    // The pointer is used again after the drift, so the same Speed action must still be running by
    // then; the calming changes its rate and does not replace it.
    ASSERT_NE(turbineSpin, nullptr);
    EXPECT_FLOAT_EQ(turbineSpin->getSpeed(), 3);
    EXPECT_NE(ship->getChildByTag(SHIP_TAG_SPEEDUP), nullptr);

    driver.touchUp(ship->getPosition());
    // The drift starts at 0.9 of the span. After 15 s the vehicle must have passed the 0.7 mark,
    // where the speed begins to fall below 11, without having reached home.
    driver.stepSeconds(15);
    EXPECT_GT(ship->getPositionX(), home.x - 0.7f * span);
    EXPECT_LT(ship->getPositionX(), home.x);
    EXPECT_GT(scenerySpeed(), 4.0f);
    EXPECT_LT(scenerySpeed(), 11.0f) << "falls as the vehicle drifts home";
    // With the 15 s above this makes 30.2 s, by which time the whole way home must be done.
    driver.stepSeconds(15.2);
    EXPECT_NEAR(ship->getPositionX(), home.x, 0.01f);
    EXPECT_FLOAT_EQ(scenerySpeed(), 1) << "home again";
    // The parts calm down by 3, 2, 1 over 1.2 s, then the bubbles go.
    driver.stepSeconds(1.5);
    EXPECT_FLOAT_EQ(turbineSpin->getSpeed(), 1);
    EXPECT_EQ(ship->getChildByTag(SHIP_TAG_SPEEDUP), nullptr);
}

TEST_F(AirShipTest, LaneTargetIsTheEnabledTargetOfTheLastMatchingBand) {
    startWave(1);
    ASSERT_EQ(layer->targets.size(), 4u);
    const auto& lanes = layer->model->lanePositions;
    // setdefaultTarget chooses by the vehicle's height, so only y changes from lane to lane. The
    // check relies on targets[k] being the target of lane k.
    for (std::size_t k = 0; k < 4; ++k) {
        ship->setPosition(home.x, lanes[k].y);
        ship->setdefaultTarget();
        EXPECT_EQ(ship->getLaneTarget(), layer->targets[k]) << "lane " << k;
    }
    // Bands 0 and 1 overlap; the later lane wins.
    ship->setPosition(home.x, (lanes[0].y + lanes[1].y) / 2);
    ship->setdefaultTarget();
    EXPECT_EQ(ship->getLaneTarget(), layer->targets[1]);

    // A touched target overrides the lane until the next lane check.
    ship->shooting(layer->targets[3]);
    // Aiming by touch clears the lane target, so currentTarget can only come from the touched one.
    EXPECT_EQ(ship->getLaneTarget(), nullptr);
    EXPECT_EQ(ship->currentTarget(), layer->targets[3]);
    ship->unshooting();

    // A lane whose target is disabled keeps the previous lane target.
    ship->setPosition(home.x, lanes[1].y);
    // Puts a known lane target in place first, so that "previous" below means targets[1] and not
    // the touched target from the step before.
    ship->setdefaultTarget();
    layer->targets[2]->setIsEnable(false);
    ship->setPosition(home.x, lanes[2].y);
    ship->setdefaultTarget();
    EXPECT_EQ(ship->getLaneTarget(), layer->targets[1]);
    // The lane check also dropped the target touched earlier, which would otherwise still override
    // the lane.
    EXPECT_EQ(ship->getTouchedTarget(), nullptr);
}

TEST_F(AirShipTest, HoldingFiresEveryThreeTenthsOfASecondAtTheLaneTarget) {
    startWave(3);
    // The counter runs for the whole level, so the test compares differences from this point.
    const int before = layer->model->getLevelButtle();
    audio->clear();
    driver.touchDown(home);
    driver.stepSeconds(1.0);
    // The first shell leaves at once, then one every 0.3 s: at 0, 0.3, 0.6 and 0.9 s, which makes
    // four within the first second.
    EXPECT_EQ(layer->model->getLevelButtle() - before, 4);
    driver.stepSeconds(0.4);
    // The fifth shell falls at 1.2 s and the sixth would come at 1.5 s, so 1.4 s lies between the
    // two.
    EXPECT_EQ(layer->model->getLevelButtle() - before, 5);
    EXPECT_EQ(effects("s2_tuporen.mp3").size(), 5u);
    // Earlier shells may already have hit and gone, so only one is required to be in flight.
    EXPECT_GE(shellsInPlay(), 1);
    driver.touchUp(home);
    driver.stepSeconds(1.0);
    EXPECT_EQ(layer->model->getLevelButtle() - before, 5) << "release stops the fire";
}

TEST_F(AirShipTest, NoTargetNoShellNoSoundNoCount) {
    startWave(1);
    for (Enemy* target : layer->targets) target->setIsEnable(false);
    // Disabling a target does not clear a lane target chosen before, so it is dropped by hand.
    // Otherwise the vehicle would still have something to aim at.
    ship->freeTarget();
    const int before = layer->model->getLevelButtle();
    audio->clear();
    driver.touchDown(home);
    driver.stepSeconds(1.0);
    EXPECT_EQ(layer->model->getLevelButtle(), before);
    EXPECT_TRUE(effects("s1_maapao").empty());
    EXPECT_EQ(shellsInPlay(), 0);
    // The loop keeps running and fires once a target is set.
    ship->shooting(layer->targets[0]);
    driver.stepSeconds(0.1);
    // 0.1 s is shorter than the 0.3 s interval, so the first shell after the call must not wait
    // out a full interval, and a second one cannot follow yet.
    EXPECT_EQ(layer->model->getLevelButtle(), before + 1);
}

TEST_F(AirShipTest, ARemovedLaneTargetIsNeverShotAt) {
    startWave(1);
    ship->setPosition(home.x, layer->model->lanePositions[0].y);
    ship->setdefaultTarget();
    Enemy* target = ship->getLaneTarget();
    ASSERT_NE(target, nullptr);
    // Removal may free the target, so from here on the local pointer is not used; the vehicle's
    // own getters must answer null.
    target->removeFromParent();
    EXPECT_EQ(ship->getLaneTarget(), nullptr);
    EXPECT_EQ(ship->currentTarget(), nullptr);
    const int before = layer->model->getLevelButtle();
    // A null argument names no touched target and leaves the choice to the lane target, which is
    // gone, so the fire has nothing to aim at.
    ship->shooting(nullptr);
    driver.stepSeconds(0.5);
    EXPECT_EQ(layer->model->getLevelButtle(), before);
}

TEST_F(AirShipTest, GuidedVolleyIsOneShellPerFullHitPointThenUnloads) {
    startWave(2);
    // Takes the target with the most hit points, the first one on a tie, so that the volley is as
    // long as the wave allows and the gaps between shells can be measured.
    Enemy* target = layer->targets[0];
    for (Enemy* t : layer->targets)
        if (t->getFullHp() > target->getFullHp()) target = t;
    const int n = target->getFullHp();
    ASSERT_GE(n, 1);
    const int before = layer->model->getLevelButtle();
    // Loading has to come before the shooting call, because that call decides between a guided
    // volley and normal fire.
    ship->loadingGuidedBullet();
    ship->shooting(target);
    EXPECT_TRUE(ship->guidedFiring);
    std::vector<uint64_t> shotFrames;
    int count = before;
    // A shell every 0.05 s is three frames each, and the pause of 0.5 s before unloading is 30
    // more; 40 leaves ten to spare. With four hit points that is 52 frames.
    for (int frame = 0; frame < 3 * n + 40; ++frame) {
        driver.step();
        // Adds one entry for each frame in which the counter changed. Two shells in one frame
        // would give a single entry and fail the size check below.
        if (layer->model->getLevelButtle() != count) {
            count = layer->model->getLevelButtle();
            shotFrames.push_back(eng::Director::getInstance()->getTotalFrames());
        }
    }
    ASSERT_EQ(static_cast<int>(shotFrames.size()), n);
    // 0.05 s apart (the first step of an action already counts its frame).
    for (std::size_t i = 1; i < shotFrames.size(); ++i) {
        EXPECT_GE(shotFrames[i] - shotFrames[i - 1], 2u);
        EXPECT_LE(shotFrames[i] - shotFrames[i - 1], 3u);
    }
    if (n > 1) {
        // A single gap may be two frames, but the short ones must not add up: four shells have to
        // span at least 3 * 3 - 1 = 8 frames.
        EXPECT_GE(shotFrames.back() - shotFrames.front(), 3u * (n - 1) - 1);
    }
    // 0.5 s after the last shell the game resumes and the vehicle is unloaded.
    EXPECT_FALSE(ship->guidedLoaded);
    EXPECT_FALSE(ship->guidedFiring);
    int guided = 0;
    for (eng::Node* child : layer->getChildren())
        if (dynamic_cast<AirShipGuidedBullet*>(child)) ++guided;
    // Shells that have already hit may be gone, so n is an upper limit and not the exact number.
    EXPECT_LE(guided, n);
    // Another shooting call now fires normal shells.
    ship->shooting(target);
    driver.stepSeconds(0.1);
    EXPECT_EQ(layer->model->getLevelButtle(), before + n + 1);
}

TEST_F(AirShipTest, BarrelRotationPointsTheLeftFacingBarrelAtTheTarget) {
    struct Case {
        eng::Vec2 d;
        float rotation;
    };
    // d runs from the barrel to the target, and zero means pointing left. Up-left (-1, 1) gives 45
    // and straight up gives 90, where a plain division by x would fail. A target level on the
    // right, or at the barrel itself, gives 0 instead of a half turn.
    const Case cases[] = {
        {{-1, 0}, 0},   {{-1, 1}, 45}, {{-1, -1}, -45}, {{0, 1}, 90},
        {{0, -1}, -90}, {{1, 0}, 0},   {{0, 0}, 0},     {{-3, 0.0001f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AirShip::barrelRotationFor(c.d), c.rotation, 0.01f) << c.d.x << ", " << c.d.y;
}

TEST_F(AirShipTest, BarrelKeepsItsAngleWhileTheTargetIsOffScreen) {
    startWave(4);  // the tank's barrel is visible
    Enemy* target = layer->targets[0];
    // Shooting and then stopping leaves targets[0] as the aimed target without any fire going on
    // during the checks.
    ship->shooting(target);
    ship->unshooting();
    ASSERT_NE(ship->barrel, nullptr);
    // A marker angle: if it is still there afterwards, the barrel was not turned.
    ship->barrel->setRotation(12);
    // The target's own movement would carry it away from the position set next.
    target->stopAllActions();
    target->setPosition(-400, 500);
    ship->updateBarrelRotationAndAction();
    driver.stepSeconds(0.2);
    EXPECT_FLOAT_EQ(ship->barrel->getRotation(), 12);

    target->setPosition(600, 900);
    ship->updateBarrelRotationAndAction();
    // The barrel turns by an action, so it needs some frames before its final angle can be read.
    driver.stepSeconds(0.2);
    // The barrel's position is in the vehicle's space, so the target is brought there first.
    // Passing the target's position straight in treats the layer's coordinates as world
    // coordinates.
    const eng::Vec2 d = ship->convertToNodeSpace(target->getPosition()) - ship->barrel->getPosition();
    EXPECT_NEAR(ship->barrel->getRotation(), AirShip::barrelRotationFor(d), 0.5f);
    EXPECT_GT(ship->barrel->getRotation(), 0.0f) << "an up-left target turns the barrel clockwise";
}

}  // namespace

namespace {

TEST_F(AirShipTest, MascotHangsFiveSecondsAfterTheLastShotAndNeverInterrupts) {
    startWave(1);
    eng::Sprite* tuppo = ship->mascot;
    ASSERT_NE(tuppo, nullptr);
    // Lets an animation that is already running finish, or its end would blur the first start
    // recorded below.
    driver.stepUntil([&] { return tuppo->getNumberOfRunningActions() == 0; }, 120);
    // An empty shot, begun and ended at once, restarts the five second wait from a known frame.
    ship->shooting(nullptr);
    ship->unshooting();
    std::vector<double> starts;
    bool busy = false;
    // Eleven seconds hold the starts at about 5 s and 10 s but not a third at 15 s.
    for (int frame = 1; frame <= 60 * 11; ++frame) {
        driver.step();
        const bool now = tuppo->getNumberOfRunningActions() > 0;
        // Only the change from idle to busy is a start; the later frames of the same animation are
        // skipped.
        if (now && !busy) starts.push_back(frame / 60.0);
        busy = now;
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GT(starts[0], 4.0);
    EXPECT_LE(starts[0], 5.05);
    // Measured from start to start, so the length of the animation does not add to the interval.
    EXPECT_NEAR(starts[1] - starts[0], 5.0, 0.02);

    // A request while an animation runs is dropped.
    driver.stepUntil([&] { return tuppo->getNumberOfRunningActions() == 0; }, 120);
    // The mascot must be idle here, or this first request would be the one dropped.
    ship->tuppoPlayAction("tuppo_win");
    ship->tuppoPlayAction("tuppo_throw");
    EXPECT_EQ(tuppo->getNumberOfRunningActions(), 1u);
    driver.stepSeconds(1.4);  // five passes of two frames at 0.15 s
    EXPECT_TRUE(tuppo->isFrameDisplayed(
                    eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("tuppo_win01.png")) ||
                tuppo->isFrameDisplayed(
                    eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("tuppo_win02.png")));
    driver.stepSeconds(0.2);
    // 1.6 s have passed and the winning animation lasts 1.5 s, so a throw that had been queued
    // would be running now.
    EXPECT_EQ(tuppo->getNumberOfRunningActions(), 0u) << "the throw never came";
}

TEST_F(AirShipTest, TouchesAreIgnoredWhileADialogLocksInput) {
    startWave(1);
    app.inputLocked = true;
    driver.touchDown(home);
    EXPECT_FALSE(ship->hasState(AIRSHIP_STATE_HOLD));
    // The move and the release are sent as well, to show that an ignored touch leaves no
    // half-begun drag behind.
    driver.touchMove(home - eng::Vec2(300, 0));
    EXPECT_EQ(ship->getPosition(), home);
    driver.touchUp(home - eng::Vec2(300, 0));
    app.inputLocked = false;
    driver.touchDown(home);
    EXPECT_TRUE(ship->hasState(AIRSHIP_STATE_HOLD));
    EXPECT_TRUE(ship->hasState(AIRSHIP_STATE_SHOOTING));
    driver.touchUp(home);
    EXPECT_FALSE(ship->hasState(AIRSHIP_STATE_HOLD));
    EXPECT_FALSE(ship->hasState(AIRSHIP_STATE_SHOOTING));
}

TEST_F(AirShipTest, EveryVehicleHasItsPartsAndAMissingBodyStillGivesAVehicle) {
    // Starting level 1 prepares the submarine's pictures; the sheets of the other four vehicles
    // are added by hand below.
    ASSERT_NE(startLevel(1), nullptr);
    for (const char* sheet : {"flygame/s2/pic/glider.plist", "flygame/s3/pic/car.plist",
                              "flygame/s4/pic/tanke.plist", "flygame/s5/pic/plane.plist"})
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet));
    struct Case {
        int type;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {1, {SHIP_TAG_PIPE, SHIP_TAG_TUPPO, SHIP_TAG_TURBINE}},
        {2, {SHIP_TAG_TUPPO, SHIP_TAG_SHADOW}},
        {3, {SHIP_TAG_TUPPO, SHIP_TAG_CAR_IN, SHIP_TAG_CAR_OUT}},
        {4, {SHIP_TAG_TUPPO, SHIP_TAG_WHEEL, SHIP_TAG_WHEEL + 1, SHIP_TAG_WHEEL + 2, SHIP_TAG_WHEEL + 3}},
        {5, {SHIP_TAG_TUPPO}},
    };
    for (const Case& c : cases) {
        AirShip* vehicle = AirShip::createWithFrame(c.type);
        ASSERT_NE(vehicle, nullptr);
        for (int tag : c.parts) EXPECT_NE(vehicle->getChildByTag(tag), nullptr) << c.type << " part " << tag;
        ASSERT_NE(vehicle->barrel, nullptr);
        // The barrel faces left, so an anchor in the middle of its right edge makes it turn about
        // its rear end.
        EXPECT_EQ(vehicle->barrel->getAnchorPoint(), eng::Vec2(1, 0.5f));
        EXPECT_EQ(vehicle->barrel->getOpacity(), c.type <= 3 ? 0 : 255) << "types 1 to 3 throw by hand";
        EXPECT_NE(vehicle->shellSwitcher, nullptr);
        EXPECT_EQ(vehicle->muzzleFlash != nullptr, c.type == 4);
    }
    driver.clearLog();
    AirShip* unknown = AirShip::createWithFrame(9);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->barrel, nullptr);
    EXPECT_EQ(unknown->mascot, nullptr);
    EXPECT_FALSE(driver.errorLines().empty());
}

// The vehicle comes from the level number; a number that names no vehicle builds a
// bare vehicle that stays still, with one line.
TEST_F(AirShipTest, ANumberThatNamesNoVehicleBuildsABareOneWithOneLine) {
    ASSERT_NE(startLevel(1), nullptr);
    const std::pair<int, VehicleType> named[] = {{1, VehicleType::Submarine},
                                                 {2, VehicleType::Glider},
                                                 {3, VehicleType::Car},
                                                 {4, VehicleType::Tank},
                                                 {5, VehicleType::Plane}};
    for (const auto& [level, type] : named) EXPECT_EQ(VehicleLayout::typeOf(level), type) << level;
    // Zero and six are the nearest numbers outside the valid range of 1 to 5; the other two lie
    // far off or below zero.
    for (int number : {0, -1, 6, 1000}) {
        driver.clearLog();
        AirShip* vehicle = AirShip::createWithFrame(number);
        ASSERT_NE(vehicle, nullptr) << number;
        EXPECT_EQ(vehicle->vehicleType, VehicleType::None) << number;
        EXPECT_EQ(vehicle->barrel, nullptr) << number;
        EXPECT_EQ(driver.errorLines().size(), 1u) << number;
        // On the stage it stays still: no idle motion of parts it does not have.
        driver.runningScene()->addChild(vehicle, 50);
        driver.stepSeconds(2);
        EXPECT_EQ(vehicle->getNumberOfRunningActions(), 0u) << number;
        vehicle->removeFromParent();
    }
}

}  // namespace

namespace {

// The parameter is the level number, so the same play runs once with each vehicle.
class AirShipPlayTest : public flytest::FlyPlayTest, public ::testing::WithParamInterface<int> {};

// The way a child plays with the mouse: hold the vehicle, drag it into the
// lane of the spoken word and keep holding until the word is shot down.
TEST_P(AirShipPlayTest, HoldingInTheRightLaneShootsTheWordDown) {
    ASSERT_NE(startLevel(GetParam()), nullptr);
    ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
    AirShip* ship = layer->vehicle;
    Enemy* right = rightTarget();
    ASSERT_NE(right, nullptr);
    // The target leaves the layer when it dies, yet its state and hit points are read afterwards.
    // The extra reference keeps it until the release near the end.
    right->retain();
    const int lane = right->getKey();
    const eng::Vec2 from = ship->getPosition();
    // The same limits as in the drag test, 150 and 830. Clamping here keeps the finger at a height
    // the vehicle can reach.
    const float y = std::min(std::max(layer->model->lanePositions[lane].y, 150.0f), 1080.0f - 250.0f);
    driver.touchDown(from);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        // Moves in twenty equal parts, one per frame; at i = 20 the fraction is 1 and the finger
        // stands exactly at the end point.
        driver.touchMove(from + (eng::Vec2(from.x - 200, y) - from) * (static_cast<float>(i) / steps));
        driver.step();
    }
    EXPECT_EQ(ship->getLaneTarget(), right);
    EXPECT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveCleared; }, 60 * 20))
        << "the word is shot down";
    EXPECT_TRUE(right->isDying());
    EXPECT_EQ(layer->model->getLevelScore(), right->getFullHp());
    // Shells can miss or be in flight when the last hit lands, so the count may exceed the hit
    // points but cannot be lower.
    EXPECT_GE(layer->model->getLevelButtle(), right->getFullHp());
    driver.touchUp(ship->getPosition());
    right->release();
    driver.stepSeconds(2);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(driver.errorLines().empty()) << driver.errorLines().front();
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AirShipPlayTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
