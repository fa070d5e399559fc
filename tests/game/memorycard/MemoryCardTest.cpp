/*
 * Plays the card puzzle page through a simulated app: a driver steps frames and sends touches, and
 * the tests read the page's public fields, its nodes by tag, the recorded sounds and the stored
 * settings. An object flies in, rests complete, scatters, and its elements are dragged back to
 * their targets until it is solved, rewarded and replaced by the next one. Much of this depends on
 * elapsed time, so the order and length of the steps between two checks matter. The current level
 * and number are static on the page, and each test sets them again by opening it or going through
 * the app.
 */
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "engine/core/Touch.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "game/app/Loading.h"
#include "game/flygame/FlyGameModel.h"
#include "game/memorycard/PuzzleFixture.h"
#include "support/LevelFileOverride.h"

using puzzletest::PuzzleTest;

namespace {

// The three targets share x 969, with the Chinese label 258 above the outline and the English one
// 250 below it, so an element's slot is told by y alone.
const eng::Vec2 kOutline(969, 560);
const eng::Vec2 kChineseSlot(969, 818);
const eng::Vec2 kEnglishSlot(969, 310);

// The key word sits in the second entry of an object, after the outline. A list of fewer than two
// entries gives an empty string instead of reading past its end.
std::string keyWordOf(int level, int num) {
    eng::ValueVector entries = MemoryCard::readObjectEntries(level, num);
    return entries.size() > 1 ? entries[1].asValueMap().at("word").asString() : std::string();
}

}  // namespace

// A set holds numbers 0 to 9 and the levels run from 0 to 4, so (2, 9) is followed by (3, 0) and
// (4, 9) by (0, 0).
TEST_F(PuzzleTest, ObjectsFollowInOrderAndWrapAfterTheLastSet) {
    struct Case {
        int level, num, nextLevel, nextNum;
    };
    for (const Case& c : {Case{2, 5, 2, 6}, Case{2, 9, 3, 0}, Case{4, 9, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "from (" << c.level << ", " << c.num << ")");
        open(c.level, c.num);
        // The first call after opening shows the object the page was opened on and leaves level
        // and number alone; only the second one advances.
        card->nextObject();
        EXPECT_EQ(MemoryCard::currentLevel, c.level);
        EXPECT_EQ(MemoryCard::currentNum, c.num);
        EXPECT_EQ(card->objectWord, keyWordOf(c.level, c.num));
        card->nextObject();
        EXPECT_EQ(MemoryCard::currentLevel, c.nextLevel);
        EXPECT_EQ(MemoryCard::currentNum, c.nextNum);
        EXPECT_EQ(card->objectWord, keyWordOf(c.nextLevel, c.nextNum));
    }
}

TEST_F(PuzzleTest, PageOpensWithLionIntroAndShowsTheObjectCompleteBeforeItScatters) {
    // The score has to be in place before the page opens, because the label is checked without any
    // further update.
    app.totalScore = 57;
    open(0, 0);
    auto* score = dynamic_cast<eng::Label*>(node(MemoryCard::kScoreLabelTag));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "57");
    EXPECT_EQ(analytics.namesOf("startLevel"), std::vector<std::string>{"card"});
    EXPECT_TRUE(card->pieces.empty());

    // The lion walks in, speaks and waves (four rounds of 1 s) at once; the object comes after 4 s.
    driver.step(2);
    EXPECT_EQ(effects("c_intro.mp3").size(), 1u);
    driver.stepSeconds(3.9);
    EXPECT_TRUE(card->pieces.empty());
    // The lion has finished its walk by now and stands at x 1690, although the object is still to
    // come.
    EXPECT_FLOAT_EQ(node(MemoryCard::kLionTag)->getPositionX(), 1920 - 50 - 180);
    ASSERT_TRUE(driver.stepUntil([&] { return !card->pieces.empty(); }, 12));
    EXPECT_EQ(effects("c_next4.mp3").size(), 1u);
    // Fly-in done: every element is on its target, without bodies yet.
    driver.stepSeconds(0.7);
    EXPECT_EQ(node(1102)->getPosition(), kOutline);
    EXPECT_EQ(node(1202)->getPosition(), kChineseSlot);
    EXPECT_EQ(eng::PhysicsBody::getBody(node(1102)), nullptr);
    EXPECT_EQ(node(1101)->getColor(), eng::Color3B(60, 40, 0));
    EXPECT_EQ(node(1202)->getColor(), eng::Color3B(255, 134, 0));
    EXPECT_FALSE(card->playEnabled);

    // The scatter starts after the elements have rested on their targets, so about 1.3 s pass
    // between the object's appearance and the moment play is enabled.
    driver.stepSeconds(0.6);
    EXPECT_TRUE(card->playEnabled);
    ASSERT_EQ(card->pieces.size(), 4u);  // crocodile: two pieces and two movable labels
    for (eng::Node* element : card->pieces) {
        eng::PhysicsBody* body = eng::PhysicsBody::getBody(element);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getTag(), element->getTag());
        // Category 1 and collision mask 2 have no bit in common, so two movable elements never
        // match each other's mask and can cross while being dragged.
        EXPECT_EQ(body->getCategoryBitmask(), 1u);
        EXPECT_EQ(body->getCollisionBitmask(), 2u);
        EXPECT_FALSE(body->isRotationEnabled());
    }
    EXPECT_EQ(effects("c_diverse.wav").size(), 1u);
}

