/*
 * Checks how game progress is kept in the key-value store: defaults on a fresh store, exact key
 * names, flushing, and the handling of odd or lower values. Cases call the static functions of the
 * scoring class and then look at the store directly, so a wrong key cannot hide behind a getter
 * and a setter that agree with each other. Where a value must have reached the file, it is read
 * through a reopened store instead of the one in memory. The fixture supplies the fresh store and
 * the log.
 */
#include <functional>
#include <string>

#include "game/GameTestEnv.h"
#include "game/app/ScoringSystem.h"

namespace {

using ScoringSystemTest = gametest::GameTestEnv;

TEST_F(ScoringSystemTest, FreshStoreYieldsTheDefaults) {
    EXPECT_EQ(ScoringSystem::getTotalScoring(), 100);
    EXPECT_EQ(ScoringSystem::getTotalBullet(), 200);
    EXPECT_EQ(ScoringSystem::getTotalGuidedBullet(), 10);
    EXPECT_EQ(ScoringSystem::getLanguage(), Language::Chinese);
    EXPECT_FALSE(ScoringSystem::getmusicOption());
    EXPECT_EQ(ScoringSystem::getUserLevel(), 1);
    EXPECT_FALSE(ScoringSystem::isUserBuyDraw());
    // Stars start at 0 but the wave at 1, so a level without a record reads as being at its first
    // wave.
    for (int level = 1; level <= 5; ++level) {
        EXPECT_EQ(ScoringSystem::getLevelStar(level), 0) << level;
        EXPECT_FALSE(ScoringSystem::isLevelPreView(level)) << level;
        EXPECT_EQ(ScoringSystem::getLeveWave(level), 1) << level;
    }
}

TEST_F(ScoringSystemTest, ThresholdTableHasExactlyTheFiveLevels) {
    ScoringSystem* scoring = new ScoringSystem();
    // Comparing whole maps also fails on an extra level, which five separate lookups would miss.
    // The order of entries plays no part.
    EXPECT_EQ(scoring->levelThresholds,
              (std::unordered_map<int, int>{{1, 0}, {2, 160}, {3, 250}, {4, 310}, {5, 400}}));
    // The object is reference counted: new leaves one reference, and release gives it back instead
    // of a delete.
    scoring->release();
}

// Each save writes its key under the exact name and flushes: the value must
// survive dropping the store's memory.
TEST_F(ScoringSystemTest, EverySaveWritesItsKeyAndFlushes) {
    // The check reads the store by a literal key, apart from the getters, so renaming a key in the
    // class fails here instead of silently losing players' saved progress.
    struct Case {
        const char* key;
        std::function<void()> save;
        std::function<bool(eng::UserDefault*)> stored;
    };
    const Case cases[] = {
        {"total_score", [] { ScoringSystem::saveTotalScore(57); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("total_score") == 57; }},
        {"bullet", [] { ScoringSystem::saveiTotalBullet(190); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("bullet") == 190; }},
        {"guidedbullet", [] { ScoringSystem::saveTotalGuidedBullet(3); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("guidedbullet") == 3; }},
        {"language", [] { ScoringSystem::saveLanguage(Language::English); },
         [](eng::UserDefault* s) {
             // English is stored as 0, which a missing key would also read as by default. Hence
             // the check that the key exists, and a default of 9 that no language uses.
             return s->hasKey("language") && s->getIntegerForKey("language", 9) == 0;
         }},
        {"musicOption", [] { ScoringSystem::savemusicOption(true); },
         [](eng::UserDefault* s) { return s->getBoolForKey("musicOption"); }},
        {"total_level", [] { ScoringSystem::saveUserLevel(4); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("total_level") == 4; }},
        {"level_4_star", [] { ScoringSystem::saveLevelStar(4, 2); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("level_4_star") == 2; }},
        {"level_3_preview", [] { ScoringSystem::saveLevelPreView(3); },
         [](eng::UserDefault* s) { return s->getBoolForKey("level_3_preview"); }},
        {"level_5_wave", [] { ScoringSystem::saveLevelWave(5, 6); },
         [](eng::UserDefault* s) { return s->getIntegerForKey("level_5_wave") == 6; }},
        {"userbuydraw", [] { ScoringSystem::saveUserBuyDraw(); },
         [](eng::UserDefault* s) { return s->getBoolForKey("userbuydraw"); }},
    };
    // The store is reopened after each save, not once at the end, so a save that relied on a later
    // one to flush would be caught.
    for (const Case& c : cases) {
        c.save();
        EXPECT_TRUE(c.stored(reopenedStore())) << c.key;
    }
    // As many keys as cases: no save writes an extra key, and no two cases share one.
    EXPECT_EQ(reopenedStore()->getValues().size(), std::size(cases));
    // And the getters read the same keys back.
    EXPECT_EQ(ScoringSystem::getTotalScoring(), 57);
    EXPECT_EQ(ScoringSystem::getLanguage(), Language::English);
    EXPECT_EQ(ScoringSystem::getLevelStar(4), 2);
    EXPECT_TRUE(ScoringSystem::isLevelPreView(3));
    EXPECT_EQ(ScoringSystem::getLeveWave(5), 6);
    EXPECT_TRUE(ScoringSystem::isUserBuyDraw());
}

// The store keeps the language as a number; one that names no language
// (a hand-edited or damaged store) reads as the key's default, said once.
TEST_F(ScoringSystemTest, StoredLanguageNumbersAreCheckedOnTheWayIn) {
    struct Case {
        int stored;
        Language read;
        bool logged;
    };
    // Numbers 0 and 1 name the languages; 2 lies just above them and -3 below, so both ends of the
    // range are checked.
    const Case cases[] = {
        {0, Language::English, false},
        {1, Language::Chinese, false},
        {2, Language::Chinese, true},
        {-3, Language::Chinese, true},
    };
    for (const Case& c : cases) {
        eng::UserDefault::getInstance()->setIntegerForKey("language", c.stored);
        // Cleared per case, since the accepted numbers must log nothing and the rejected ones
        // exactly one line.
        driver.clearLog();
        EXPECT_EQ(ScoringSystem::getLanguage(), c.read) << c.stored;
        int lines = 0;
        for (const std::string& line : driver.logLines())
            if (line.find("language") != std::string::npos) ++lines;
        EXPECT_EQ(lines, c.logged ? 1 : 0) << c.stored;
    }
}

TEST_F(ScoringSystemTest, LevelStarKeepsTheBestResult) {
    struct Case {
        int stored, offered, expected;
    };
    // Lower, higher, equal and first result: 1 offered after 3 leaves 3, while 3 offered after 1
    // replaces it.
    const Case cases[] = {{3, 1, 3}, {1, 3, 3}, {2, 2, 2}, {0, 1, 1}};
    for (const Case& c : cases) {
        // The starting value is written straight to the store. Going through saveLevelStar would
        // keep the 3 left by the first case, and the second could not start from 1.
        eng::UserDefault::getInstance()->setIntegerForKey("level_2_star", c.stored);
        eng::UserDefault::getInstance()->flush();
        ScoringSystem::saveLevelStar(2, c.offered);
        EXPECT_EQ(reopenedStore()->getIntegerForKey("level_2_star"), c.expected)
            << c.stored << " then " << c.offered;
    }
    // Other levels are separate keys.
    EXPECT_EQ(ScoringSystem::getLevelStar(1), 0);
}

}  // namespace
