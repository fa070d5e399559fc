#pragma once

// A launched game on the generated assets with the puzzle sheets registered
// (what the loading scene does before the puzzle runs), and helpers that
// open the puzzle page and drag its elements like a finger would.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/GamePageTest.h"
#include "game/app/GameApp.h"
#include "game/memorycard/Achieve.h"
#include "game/memorycard/MemoryCard.h"

namespace puzzletest {

class PuzzleTest : public gametest::GamePageTest {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        useSearchPaths({});
        ASSERT_TRUE(driver.launch(app));
        eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
        for (int s = 1; s <= 5; ++s) {
            for (const char* pattern :
                 {"memorycard/image/c_s%d_01.plist", "memorycardachieve/image/c_s%d_achieve.plist",
                  "public/pic/p_s%d_0001.plist"}) {
                char sheet[96];
                std::snprintf(sheet, sizeof sheet, pattern, s);
                ASSERT_TRUE(frames->addSpriteFramesWithFile(sheet)) << sheet;
            }
        }
        srand48(20261223);
    }

    // Folders searched before the generated assets.
    void useSearchPaths(const std::vector<std::string>& first) {
        std::vector<std::string> paths = first;
        paths.push_back(std::string(TUPPO_ASSETS_DIR) + "/");
        eng::FileUtils::getInstance()->setSearchPaths(paths);
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    static std::string fixtures(const std::string& name) {
        return std::string(TUPPO_SOURCE_DIR) + "/tests/game/memorycard/fixtures/" + name + "/";
    }

    // Opens the page on (level, num) without waiting for anything.
    MemoryCard* open(int level, int num) {
        show(MemoryCard::createScene(level, num));
        card = layerOf<MemoryCard>();
        return card;
    }

    // Opens the page and waits until the first object lies scattered and playable.
    MemoryCard* openPlayable(int level, int num) {
        if (!open(level, num)) return nullptr;
        waitPlayable();
        return card;
    }

    void waitPlayable() {
        // Physical pieces: the flown-in pictures have no bodies yet.
        auto physical = [&] {
            if (!card->playEnabled || card->pieces.empty()) return false;
            for (eng::Node* element : card->pieces)
                if (!eng::PhysicsBody::getBody(element)) return false;
            return true;
        };
        EXPECT_TRUE(driver.stepUntil(physical, 60 * 15));
        driver.step(40);  // the scatter takes 0.5 s
    }

    eng::Node* node(int tag) const { return card->getChildByTag(tag); }

    int snappedFlag(int tag) const {
        for (std::size_t i = 0; i < card->pieces.size(); ++i)
            if (card->pieces[i]->getTag() == tag) return card->snapped[i];
        return -1;
    }

    // A point inside the element's outline where it is the topmost body.
    eng::Vec2 grabPoint(eng::Node* element) const {
        eng::PhysicsBody* body = eng::PhysicsBody::getBody(element);
        eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(element);
        if (!body || !world) return element->getPosition();
        // Candidates: each convex part's centre, then points between it and its corners.
        std::vector<eng::Vec2> candidates;
        for (eng::PhysicsShape* shape : body->getShapes()) candidates.push_back(shape->getCenter());
        for (float t : {0.5f, 0.8f}) {
            for (eng::PhysicsShape* shape : body->getShapes())
                for (const eng::Vec2& corner : shape->getPoints())
                    candidates.push_back(shape->getCenter() + (corner - shape->getCenter()) * t);
        }
        for (const eng::Vec2& local : candidates) {
            eng::Vec2 point = body->local2World(local);
            eng::Node* top = nullptr;
            for (eng::PhysicsShape* hit : world->getShapes(point)) {
                eng::PhysicsBody* other = hit->getBody();
                if (!other || other->getTag() == 0) continue;
                if (!top || other->getNode()->getLocalZOrder() > top->getLocalZOrder())
                    top = other->getNode();
            }
            if (top == element) return point;
        }
        ADD_FAILURE() << "no free grab point on element " << element->getTag();
        return element->getPosition();
    }

    // Grabs the element and moves its origin through the waypoints, up to
    // 20 px per frame, settling at each; releases at the end unless asked not to.
    eng::Vec2 dragOrigin(eng::Node* element, const std::vector<eng::Vec2>& waypoints, bool release = true,
                         const std::function<void()>& perFrame = nullptr) {
        eng::Vec2 grab = grabPoint(element);
        eng::Vec2 offset = grab - element->getPosition();
        eng::Vec2 finger = grab;
        driver.touchDown(finger);
        driver.step();
        for (const eng::Vec2& waypoint : waypoints) {
            eng::Vec2 goal = waypoint + offset;
            while (finger.distance(goal) > 0.01f) {
                eng::Vec2 step = goal - finger;
                float length = step.length();
                if (length > 20) step = step * (20 / length);
                finger = finger + step;
                driver.touchMove(finger);
                driver.step();
                if (perFrame) perFrame();
            }
            for (int settle = 0; settle < 15; ++settle) {
                driver.step();
                if (perFrame) perFrame();
            }
        }
        if (release) {
            driver.touchUp(finger);
            driver.step();
        }
        return finger;
    }

    // The route a child takes: first level with the anchor, then across to it.
    void dragHome(eng::Node* element, const eng::Vec2& anchor,
                  const std::function<void()>& perFrame = nullptr) {
        eng::Vec2 at = element->getPosition();
        dragOrigin(element, {eng::Vec2(at.x, anchor.y), anchor}, true, perFrame);
    }

    // Snaps every pair by the page's own call, the way update() would.
    void solveDirectly() {
        for (int mover : {1102, 1103, 1104}) {
            if (node(mover)) card->adsorp(1101, mover);
        }
        card->adsorp(1201, 1202);
        card->adsorp(1203, 1204);
    }

    GameApp app;
    MemoryCard* card = nullptr;
};

}  // namespace puzzletest