// The starting edge cycles with the entry index in fours: top (y 1280), right (x 2120), bottom (y
// -200), left (x -200). Index 5, shadow 1203, is therefore on the right again, like index 1.
TEST_F(PuzzleTest, ElementsStartFromTheEdgeOfTheirIndex) {
    open(0, 0);
    // The positions are read before any frame is stepped, so the fly-in has not yet moved the
    // elements off their starting points.
    card->nextObject();
    // Entry order: 0 outline, 1 piece, 2 piece, 3 label 1202, 4 shadow 1201, 5 shadow 1203, 6 label 1204.
    EXPECT_FLOAT_EQ(node(1101)->getPositionY(), 1280);
    EXPECT_FLOAT_EQ(node(1102)->getPositionX(), 2120);
    EXPECT_FLOAT_EQ(node(1103)->getPositionY(), -200);
    EXPECT_FLOAT_EQ(node(1202)->getPositionX(), -200);
    EXPECT_FLOAT_EQ(node(1201)->getPositionY(), 1280);
    EXPECT_FLOAT_EQ(node(1203)->getPositionX(), 2120);
    EXPECT_FLOAT_EQ(node(1204)->getPositionY(), -200);
    // Elements entering from the top or bottom get a free x, which must still lie within the
    // screen width.
    for (int tag : {1101, 1103, 1201, 1204}) {
        float x = node(tag)->getPositionX();
        EXPECT_TRUE(x >= 1 && x <= 1920) << tag;
    }
}

// The element overshoots along its flight, swings back 5/3 as far, then repeats the first offset.
// A vertical flight uses 30 and 50.
TEST_F(PuzzleTest, BounceOffsetsPointAlongTheFlight) {
    struct Case {
        eng::Vec2 start, target, first, second;
    };
    // On the diagonals r is about 21.2 and the y part is three times the x part: the first offset
    // is (21.2, 63.6) and the second (-35.4, -106.1).
    const float r = 30 / std::sqrt(2.0f);
    for (const Case& c : {
             Case{{500, -200}, {500, 560}, {0, 30}, {0, -50}},
             Case{{500, 1280}, {500, 560}, {0, -30}, {0, 50}},
             Case{{0, 0}, {100, 100}, {r, 3 * r}, {-r * 5 / 3, -5 * r}},
             Case{{2120, 900}, {1120, -100}, {-r, -3 * r}, {r * 5 / 3, 5 * r}},
         }) {
        std::vector<eng::Vec2> offsets = MemoryCard::bounceOffsets(c.start, c.target);
        ASSERT_EQ(offsets.size(), 3u);
        EXPECT_NEAR(offsets[0].x, c.first.x, 1e-3);
        EXPECT_NEAR(offsets[0].y, c.first.y, 1e-3);
        EXPECT_NEAR(offsets[1].x, c.second.x, 1e-3);
        EXPECT_NEAR(offsets[1].y, c.second.y, 1e-3);
        EXPECT_EQ(offsets[2], offsets[0]);
    }
}

// Only x from 695 to 1243 is moved; 694 and 1244 stay as they are. 700 goes left to 594 less the
// random part, which wraps at 119: 118 gives 476 and 119 gives 594 again. 1000 goes right to 1344
// plus the random part, so 125 gives 1469.
TEST(PuzzleScatter, MiddleBandIsLeftToEitherSide) {
    struct Case {
        int x;
        long random;
        int expected;
    };
    for (const Case& c :
         {Case{700, 0, 594}, Case{700, 118, 476}, Case{700, 119, 594}, Case{1000, 0, 1344},
          Case{1000, 125, 1469}, Case{694, 5, 694}, Case{1244, 5, 1244}, Case{1243, 0, 1344}}) {
        EXPECT_EQ(MemoryCard::moveOutOfBand(c.x, 200, c.random), c.expected) << c.x << " " << c.random;
    }
}

namespace {
// A plain function cannot capture the wanted time, so the replacement clock reads it from this
// variable, which must be set before the launch.
std::time_t g_launchClock = 0;
std::time_t launchClock() {
    return g_launchClock;
}
}  // namespace

