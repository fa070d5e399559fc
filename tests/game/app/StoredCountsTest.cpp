// Counts of the progress store (coins, shells, stars) reach the game never
// negative and never reset by a value too big for an int.

#include <climits>
#include <fstream>
#include <string>

#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"

namespace {

class StoredCountsTest : public gametest::GameTestEnv {
protected:
    void writeStore(const std::string& entries) {
        std::ofstream(dataDir + "settings.xml") << "<plist><dict>" << entries << "</dict></plist>";
        eng::UserDefault::setStorePath(dataDir + "settings.xml");
    }
    GameApp app;
};

TEST_F(StoredCountsTest, NegativeCountsLaunchAsZeroAndHugeOnesAsTheLargestInt) {
    writeStore(
        "<key>total_score</key><integer>-500</integer>"
        "<key>bullet</key><integer>-1</integer>"
        "<key>guidedbullet</key><integer>99999999999</integer>"
        "<key>level_2_star</key><integer>-2</integer>"
        "<key>language</key><integer>1</integer>");
    driver.clearLog();
    ASSERT_TRUE(driver.launch(app));
    EXPECT_EQ(app.totalScore, 0) << "no debt of coins";
    EXPECT_EQ(app.totalBullet, 0);
    EXPECT_EQ(app.totalGuidedBullet, INT_MAX) << "not the default of 10";
    EXPECT_EQ(ScoringSystem::getLevelStar(2), 0);
    EXPECT_TRUE(driver.logContains("negative counts read as 0"));
    EXPECT_TRUE(driver.logContains("clamped: guidedbullet"));
    // Coins earned from there count up from zero.
    app.addTotalScore(5);
    EXPECT_EQ(app.totalScore, 5);
}

}  // namespace
