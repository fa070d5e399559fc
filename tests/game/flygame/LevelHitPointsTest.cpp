// A level file's hit points reach the play clipped: a huge "hp" cannot build
// an endless guided volley, a negative one cannot take coins on a kill and a
// zero or missing one cannot leave a word that never bursts.

#include <string>

#include "FlyPlayFixture.h"
#include "engine/base/Plist.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/AirShipGuidedBullet.h"

namespace {

class LevelHitPointsTest : public flytest::FlyPlayTest {
protected:
    // Level 1's real file with every word's "hp" replaced (or removed).
    void writeLevelWithHp(const eng::Value& hp) {
        const std::string path = std::string(TUPPO_ASSETS_DIR) + "/flygame/flygamelevel1.plist";
        eng::ValueMap root = eng::FileUtils::getInstance()->getValueMapFromFile(path);
        ASSERT_FALSE(root.empty());
        for (eng::Value& entry : root["enemys"].asValueVector()) {
            if (hp.isNull()) {
                entry.asValueMap().erase("hp");
            } else {
                entry.asValueMap()["hp"] = hp;
            }
        }
        writeOverride("flygame/flygamelevel1.plist", eng::Plist::serialize(root));
    }

    int guidedShellsInPlay() const {
        int n = 0;
        for (eng::Node* child : layer->getChildren())
            if (dynamic_cast<AirShipGuidedBullet*>(child)) ++n;
        return n;
    }
};

TEST_F(LevelHitPointsTest, AGuidedVolleyAtAClippedWordIsBoundedAndPaysPositivePoints) {
    struct Case {
        const char* what;
        eng::Value hp;
        int expected;
    };
    const Case cases[] = {
        {"four hundred million", eng::Value(400000000), 20},
        {"negative", eng::Value(-3), 1},
        {"zero", eng::Value(0), 1},
        {"missing", eng::Value(), 1},
        {"in range", eng::Value(3), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevelWithHp(c.hp);
        driver.clearLog();
        ASSERT_NE(startLevel(1), nullptr);
        const bool clipped = c.expected != 3;
        EXPECT_EQ(driver.logContains("flygamelevel1.plist has invalid hp"), clipped);
        ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
        Enemy* target = rightTarget();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->getFullHp(), c.expected);

        // The child taps the guided shell, then the word.
        AirShip* ship = layer->vehicle;
        ASSERT_NE(ship, nullptr);
        const int coins = app.totalScore;
        const int fired = layer->model->getLevelButtle();
        ship->loadingGuidedBullet();
        ship->shooting(target);
        int most = 0;
        for (int frame = 0; frame < 3 * c.expected + 200 && !layer->model->levelWon; ++frame) {
            driver.step();
            most = std::max(most, guidedShellsInPlay());
            if (layer->model->playState == PlayState::WaveCleared && !ship->guidedFiring) break;
        }
        EXPECT_EQ(layer->model->getLevelButtle() - fired, c.expected);
        EXPECT_LE(most, c.expected);
        EXPECT_EQ(layer->model->playState, PlayState::WaveCleared) << "the word burst";
        EXPECT_EQ(app.totalScore, coins + c.expected) << "a kill pays its points";
        EXPECT_FALSE(ship->guidedFiring);
        app.gotoHome();
        driver.step();
    }
}

}  // namespace