TEST_F(PuzzleTest, EachLaunchScattersThePuzzleItsOwnWay) {
    // Every process starts the generator in the same state; only the launch
    // tells one run from the next.
    auto scatterAfterLaunch = [&](std::time_t clock) {
        // The order matters: the clock is installed and the generator put back to its fixed state
        // before the launch, so the clock value is the only thing that differs between runs.
        g_launchClock = clock;
        FlyGameModel::setClock(&launchClock);
        srand48(7);
        // This cannot be an ASSERT, because the lambda returns a vector and a fatal assertion
        // returns nothing.
        EXPECT_TRUE(driver.launch(app));
        openPlayable(0, 0);
        std::vector<eng::Vec2> at;
        for (eng::Node* element : card->pieces) at.push_back(element->getPosition());
        return at;
    };
    const std::vector<eng::Vec2> first = scatterAfterLaunch(1000);
    const std::vector<eng::Vec2> same = scatterAfterLaunch(1000);
    const std::vector<eng::Vec2> later = scatterAfterLaunch(1001);
    // The real clock comes back before the first fatal assertion, so a failure below cannot leave
    // the fake one installed for later tests.
    FlyGameModel::setClock(nullptr);
    ASSERT_EQ(first.size(), later.size());
    float moved = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_LT(first[i].distance(same[i]), 1.0f) << "the same launch, the same scatter";
        // The largest shift is kept, so one element landing more than 50 px away is enough to tell
        // the two launches apart.
        moved = std::max(moved, first[i].distance(later[i]));
    }
    EXPECT_GT(moved, 50.0f) << "two launches scattered the pieces alike";
}

TEST_F(PuzzleTest, ScatteredElementsNeverEndInTheOutlineBand) {
    openPlayable(0, 8);  // turtle: three pieces
    ASSERT_EQ(card->pieces.size(), 5u);
    // The scatter is random, so one round would prove little; twenty rounds of five elements give
    // a hundred landings. Each round gets 35 frames to come to rest before the positions are read.
    for (int round = 0; round < 20; ++round) {
        card->disperse();
        driver.step(35);
        for (eng::Node* element : card->pieces) {
            float x = element->getPositionX();
            EXPECT_TRUE(x < 695 || x > 1243) << "element " << element->getTag() << " at x " << x;
            EXPECT_GT(element->getPositionY(), 0);
            EXPECT_LT(element->getPositionY(), 957);
        }
    }
}

// Without a body a shadow label offers nothing for a drag to hold, which is why it keeps both its
// place and its dark unsolved colour.
TEST_F(PuzzleTest, ShadowLabelHasNoBodyAndStaysPut) {
    openPlayable(0, 0);
    eng::Node* shadow = node(1201);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(eng::PhysicsBody::getBody(shadow), nullptr);
    // A finger on the outline label (nothing movable lies there after the scatter) moves nothing.
    driver.drag(kChineseSlot, kChineseSlot + eng::Vec2(-400, -300), 20);
    driver.step(30);
    EXPECT_EQ(shadow->getPosition(), kChineseSlot);
    EXPECT_EQ(shadow->getColor(), eng::Color3B(60, 40, 0));
}

TEST_F(PuzzleTest, PieceSnapsOnlyWithinTheSnapDistanceWhileStillHeld) {
    openPlayable(0, 0);
    eng::Node* piece = node(1102);
    // The piece is brought in from the side it already lies on. Crossing over the outline would
    // take it inside the snap distance before the check at 260 px.
    float side = piece->getPositionX() < kOutline.x ? -1.0f : 1.0f;
    eng::Vec2 at = piece->getPosition();

    // The path first goes straight up or down to the outline's height and then sideways to 260 px
    // from it. The final false leaves the finger down, as the rest of the test needs the same
    // touch.
    eng::Vec2 finger =
        dragOrigin(piece, {eng::Vec2(at.x, kOutline.y), kOutline + eng::Vec2(side * 260, 0)}, false);
    driver.step(120);  // the drag pin closes the last of the gap
    EXPECT_NEAR(card->distance(piece, node(1101)), 260, 1);
    EXPECT_EQ(snappedFlag(1102), 0);

    // The finger rarely holds the piece at its origin, so this offset is added to the next goal to
    // put the origin, not the finger, at 249 px, just inside the limit of 250.
    eng::Vec2 offset = finger - (kOutline + eng::Vec2(side * 260, 0));
    finger = kOutline + eng::Vec2(side * 249, 0) + offset;
    driver.touchMove(finger);
    ASSERT_TRUE(driver.stepUntil([&] { return snappedFlag(1102) == 1; }, 120));  // finger still down
    EXPECT_LT(card->distance(piece, node(1101)), 250);
    driver.touchUp(finger);
    driver.step(60);
    EXPECT_LT(card->distance(piece, node(1101)), 1.0);  // pulled onto the outline
    EXPECT_EQ(card->snappedCount, 1);
    EXPECT_FALSE(card->solved);
}

