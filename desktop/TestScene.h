#pragma once

#include <string>

#include "engine/core/Scene.h"

namespace eng {
class DrawNode;
class Label;
class MotionStreak;
class ParticleSystem;
class ProgressTimer;
class RenderTexture;
class Sprite;
}  // namespace eng

// What the desktop executable shows until the game's launch exists: one of
// every visible node type, reacting to input. Drag: draws a line and a motion
// streak; tap: a burst of particles and the progress timers jump; Back
// (Escape/Backspace): the background colour changes; Space: particles stop/start.
class TestScene : public eng::Scene {
public:
    static TestScene* create();
    ~TestScene() override;
    bool init() override;
    void update(float dt) override;

    // Hooks for more node types: each adds itself to the scene.
    void addSpriteCorner();
    void addTextCorner();
    void addProgressCorner();
    void addClippingCorner();
    void addEffectsCorner();
    void addRenderTargetCorner();

private:
    TestScene() = default;
    void setStatus(const std::string& text);
    void burst(const eng::Vec2& at);

    eng::Node* _layer = nullptr;
    eng::Label* _status = nullptr;
    eng::DrawNode* _ink = nullptr;
    eng::MotionStreak* _streak = nullptr;
    eng::ParticleSystem* _fountain = nullptr;
    eng::ProgressTimer* _radial = nullptr;
    eng::ProgressTimer* _bar = nullptr;
    eng::Sprite* _spinner = nullptr;
    eng::RenderTexture* _snapshot = nullptr;
    eng::Node* _snapshotSource = nullptr;
    eng::Vec2 _lastTouch;
    int _backPresses = 0;
    float _time = 0;
};
