#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/LayerColor.h"

namespace eng {
class Event;
class Label;
class RenderTexture;
class Sprite;
class Touch;
}  // namespace eng

// The panel that closes a won level: grade word and stars (the level's best
// is stored), guided shells and coins, the threshold reward, fireworks, and the
// ways on: home, replay, next level (the parents' page after level 5) and
// the word-card puzzle. Added by the controller to the game scene at
// z-order 2 with tag 100, over a dimmed game.
class WinLayer : public eng::LayerColor {
public:
    static WinLayer* create();
    ~WinLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Called once right after creation with the grade 0..4 of the play.
    void showButtleAndScore(int grade);
    void toContinue();
    void setParentEnalble(bool on);
    // The game as it was when the play was won (retained).
    void setScreenshot(eng::RenderTexture* picture);

    void showStar(float dt);
    void checkLevelReward();
    void playFireworks(int n);
    void popButtons();

    eng::Node* pressedButton = nullptr;
    eng::Label* shellLabel = nullptr;
    eng::Label* coinTotalLabel = nullptr;
    eng::Sprite* gradeWord = nullptr;
    eng::Sprite* shellBadge = nullptr;
    eng::Sprite* coinBadge = nullptr;
    int stars = 0;
    int starsShown = 0;
    eng::RefPtr<eng::RenderTexture> screenshot;
    bool buttonsShown = false;

    static constexpr int kHomeTag = 1;
    static constexpr int kReplayTag = 2;
    static constexpr int kNextTag = 3;
    static constexpr int kPanelTag = 4;
    static constexpr int kLayerTag = 100;
    // The rocket and coin pictures and the words that say what each count is.
    static constexpr int kShellIconTag = 5;
    static constexpr int kCoinIconTag = 6;
    static constexpr int kShellWordTag = 7;
    static constexpr int kCoinWordTag = 8;
    // Where the stars fly to, first to third.
    static const eng::Vec2 kStarPlaces[3];

protected:
    WinLayer() = default;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void runButton(int tag);
    void refreshCoins();
    void refreshShells();
    // A picture left of a count and a word under both.
    void nameCount(eng::Label* count, const char* picture, float pictureSize, const char* word, int iconTag,
                   int wordTag);
    // Yellow or red flash of a grade word, badge or count, back to its own colour.
    static void flash(eng::Node* node, const eng::Color3B& colour, float peak, float delay);

private:
    std::vector<eng::RefPtr<eng::Node>> _blocked;
    bool _observing = false;
};
