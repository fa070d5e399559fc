#pragma once

#include <functional>

#include "engine/core/Scene.h"

// The desktop's intro "movie": a short title animation drawn by the host,
// over after kDuration seconds or at the first tap or Back key. It runs
// before any scene of the game; `onEnd` is called once.
class IntroScene : public eng::Scene {
public:
    static constexpr float kDuration = 3.0f;
    // Tags of the five hopping blocks (kBlockTag + 0..4) and of the Chinese
    // title, the English title and the hint (kTitleTag + 0..2).
    static constexpr int kBlockTag = 10;
    static constexpr int kTitleTag = 20;

    static IntroScene* create(std::function<void()> onEnd);
    bool init() override;
    void onEnter() override;

    // Ends the intro now (a second call does nothing).
    void finish();
    bool isFinished() const { return _finished; }

private:
    IntroScene() = default;
    std::function<void()> _onEnd;
    bool _finished = false;
};