TEST_F(PuzzleTest, ElementThatWasNeverGrabbedNeverSnaps) {
    openPlayable(0, 0);
    eng::Node* piece = node(1103);
    // At 10 px the piece is far inside the snap distance, so the flag staying 0 shows that
    // closeness alone is not enough.
    piece->setPosition(kOutline + eng::Vec2(10, 0));  // as if the scatter had dropped it there
    driver.step(30);
    EXPECT_EQ(snappedFlag(1103), 0);
    // A touch that grabs it arms its pair.
    eng::Vec2 grab = grabPoint(piece);
    driver.touchDown(grab);
    driver.step(2);
    // No move was sent, so the touch by itself arms the piece and the next frames snap it.
    EXPECT_EQ(snappedFlag(1103), 1);
    driver.touchUp(grab);
    driver.step();
}

TEST_F(PuzzleTest, EnglishLabelSpeaksAndTurnsColourOnlyOnItsFirstSnap) {
    openPlayable(0, 0);
    eng::Node* label = node(1204);
    dragHome(label, kEnglishSlot);
    driver.step(15);
    EXPECT_EQ(effects("public/audio/s1/p_crocdile_en.mp3").size(), 1u);
    EXPECT_EQ(label->getColor(), eng::Color3B(239, 29, 101));
    EXPECT_TRUE(card->englishSpoken);
    // The two languages keep separate flags, so snapping the English label leaves the Chinese word
    // unspoken.
    EXPECT_FALSE(card->chineseSpoken);

    // A finger on it again leaves it in its place, silently.
    const eng::Vec2 grab = label->getPosition();
    driver.touchDown(grab);
    driver.step(3);
    driver.touchMove(grab + eng::Vec2(300, -200));
    driver.step(10);
    driver.touchUp(grab + eng::Vec2(300, -200));
    driver.step(30);
    EXPECT_EQ(effects("p_crocdile_en.mp3").size(), 1u);
    EXPECT_EQ(snappedFlag(1204), 1);
    EXPECT_LT(card->distance(label, node(1203)), 1.0);
}

TEST_F(PuzzleTest, ADraggedPieceStaysUnderTheFinger) {
    openPlayable(0, 0);
    for (int tag : {1102, 1204}) {
        SCOPED_TRACE(tag);
        eng::Node* element = node(tag);
        const eng::Vec2 grab = grabPoint(element);
        // The element has to keep this distance from the finger throughout; adding it to the
        // element's position gives the point that was grabbed.
        const eng::Vec2 offset = grab - element->getPosition();
        // The drag heads for the far half of the play area. Grabbed at y 400 it ends at 700,
        // grabbed at 800 it ends at 500, so 300 px never run into the edge.
        const float dir = grab.y < 478 ? 1.0f : -1.0f;
        driver.touchDown(grab);
        driver.step();
        // 300 px in 15 frames, the physics stepping between the moves.
        float worst = 0;
        eng::Vec2 finger = grab;
        for (int i = 1; i <= 15; ++i) {
            finger = grab + eng::Vec2(0, dir * 20.0f * static_cast<float>(i));
            driver.touchMove(finger);
            driver.step();
            worst = std::max(worst, (element->getPosition() + offset).distance(finger));
        }
        // The finger moves 20 px a frame, so a lag below 12 px is less than one frame of travel.
        EXPECT_LT(worst, 12.0f) << "the element trails the finger";
        driver.step(2);
        EXPECT_LT((element->getPosition() + offset).distance(finger), 2.0f) << "it has not caught up";
        driver.touchUp(finger);
        driver.step(30);
    }
}

TEST_F(PuzzleTest, TappingASolvedObjectReplaysNothingAndAddsNoJoints) {
    openPlayable(0, 0);
    solveDirectly();
    driver.stepSeconds(3.0);
    // The count is taken once the reward is over and the picture has its springs, otherwise their
    // late arrival would look like joints added by the taps.
    const std::size_t joints = eng::PhysicsWorld::getWorld(node(1101))->getAllJoints().size();
    const std::size_t snaps = effects("c_moveright").size();
    eng::Node* picture = node(1101);
    for (int round = 0; round < 3; ++round) {
        for (int tag : {1202, 1204}) {
            eng::Node* label = node(tag);
            driver.tap(label->getPosition());
            driver.step(30);
            // A movable label's shadow has the tag just below it: 1202 belongs to 1201 and 1204 to
            // 1203.
            EXPECT_LT(card->distance(label, node(tag - 1)), 1.0);
        }
    }
    // The reward follows a solve by 0.9 s, so this wait is long enough for a wrongly repeated
    // solve to show its effects.
    driver.stepSeconds(1.5);
    EXPECT_EQ(eng::PhysicsWorld::getWorld(node(1101))->getAllJoints().size(), joints);
    EXPECT_EQ(effects("c_moveright").size(), snaps);
    // Comparing the pointer catches a picture that was removed and made anew under the same tag,
    // which the tag alone would hide.
    EXPECT_EQ(node(1101), picture) << "the living picture was rebuilt";
}

