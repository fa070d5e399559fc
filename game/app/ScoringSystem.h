#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "game/app/Language.h"

// The player's progress in the settings store. Every key function is static;
// every save writes its key and flushes. The one instance (owned by GameApp)
// holds the level-threshold table.
class ScoringSystem : public eng::Ref {
public:
    ScoringSystem();
    ~ScoringSystem() override;

    // Total score needed for a level: 1:0, 2:160, 3:250, 4:310, 5:400.
    std::unordered_map<int, int> levelThresholds;

    // Keys of the table that hold counts (never negative in the store).
    static const std::vector<std::string>& countKeys();

    static int getTotalScoring();  // "total_score", default 100
    static void saveTotalScore(int score);
    static int getTotalBullet();  // "bullet", default 200
    static void saveiTotalBullet(int bullets);
    static int getTotalGuidedBullet();  // "guidedbullet", default 10
    static void saveTotalGuidedBullet(int bullets);
    // "language", default 1 (Chinese); a number that names no language reads as the default.
    static Language getLanguage();
    static void saveLanguage(Language language);
    static bool getmusicOption();  // "musicOption", default false
    static void savemusicOption(bool music);
    static int getUserLevel();  // "total_level", default 1
    static void saveUserLevel(int level);

    static int getLevelStar(int level);  // "level_%d_star", default 0
    // Keeps the best result: writes only when `stars` beats the stored value.
    static void saveLevelStar(int level, int stars);
    static bool isLevelPreView(int level);  // "level_%d_preview", default false
    static void saveLevelPreView(int level);
    static int getLeveWave(int level);  // "level_%d_wave", default 1
    static void saveLevelWave(int level, int wave);
    static bool isUserBuyDraw();  // "userbuydraw", default false
    static void saveUserBuyDraw();
    // The drawing page bought: "userbuydraw" and the purse after the charge
    // ("total_score") land in the store in one write.
    static void saveDrawPurchase(int totalScoreAfter);
};
