#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

class Danger;
class Enemy;

// Where a play stands; the numbers are the ones the design gives.
enum class PlayState : int {
    SetUp = 1,           // the preview, or before the first wave
    WaveRunning = 2,     // the wave's targets may be shot at
    WaveCleared = 3,     // the wave's right target was destroyed
    NextWaveComing = 4,  // the next wave's targets are entering
};

// The rule book of one play of a level: reads the level file, lays out the
// four lanes, draws the answer order and the hazard waves up front, builds
// the preview cards and each wave's targets, and keeps the play's counters.
// Owned by the controller (FlyGameLayer); main thread only.
class FlyGameModel : public eng::Ref {
public:
    // Whole seconds of the clock that reseeds the generator before each
    // distinct draw. Tests swap it to fix the draws; null restores time().
    using Clock = std::time_t (*)();
    static void setClock(Clock clock);
    static std::time_t now();

    // Autoreleased model of the level, or null when the level file is unusable.
    static FlyGameModel* create(int level);
    ~FlyGameModel() override;

    virtual int getLevel() const { return level; }
    virtual void setLevel(int value) { level = value; }
    virtual int getWave() const { return wave; }
    virtual void setWave(int value) { wave = value; }
    virtual int getLevelScore() const { return levelScore; }
    virtual void setLevelScore(int value) { levelScore = value; }
    virtual int getLevelButtle() const { return levelButtle; }
    virtual void setLevelButtle(int value) { levelButtle = value; }
    virtual std::string getRightName() const { return rightName; }
    virtual void setRightName(const std::string& value) { rightName = value; }

    bool initLevel(int level);
    // Lane points at x around the visible rectangle's middle height, top lane first.
    std::vector<eng::Vec2> makePathPos(std::vector<eng::Vec2> points, float x, float spread,
                                       const eng::Vec2& offset) const;
    // Spreads the four lanes (and their entry points) evenly between two heights
    // of a target's centre, top lane first, so that whole targets fit the play area.
    void fitLanes(float lowest, float highest);
    // The largest scale a wave target is given.
    static float maxTargetScale();
    // The ten preview cards in answer order (autoreleased; add them this frame).
    std::vector<Enemy*> preViewEnemys();
    // The current wave's four targets in slot order; sets rightIndex and rightName.
    std::vector<Enemy*> nextWaveEnemys();
    // The current wave's hazard, or null.
    Danger* nextWaveDanger();
    // Minus one drawn entry of the level's "hitvalue".
    int getHitValue();
    bool checkGameWin() const { return waveCount < wave; }
    bool checkGameLose() const { return false; }
    void addLevelButtle(int n) { levelButtle += n; }
    void perLoadAudio();
    void unLoadAudio();

    // Reseeds from the clock, then draws `count` distinct values in [low, high].
    static void drawDistinct(int* values, int low, int high, int count);
    // The ten words of a level (empty for other levels).
    static const std::vector<std::string>& levelWords(int level);

    PlayState playState = PlayState::SetUp;
    bool levelWon = false;
    int waveCount = 0;
    int rightIndex = 0;
    std::vector<eng::Vec2> lanePositions;
    std::vector<eng::Vec2> spawnPositions;
    eng::ValueMap levelData;
    eng::ValueMapIntKey dangerByWave;
    std::vector<int> answerOrder;
    int level = 0;
    int wave = 0;
    int levelScore = 0;
    int levelButtle = 0;
    std::string rightName;

protected:
    FlyGameModel() = default;

private:
    const eng::ValueMap& enemyEntry(int index) const;
    Enemy* buildEnemy(const eng::ValueMap& entry, const eng::Vec2& at, int key) const;
};