TEST_F(PuzzleTest, SolvingByDraggingEveryElementRecordsAndRewardsLater) {
    app.totalScore = 57;
    openPlayable(0, 8);  // turtle: three pieces and two labels
    ASSERT_EQ(card->pieces.size(), 5u);
    dragHome(node(1102), kOutline);
    dragHome(node(1103), kOutline);
    dragHome(node(1202), kChineseSlot);
    dragHome(node(1204), kEnglishSlot);
    EXPECT_FALSE(card->solved);
    EXPECT_EQ(card->snappedCount, 4);
    uint64_t solvedAt = 0;
    // The solve happens somewhere inside this drag, so the callback notes the first frame on which
    // it is seen; the delays below are counted from there and not from the end of the drag.
    dragHome(node(1104), kOutline, [&] {
        if (card->solved && solvedAt == 0) solvedAt = driver.director()->getTotalFrames();
    });
    ASSERT_TRUE(card->solved);
    ASSERT_NE(solvedAt, 0u);
    EXPECT_EQ(card->solveStreak, 1);

    // Solved: all on their targets, locked, the pieces give way to the whole picture.
    const eng::ValueVector entries = MemoryCard::readObjectEntries(0, 8);
    for (const eng::Value& value : entries) {
        const eng::ValueMap& entry = value.asValueMap();
        eng::Node* element = node(entry.at("tag").asInt());
        eng::Vec2 target(entry.at("positionX").asFloat(), entry.at("positionY").asFloat());
        EXPECT_LT(element->getPosition().distance(target), 1.0f) << entry.at("tag").asInt();
    }
    for (int tag : {1102, 1103, 1104}) EXPECT_FALSE(node(tag)->isVisible());
    EXPECT_EQ(node(1101)->getColor(), eng::Color3B::WHITE);

    // Record and reward come 0.9 s (54 frames) after the solve.
    const char* key = "round08";
    EXPECT_FALSE(driver.settingBool(key));
    // The default of -1 tells a score that was never written from a stored 0.
    EXPECT_EQ(driver.settingInt("memorycard_score", -1), -1);
    auto framesSinceSolve = [&] { return static_cast<int>(driver.director()->getTotalFrames() - solvedAt); };
    // The drag may have used up part of the delay already. If it had used more than 52 frames the
    // next step count would be negative.
    ASSERT_LT(framesSinceSolve(), 50);
    // This stops at frame 52, two short of the 54, and the four steps after it reach frame 56, so
    // the record is pinned between the two.
    driver.step(52 - framesSinceSolve());
    EXPECT_FALSE(driver.settingBool(key));
    driver.step(4);
    EXPECT_TRUE(driver.settingBool(key));
    EXPECT_EQ(app.totalScore, 58);
    EXPECT_EQ(driver.settingInt("memorycard_score"), 58);
    EXPECT_EQ(dynamic_cast<eng::Label*>(node(MemoryCard::kScoreLabelTag))->getString(), "58");
    // The value is read through a reopened store, so one that existed only in memory would fail
    // here.
    EXPECT_EQ(reopenedStore()->getBoolForKey(key, false), true);  // flushed

    // The living picture hangs on four springs; the pieces' bodies left the world.
    eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(card);
    EXPECT_EQ(world->getBody(1102), nullptr);
    EXPECT_NE(eng::PhysicsBody::getBody(node(1101)), nullptr);
    std::size_t springs = 0;
    for (eng::PhysicsJoint* joint : world->getAllJoints())
        if (joint->getBodyB() == eng::PhysicsBody::getBody(node(1101))) ++springs;
    EXPECT_EQ(springs, 4u);
    EXPECT_EQ(effects("c_right.mp3").size(), 1u);
}

