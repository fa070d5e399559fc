/*
 * Keeps the player's progress as single values in UserDefault, with no copy held here: each getter
 * reads the store and each save flushes it. All access runs through store(), which registers the
 * count keys before the first read or write. Per-level values share one pattern per kind, filled
 * in by levelKey().
 */
#include "game/app/ScoringSystem.h"

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"

namespace {

eng::UserDefault* store() {
    // The keys of the table that count coins, shells and stars: never negative.
    static const bool counted = (eng::UserDefault::setCountKeys(ScoringSystem::countKeys()), true);
    (void)counted;
    return eng::UserDefault::getInstance();
}

// The format must hold exactly one %d: "level_%d_star" with level 3 gives "level_3_star". The
// longest pattern with any int fits well within 64 bytes.
std::string levelKey(const char* format, int level) {
    char key[64] = {0};
    std::snprintf(key, sizeof key, format, level);
    return key;
}

void saveInt(const std::string& key, int value) {
    store()->setIntegerForKey(key, value);
    store()->flush();
}

void saveBool(const std::string& key, bool value) {
    store()->setBoolForKey(key, value);
    store()->flush();
}

}  // namespace

const std::vector<std::string>& ScoringSystem::countKeys() {
    // The star pattern stands here unexpanded, as one entry for all levels.
    static const std::vector<std::string> keys = {"total_score", "bullet", "guidedbullet", "level_%d_star",
                                                  "memorycard_score"};
    return keys;
}

ScoringSystem::ScoringSystem() : levelThresholds{{1, 0}, {2, 160}, {3, 250}, {4, 310}, {5, 400}} {}

ScoringSystem::~ScoringSystem() = default;

int ScoringSystem::getTotalScoring() {
    return store()->getIntegerForKey("total_score", 100);
}
void ScoringSystem::saveTotalScore(int score) {
    saveInt("total_score", score);
}

int ScoringSystem::getTotalBullet() {
    return store()->getIntegerForKey("bullet", 200);
}
void ScoringSystem::saveiTotalBullet(int bullets) {
    saveInt("bullet", bullets);
}

int ScoringSystem::getTotalGuidedBullet() {
    return store()->getIntegerForKey("guidedbullet", 10);
}
void ScoringSystem::saveTotalGuidedBullet(int bullets) {
    saveInt("guidedbullet", bullets);
}

Language ScoringSystem::getLanguage() {
    const int stored = store()->getIntegerForKey("language", static_cast<int>(Language::Chinese));
    // Checked before the cast, so callers only get a language the game has. The stored number is
    // not corrected, so the log line returns on each read until a language is saved.
    if (stored == static_cast<int>(Language::English) || stored == static_cast<int>(Language::Chinese))
        return static_cast<Language>(stored);
    eng::log("ScoringSystem: stored language %d is unknown, using Chinese", stored);
    return Language::Chinese;
}
void ScoringSystem::saveLanguage(Language language) {
    saveInt("language", static_cast<int>(language));
}

bool ScoringSystem::getmusicOption() {
    return store()->getBoolForKey("musicOption", false);
}
void ScoringSystem::savemusicOption(bool music) {
    saveBool("musicOption", music);
}

int ScoringSystem::getUserLevel() {
    return store()->getIntegerForKey("total_level", 1);
}
// Overwrites without comparing, unlike saveLevelStar(): a lower level replaces a higher one.
void ScoringSystem::saveUserLevel(int level) {
    saveInt("total_level", level);
}

int ScoringSystem::getLevelStar(int level) {
    return store()->getIntegerForKey(levelKey("level_%d_star", level), 0);
}

void ScoringSystem::saveLevelStar(int level, int stars) {
    std::string key = levelKey("level_%d_star", level);
    // With 2 stored, 3 is written while 1 or 2 cause no write and no flush. A missing record reads
    // as 0, so a result of 0 stars is never stored.
    if (stars > store()->getIntegerForKey(key, 0)) saveInt(key, stars);
}

bool ScoringSystem::isLevelPreView(int level) {
    return store()->getBoolForKey(levelKey("level_%d_preview", level), false);
}
void ScoringSystem::saveLevelPreView(int level) {
    saveBool(levelKey("level_%d_preview", level), true);
}

int ScoringSystem::getLeveWave(int level) {
    return store()->getIntegerForKey(levelKey("level_%d_wave", level), 1);
}
void ScoringSystem::saveLevelWave(int level, int wave) {
    saveInt(levelKey("level_%d_wave", level), wave);
}

bool ScoringSystem::isUserBuyDraw() {
    return store()->getBoolForKey("userbuydraw", false);
}
void ScoringSystem::saveUserBuyDraw() {
    saveBool("userbuydraw", true);
}
// Takes the purse after the charge, not the price. Calling saveTotalScore() and saveUserBuyDraw()
// instead would flush between them, and a stop there would leave the coins spent without the page.
void ScoringSystem::saveDrawPurchase(int totalScoreAfter) {
    store()->setIntegerForKey("total_score", totalScoreAfter);
    store()->setBoolForKey("userbuydraw", true);
    store()->flush();
}
