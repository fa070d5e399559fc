// While the browser build's files are still arriving, a page asked for waits
// over home instead of being built from files that are not there: home holds
// still and deaf, a panel shows only if the wait lasts, the page opens once the
// files are in, and Back gives the wait up.

#include <cstddef>
#include <string>

#include "HomeFixture.h"
#include "engine/base/AssetResidency.h"
#include "game/app/PageWait.h"
#include "game/flygame/FlyGameScene.h"
#include "game/memorycard/MemoryCard.h"
#include "game/more/ToParents.h"

namespace {

class PageWaitTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        eng::AssetResidency::setSource([this] { return eng::AssetResidency::Progress{pending, 40}; });
    }
    void TearDown() override {
        eng::AssetResidency::setSource(nullptr);
        HomeTest::TearDown();
    }

    void tapButton(int tag) {
        const eng::Vec2 at = centreOf(homeLayer()->getChildByTag(tag));
        driver.touchDown(at);
        driver.step(2);
        driver.touchUp(at);
    }

    PageWait* wait() const { return childOfScene<PageWait>(); }

    std::size_t pending = 0;
};

TEST_F(PageWaitTest, APageAskedForWhileFilesArriveOpensOnceTheyAreIn) {
    struct Case {
        const char* what;
        int tag;
        bool (*opened)(eng::Scene*);
    };
    const Case cases[] = {
        {"the puzzle", HomeLayer::kPuzzleTag,
         [](eng::Scene* s) {
             for (eng::Node* child : s->getChildren())
                 if (dynamic_cast<MemoryCard*>(child)) return true;
             return false;
         }},
        {"the parents' page", HomeLayer::kParentsTag,
         [](eng::Scene* s) {
             for (eng::Node* child : s->getChildren())
                 if (dynamic_cast<ToParents*>(child)) return true;
             return false;
         }},
        {"level 1", 20, [](eng::Scene* s) { return dynamic_cast<FlyGameScene*>(s) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pending = 0;
        HomeLayer* home = goHome();
        ASSERT_NE(home, nullptr);
        pending = 12;
        audio->clear();
        tapButton(c.tag);
        driver.step(6);
        ASSERT_NE(wait(), nullptr) << "the page waits";
        EXPECT_EQ(homeLayer(), home);
        EXPECT_FALSE(wait()->isVisible()) << "a short wait shows nothing";

        // Home holds still and takes no tap meanwhile (a level's button does not shake
        // for a level that has only not opened yet).
        const eng::Vec2 puzzle = centreOf(home->getChildByTag(HomeLayer::kPuzzleTag));
        driver.tap(puzzle);
        driver.stepSeconds(1.0);
        EXPECT_EQ(homeLayer(), home);
        EXPECT_EQ(effectCount("s_error"), 0u);
        if (eng::Node* level = home->getChildByTag(20)) {
            EXPECT_FLOAT_EQ(level->getRotation(), 0.0f);
        }
        ASSERT_NE(wait(), nullptr);
        EXPECT_TRUE(wait()->isVisible()) << "a long wait shows its panel";

        pending = 0;
        EXPECT_TRUE(driver.stepUntil([&] { return c.opened(driver.runningScene()); }, 10))
            << "the page opens once its files are in";
        EXPECT_EQ(wait(), nullptr);
    }
}

TEST_F(PageWaitTest, BackGivesTheWaitUpAndHomeGoesOn) {
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    pending = 3;
    tapButton(HomeLayer::kPuzzleTag);
    driver.step(6);
    ASSERT_NE(wait(), nullptr);
    driver.pressBack();
    driver.step(30);
    EXPECT_EQ(wait(), nullptr);
    pending = 0;
    driver.step(30);
    EXPECT_EQ(homeLayer(), home) << "the page given up does not open later";

    // Home answers taps again.
    tapButton(HomeLayer::kPuzzleTag);
    EXPECT_TRUE(driver.stepUntil([&] { return childOfScene<MemoryCard>() != nullptr; }, 20));
}

}  // namespace