TEST_F(PuzzleTest, EverySolveAddsOneEvenForAnObjectSolvedBefore) {
    app.totalScore = 10;
    openPlayable(1, 3);
    solveDirectly();
    driver.stepSeconds(1.0);
    EXPECT_EQ(app.totalScore, 11);
    // The key is built from level and number, so level 1, number 3 gives "round13".
    EXPECT_TRUE(driver.settingBool("round13"));
    // The same object is made solvable again by hand, because moving on with nextObject would put
    // a different one on the page.
    card->resetObject(1);
    card->resetObject(2);
    card->solved = false;
    solveDirectly();
    driver.stepSeconds(1.0);
    EXPECT_EQ(app.totalScore, 12);
    EXPECT_EQ(driver.settingInt("memorycard_score"), 12);
}

TEST_F(PuzzleTest, WholePictureAnimatesWithTheWordFramesAfterThePiecesAreIn) {
    openPlayable(0, 0);  // crocdile has "frame" 3
    // Only the two pieces go home and the labels stay loose: the whole picture appears without the
    // object being solved.
    dragHome(node(1102), kOutline);
    dragHome(node(1103), kOutline);
    driver.stepSeconds(1.05);
    auto* picture = dynamic_cast<eng::Sprite*>(node(1101));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getColor(), eng::Color3B::WHITE);
    EXPECT_FALSE(node(1102)->isVisible());
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    // The set gathers what is seen over 90 frames. With a count of 3 the animation runs on the
    // second and third frame only, so the other two names must never turn up.
    std::set<std::string> shown;
    for (int frame = 0; frame < 90; ++frame) {
        for (const char* name :
             {"crocdile_0001.png", "crocdile_0001_2.png", "crocdile_0001_3.png", "crocdile_1.png"})
            if (picture->isFrameDisplayed(frames->getSpriteFrameByName(name))) shown.insert(name);
        driver.step();
    }
    EXPECT_EQ(shown, (std::set<std::string>{"crocdile_0001_2.png", "crocdile_0001_3.png"}));
}

TEST_F(PuzzleTest, AnAbsurdFrameCountInTheLevelFileIsClippedWithALogLine) {
    // Two billion frames once meant two billion lookups before the picture could animate.
    const std::string dir = dataDir + "overrides/";
    // The count still fits a 32-bit int, so it reaches the page unchanged and has to be caught by
    // the range check itself.
    ASSERT_TRUE(eng::testing::writeLevelWithWordFrames(dir, 1, "crocdile", 2000000000));
    // The override directory must be searched before the page opens, since opening it reads the
    // level file.
    useSearchPaths({dir});
    openPlayable(0, 0);
    dragHome(node(1102), kOutline);
    dragHome(node(1103), kOutline);
    driver.stepSeconds(1.05);
    EXPECT_TRUE(driver.logContains("invalid frame count 2000000000 for crocdile"));
    ASSERT_NE(node(1101), nullptr);
    // Clipping must not cost the animation: the picture still runs its one action.
    EXPECT_EQ(node(1101)->getNumberOfRunningActions(), 1u);
}

// The first frame has no number suffix and the later ones add _2, _3 and so on. Counts 2 and 3
// both give two names, but from 3 on the first frame is left out.
TEST(PuzzleFrames, FrameListSkipsTheFirstFrameFromThreeOn) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(MemoryCard::pictureFrameNames("fish", 0), Names{});
    EXPECT_EQ(MemoryCard::pictureFrameNames("fish", 1), Names{"fish_0001.png"});
    EXPECT_EQ(MemoryCard::pictureFrameNames("fish", 2), (Names{"fish_0001.png", "fish_0001_2.png"}));
    EXPECT_EQ(MemoryCard::pictureFrameNames("fish", 3), (Names{"fish_0001_2.png", "fish_0001_3.png"}));
    EXPECT_EQ(MemoryCard::pictureFrameNames("fish", 4),
              (Names{"fish_0001_2.png", "fish_0001_3.png", "fish_0001_4.png"}));
}

TEST_F(PuzzleTest, PictureSpeaksChineseThenEnglishThenNothingAndStopsShortOfTheBorder) {
    openPlayable(0, 0);
    solveDirectly();
    driver.stepSeconds(1.0);
    eng::Node* picture = node(1101);
    for (int tap = 0; tap < 3; ++tap) driver.tap(picture->getPosition());
    std::vector<std::string> words = effects("p_crocdile_");
    // The label snaps spoke once each; the taps add Chinese, then English, then nothing.
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[2], "public/audio/s1/p_crocdile_ch.mp3");
    EXPECT_EQ(words[3], "public/audio/s1/p_crocdile_en.mp3");
    // The third tap is silent but still counted.
    EXPECT_EQ(card->objectTaps, 3);

    // A drag moves it with the finger, but never onto or past x = 1720.
    eng::Vec2 finger = picture->getPosition();
    driver.touchDown(finger);
    driver.touchMove(finger + eng::Vec2(100, 50));
    EXPECT_EQ(picture->getPosition(), finger + eng::Vec2(100, 50));
    // Moves are relative to the previous touch point. From 1700 the finger goes from +100 to +115,
    // giving 1715; +120 would give 1720 and is refused. The refused point still counts as the
    // previous one, so +119 is a step of -1 and gives 1714. No frame is stepped in between, so the
    // springs cannot pull the picture.
    picture->setPosition(1700, 560);
    driver.touchMove(finger + eng::Vec2(115, 50));
    EXPECT_FLOAT_EQ(picture->getPositionX(), 1715);
    driver.touchMove(finger + eng::Vec2(120, 50));  // would reach 1720 exactly
    EXPECT_FLOAT_EQ(picture->getPositionX(), 1715);
    driver.touchMove(finger + eng::Vec2(119, 50));
    EXPECT_FLOAT_EQ(picture->getPositionX(), 1714);
    driver.touchUp(finger);
    driver.step();
}

