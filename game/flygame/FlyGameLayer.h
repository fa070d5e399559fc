#pragma once

#include <new>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Layer.h"

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Event;
class RenderTexture;
class Touch;
}  // namespace eng

class AirShip;
class Enemy;
class FlyGameGUI;
class FlyGameModel;
class WordsGUI;

// The controller of one play of the word-shooting game: builds the play,
// runs the preview and the wave cycle, books points and coins, speaks words
// and hands over to the result. The five landscapes derive from it and only
// override setBg / addSpeed / changeSpeed; they need a public default
// constructor so FlyGameScene can make them with createForLevel<T>(level).
class FlyGameLayer : public eng::Layer {
public:
    // The level being played, and "the word album is open over the game":
    // while set, no word is spoken and the preview does not advance.
    static int current_level;
    static bool isShowAchieve;

    // new T, init(level), autorelease; null when init fails.
    template <class T>
    static T* createForLevel(int level) {
        T* layer = new (std::nothrow) T();
        if (layer && layer->init(level)) {
            layer->autorelease();
            return layer;
        }
        delete layer;
        return nullptr;
    }

    FlyGameLayer();
    ~FlyGameLayer() override;

    using eng::Layer::init;
    virtual bool init(int level);

    // Scenery hooks (nothing here) and the vehicle.
    virtual void addShip();
    virtual void setBg();
    virtual void addSpeed();
    virtual void changeSpeed(float speed);
    virtual bool getPreviewisClickenable() const { return previewisClickenable; }
    virtual void setPreviewisClickenable(bool enable) { previewisClickenable = enable; }

    // --- called by the actors and the HUD ---
    void tryAddScore(int points, const eng::Vec2& at);
    void tryLoseScore(int unused, const eng::Vec2& at);
    void tryCurrentWaveEnd();
    bool checkGameWin() const;
    bool checkGameLose() const;
    void pauseGame();
    void resumeGame();
    void playWords(const std::string& word, int times);
    static void tryGotoHome();
    void tryGotoChengjiu();
    // Index 0..9 of the word in the level's object-info file, or -1.
    int getCurrentRightIndex(const std::string& word) const;
    // "public/audio/s<level>/p_<word>_ch.mp3" for language 1, "_en.mp3" otherwise.
    static std::string wordAudioPath(int level, const std::string& word, int language);

    // --- the play ---
    void addShipPoss();
    void startGame();
    void tryNextWave();
    void startNextWave();
    void winLevel();
    void goldMoveAnime(int n, const eng::Vec2& at);
    void previewTickUpdate(float dt);
    void idleCheck(float dt);
    void tryshooting(const eng::Vec2& point);
    // Grade of a play: shells fired per point, 0..4. A score of 0 gives 0.
    static int gradeFor(int shells, int points);
    // The visible rectangle below the HUD board, in this layer's coordinates:
    // where targets float and where the name of a kill is shown.
    eng::Rect playArea() const;

    void onEnter() override;
    void onExit() override;

    FlyGameGUI* gui = nullptr;
    eng::RefPtr<FlyGameModel> model;
    std::vector<eng::RefPtr<Enemy>> targets;
    AirShip* vehicle = nullptr;
    std::vector<eng::RefPtr<eng::Node>> laneBands;  // band i belongs to targets[i]
    int clearedWaves = 1;
    int idleTicks = 0;
    int previewTick = 0;
    bool previewMoving = false;
    eng::RefPtr<Enemy> previewCard;
    float driveSpan = 0.0f;
    WordsGUI* wordsStrip = nullptr;
    int touchMode = 1;
    eng::Node* voiceTimer = nullptr;
    bool previewisClickenable = false;
    // The picture of the won play, kept for the result layer.
    eng::RefPtr<eng::RenderTexture> screenshot;

protected:
    void fitLanesToPlayArea();
    void setTargets(const std::vector<Enemy*>& list);
    void clearTargets();
    void setPreviewCard(Enemy* card);
    void slidePreviewCards(std::size_t from);
    void warnDanger(float y);
    void showScoreNote(int points, const eng::Vec2& at);
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    std::string levelMusic() const;

    eng::RefPtr<eng::EventListenerTouchOneByOne> _touchListener;
    eng::RefPtr<eng::EventListenerKeyboard> _keyListener;
    bool _observing = false;
};
