/*
 * Runs a small app under TestDriver and checks that simulated touches, Back presses, life-cycle
 * changes and stepped time reach it. Listeners on one node write to counters in the app, and the
 * test compares them after the driver calls. The app has to be launched before its nodes can be
 * looked up. A second test checks that log lines, settings and the data directory belong to one
 * driver and do not carry over to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Application.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "support/TestDriver.h"

namespace eng {
namespace {

// A tiny app: one scene, a layer (tag 100) holding a node (tag 3, name "target")
// that counts taps and Back presses.
struct MiniApp : Application {
    int taps = 0, backs = 0, background = 0, foreground = 0;
    std::vector<Vec2> moves;
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer, 0, 100);
        Node* target = Node::create();
        target->setName("target");
        layer->addChild(target, 0, 3);
        auto* touch = EventListenerTouchOneByOne::create();
        // Accepts a touch wherever it lands, with no hit test, so the coordinates used by the test
        // need not lie on the node.
        touch->onTouchBegan = [](Touch*, Event*) { return true; };
        touch->onTouchMoved = [this](Touch* t, Event*) { moves.push_back(t->getLocation()); };
        touch->onTouchEnded = [this](Touch*, Event*) { ++taps; };
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](EventKeyboard::KeyCode k, Event*) {
            if (k == EventKeyboard::KeyCode::KEY_BACK) ++backs;
        };
        EventDispatcher* d = Director::getInstance()->getEventDispatcher();
        d->addEventListenerWithSceneGraphPriority(touch, target);
        d->addEventListenerWithSceneGraphPriority(keys, target);
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { ++background; }
    void applicationWillEnterForeground() override { ++foreground; }
};

TEST(TestDriverTest, DrivesAnAppThroughInputAndLifeCycle) {
    testing::TestDriver driver;
    MiniApp app;
    ASSERT_TRUE(driver.launch(app));
    driver.step();
    Node* target = driver.findByTagPath({100, 3});
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(driver.findByName("target"), target);
    EXPECT_EQ(driver.findByTagPath({100, 4}), nullptr);
    EXPECT_EQ(testing::TestDriver::findAllByTag(driver.runningScene(), 3).size(), 1u);

    driver.tap(Vec2(5, 5));
    // A drag ends with a release just as a tap does, so taps reaches 2. Its three steps give three
    // moves, the last exactly at the end point.
    driver.drag(Vec2(0, 0), Vec2(30, 0), 3);
    EXPECT_EQ(app.taps, 2);
    ASSERT_EQ(app.moves.size(), 3u);
    EXPECT_EQ(app.moves.back(), Vec2(30, 0));
    driver.pressBack();
    EXPECT_EQ(app.backs, 1);
    driver.enterBackground();
    driver.enterForeground();
    EXPECT_EQ(app.background, 1);
    EXPECT_EQ(app.foreground, 1);

    uint64_t before = driver.director()->getTotalFrames();
    driver.stepSeconds(0.5);
    EXPECT_EQ(driver.director()->getTotalFrames() - before, 30u);
    // At 60 frames a second, 0.5 s is 30 frames. 0.51 s is 30.6 and runs as 31, which makes 61
    // since before was read.
    driver.stepSeconds(0.51);
    EXPECT_EQ(driver.director()->getTotalFrames() - before, 61u);
    EXPECT_NE(driver.dumpTree().find("tag=3 name='target'"), std::string::npos);
}

TEST(TestDriverTest, CapturesLogAndIsolatesSettings) {
    // Declared outside the block because the first driver must be gone before the second is made,
    // while its path is still needed for the comparison.
    std::string firstDir;
    {
        testing::TestDriver driver;
        firstDir = driver.dataDir();
        log("loaded 3 textures");
        log("Texture: cannot open missing.png");
        EXPECT_EQ(driver.logLines().size(), 2u);
        EXPECT_EQ(driver.errorLines(), (std::vector<std::string>{"Texture: cannot open missing.png"}));
        EXPECT_TRUE(driver.logContains("3 textures"));
        UserDefault::getInstance()->setIntegerForKey("total_score", 42);
        EXPECT_EQ(driver.settingInt("total_score"), 42);
    }
    testing::TestDriver next;
    EXPECT_NE(next.dataDir(), firstDir);
    EXPECT_FALSE(next.hasSetting("total_score"));
    EXPECT_TRUE(next.logLines().empty());
}

}  // namespace
}  // namespace eng