TEST_F(PuzzleTest, TheLivingPictureFollowsADragAndSwingsBack) {
    openPlayable(0, 0);
    solveDirectly();
    driver.stepSeconds(1.5);
    eng::Node* picture = node(1101);
    const eng::Vec2 home = picture->getPosition();
    eng::Vec2 finger = home;
    driver.touchDown(finger);
    driver.step();
    // Fifteen moves of 20 px make 300 px, which from x 969 ends near 1269, well short of the
    // border at 1720.
    for (int i = 0; i < 15; ++i) {
        finger = finger + eng::Vec2(20, 0);
        driver.touchMove(finger);
        driver.step();
    }
    driver.step(10);  // held still
    EXPECT_GT(picture->getPositionX() - home.x, 270.0f) << "a 300 px drag";
    EXPECT_LT(std::abs(picture->getPositionX() - home.x - 300), 30.0f);
    driver.touchUp(finger);
    driver.stepSeconds(4.0);
    // The springs may still be swinging after 4 s, so the picture only has to be near its home,
    // not on it.
    EXPECT_LT(picture->getPosition().distance(home), 40.0f) << "the springs bring it back";
}

TEST_F(PuzzleTest, SolvedObjectMovesOnAfterTenSecondsUnlessPlayCameFirst) {
    openPlayable(0, 0);
    solveDirectly();
    driver.stepSeconds(9.9);
    EXPECT_EQ(MemoryCard::currentNum, 0);
    // This crosses the 10 s mark. The pending flag falls at once, but the number changes only
    // after the old object has left, hence the further 1.2 s.
    driver.stepSeconds(0.2);
    EXPECT_FALSE(card->autoNextPending);
    driver.stepSeconds(1.2);
    EXPECT_EQ(MemoryCard::currentNum, 1);

    // Play pressed 3 s after a solve: one change only, nothing more at the 10 s mark.
    waitPlayable();
    solveDirectly();
    driver.stepSeconds(3.0);
    eng::Node* play = node(MemoryCard::kPlayTag);
    EXPECT_FLOAT_EQ(play->getPositionY(), 135);  // back on screen after the reward
    driver.tap(play->getPosition());
    driver.stepSeconds(1.2);
    EXPECT_EQ(MemoryCard::currentNum, 2);
    // By now 12.2 s have passed since the second solve. A timer that survived the play button
    // would have fired at 10 s and changed the number by about 11.2 s.
    driver.stepSeconds(8.0);
    EXPECT_EQ(MemoryCard::currentNum, 2);
}

TEST_F(PuzzleTest, StreakBreaksOnSkipAndTheSixthSolveInARowPlaysTheThirdPraise) {
    openPlayable(0, 0);
    // The 2.5 s let the reward finish and the play button return, yet stay well below the 10 s
    // after which the page would move on by itself.
    auto solveAndGoOn = [&] {
        solveDirectly();
        driver.stepSeconds(2.5);
        driver.tap(node(MemoryCard::kPlayTag)->getPosition());
        driver.stepSeconds(1.2);
        waitPlayable();
    };
    solveAndGoOn();
    solveAndGoOn();
    EXPECT_EQ(card->solveStreak, 2);
    // Skip an unsolved object: the play button peeks out below the screen edge.
    ASSERT_TRUE(card->playEnabled);
    driver.tap(eng::Vec2(1009, 20));
    EXPECT_EQ(card->solveStreak, 0);
    driver.stepSeconds(1.2);
    waitPlayable();
    // The two solves before the skip have already played praise, so their sounds are dropped
    // before the six are counted.
    audio->clear();
    for (int i = 0; i < 6; ++i) solveAndGoOn();
    EXPECT_EQ(card->solveStreak, 6);
    // Solves 1 and 2 in a row play the first praise, 3 to 5 the second and 6 the third.
    EXPECT_EQ(effects("p_success"),
              (std::vector<std::string>{"public/audio/p_success1.mp3", "public/audio/p_success1.mp3",
                                        "public/audio/p_success2.mp3", "public/audio/p_success2.mp3",
                                        "public/audio/p_success2.mp3", "public/audio/p_success3.mp3"}));
}

