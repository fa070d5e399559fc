#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/LayerColor.h"

namespace eng {
class Label;
class Node;
class RenderTexture;
}  // namespace eng

// The game's small modal dialog: grows in over the current page, dims it,
// blocks the layers beneath and closes with its close button or the Back
// key. Two forms: the coin price dialog of the drawing page and the
// self-closing level-opened notice. The opener adds it to its scene at
// z-order 5.
class TostLayer : public eng::LayerColor {
public:
    // The price dialog: price and missing coins, "learn" and "buy".
    static TostLayer* initWithScore(int coins, int price);
    // The notice that a level has been opened; closes itself after about 4 s.
    static TostLayer* initWithLeveOpen(int level);

    ~TostLayer() override;

    void onEnter() override;
    void onExit() override;

    void buyHuahua();
    void toCards();
    void exitBtnaction();
    // Turns the input of the layers beside the dialog on or off, and the
    // shared input lock with it.
    void setParentEnalble(bool on);

    // Keeps a picture of the screen behind (released with the dialog).
    void setScreenshot(eng::RenderTexture* picture);

    int closeCountdown = 0;
    eng::RefPtr<eng::RenderTexture> screenshot;

    // Tags of the children tests and callers look up.
    static constexpr int kIconTag = 5;
    static constexpr int kPenTag = 4;
    static constexpr int kPriceTag = 2;
    static constexpr int kMessageTag = 3;
    // Action tag of the buy item's pulse.
    static constexpr int kPulseAction = 4601;

    // The "missing" label and the buy item of the price dialog, the close item of both.
    eng::Label* missingLabel = nullptr;
    eng::Node* buyItem = nullptr;
    eng::Node* learnItem = nullptr;
    eng::Node* closeItem = nullptr;

protected:
    TostLayer() = default;
    bool initBase();
    bool buildPriceDialog(int coins, int price);
    bool buildLevelOpen(int level);
    void addCloseButton(const eng::Vec2& centre);
    void countDown(float dt);
    void shrinkAway();

private:
    std::vector<eng::RefPtr<eng::Node>> _blocked;
    bool _closing = false;
    bool _blocking = false;
    bool _keyListening = false;
};