TEST_F(PuzzleTest, ButtonsLeadHomeAndToTheAlbum) {
    open(3, 4);
    eng::Rect medal = node(MemoryCard::kMedalHitTag)->getBoundingBox();
    driver.tap(eng::Vec2(medal.getMidX(), medal.getMidY()));
    driver.step(5);
    ASSERT_NE(layerOf<Achieve>(), nullptr);
    EXPECT_EQ(Achieve::gameLevel, 3);
    EXPECT_EQ(Achieve::gameNum, 4);
    EXPECT_EQ(analytics.namesOf("event"), std::vector<std::string>{"cardachieve"});
    // Leaving for the album reports the level as finished even though nothing was solved.
    EXPECT_EQ(analytics.namesOf("finishLevel"), std::vector<std::string>{"card"});

    open(0, 0);
    driver.pressBack();
    driver.step();
    EXPECT_EQ(layerOf<MemoryCard>(), nullptr);
    open(0, 0);
    driver.tap(eng::Vec2(78, 992));
    driver.step(5);
    EXPECT_EQ(layerOf<MemoryCard>(), nullptr);
    EXPECT_EQ(effects("p_pressed.wav").size(), 2u);
}

TEST_F(PuzzleTest, BrokenObjectDataIsSkippedWithALogLine) {
    useSearchPaths({fixtures("broken")});
    openPlayable(0, 0);
    // Usable: outline 1101, piece 1102, labels 1202 and 1201. Piece 1103 has no shape and
    // drops out when the pieces become physical; the rest are broken entries.
    std::vector<int> movable, still;
    for (eng::Node* element : card->pieces) movable.push_back(element->getTag());
    for (eng::Node* element : card->shadows) still.push_back(element->getTag());
    EXPECT_EQ(movable, (std::vector<int>{1102, 1202}));
    EXPECT_EQ(still, (std::vector<int>{1101, 1201}));
    for (int tag : {1103, 1104, 1105, 1106, 1204, 1300}) EXPECT_EQ(node(tag), nullptr) << tag;
    for (const char* line : {"invalid \"img\"", "crocdile_9.png is missing", "missing \"positionY\"",
                             "shape crocdile_3 is missing", "not a dictionary"})
        EXPECT_TRUE(driver.logContains(line)) << line;

    // A missing "obj1" and a one-entry "obj2" show nothing and keep the page alive.
    card->nextObject();
    EXPECT_TRUE(card->pieces.empty());
    EXPECT_TRUE(driver.logContains("missing the array \"obj1\""));
    // The key word comes from the second entry, so an object with a single entry has none and is
    // not shown.
    card->nextObject();
    driver.stepSeconds(1.5);
    EXPECT_TRUE(card->pieces.empty());
    EXPECT_TRUE(card->shadows.empty());
    EXPECT_TRUE(driver.logContains("(0, 2) has no key word"));
    // Broken objects still count as steps in the order, so the page cannot get stuck on one.
    EXPECT_EQ(MemoryCard::currentNum, 2);
}

TEST_F(PuzzleTest, AppAndLoadingSceneLeadIntoThePuzzleAndTheAlbum) {
    app.gotoCards();
    driver.step();
    ASSERT_NE(layerOf<MemoryCard>(), nullptr);
    EXPECT_EQ(MemoryCard::currentLevel, 0);
    EXPECT_EQ(MemoryCard::currentNum, 0);

    // The loading scene's last step builds its target (its texture loads are its own concern).
    struct Case {
        int tag;
        bool album;
    };
    // Tag 1 leads to the puzzle and tag 2 to the album; both receive level 4 and number 1 from the
    // loading scene.
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        eng::Scene* loading = Loading::createScene(c.tag, 4, 1);
        show(loading);
        Loading* layer = nullptr;
        for (eng::Node* child : loading->getChildren())
            if (auto* found = dynamic_cast<Loading*>(child)) layer = found;
        ASSERT_NE(layer, nullptr);
        // The last step is called directly, so the test does not have to wait for the texture
        // loads that normally come before it.
        layer->replaceSceneWithPlist();
        driver.step();
        if (c.album) {
            ASSERT_NE(layerOf<Achieve>(), nullptr);
            EXPECT_EQ(Achieve::gameLevel, 4);
        } else {
            ASSERT_NE(layerOf<MemoryCard>(), nullptr);
            EXPECT_EQ(MemoryCard::currentLevel, 4);
            EXPECT_EQ(MemoryCard::currentNum, 1);
        }
    }
}
