#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/core/LayerColor.h"
#include "engine/ui/MenuItem.h"

namespace eng {
class Label;
class MenuItemSprite;
class Node;
}  // namespace eng

// A question the game asks over the running page (the exit question, the
// parents' gate): the page dims, a panel grows in, every layer beneath loses
// its touches and its Back key, and the shared input lock is on until the
// dialog has gone. Drawn with the game's own dialog art and font, so it works
// in a window, headless and in scripts alike.
class ModalDialog : public eng::LayerColor {
public:
    // Above every page's own layers and dialogs.
    static constexpr int kZOrder = 1000;
    static constexpr float kGrowSeconds = 0.2f;

    ~ModalDialog() override;

    // Puts the dialog over the running scene. Without a running scene it logs
    // one line saying what was refused and returns false.
    bool showOnRunningScene(const std::string& refused);
    // The panel has grown to full size: taps land where its buttons are drawn.
    bool isReady() const { return _ready; }
    // Shrinks away and removes itself; the layers beneath take input again
    // once it has gone.
    void close();
    bool isClosing() const { return _closing; }

    void onEnter() override;
    void onExit() override;

    // The centre of a node in screen coordinates (where a finger taps it).
    static eng::Vec2 screenCentre(const eng::Node* node);

    // Touch and Back-key handling of every sibling layer of `modal` (tag
    // other than the modal's own), with everything beneath it, off or on. A
    // layer blocked by several modals (of any kind) stays blocked until the
    // last of them lets it go; `blocked` holds what this modal blocked (retained).
    static void blockSiblingLayers(eng::Node* modal, bool block,
                                   std::vector<eng::RefPtr<eng::Node>>& blocked);

protected:
    ModalDialog() = default;
    bool initDialog(int tag);
    // The Back key: closes the dialog unless a subclass answers it otherwise.
    virtual void onBack() { close(); }
    // Hides the dialog at once, then, on the next tick, runs `then` and removes
    // the dialog (so nothing of it is drawn or photographed by what `then` does).
    void vanishThen(std::function<void()> then);

    // The panel everything is drawn on, centred on the screen; it grows in.
    eng::Node* content() const { return _content; }
    // A rounded button in the dialog's look: a tinted panel with a label.
    static eng::MenuItemSprite* makeButton(const std::string& text, const eng::Size& size,
                                           const eng::Color3B& tint, float fontSize,
                                           const eng::MenuCallback& callback);
    static eng::Label* makeLabel(const std::string& text, float fontSize, const eng::Color3B& colour);
    // The game's cream dialog panel at any size.
    static eng::Node* makePanel(const eng::Size& size, const eng::Color3B& tint);

    static const eng::Color3B kInk;

private:
    void setBlocking(bool on);

    eng::Node* _content = nullptr;
    std::vector<eng::RefPtr<eng::Node>> _blocked;
    bool _blocking = false;
    // The page beneath holds still while the question waits (nothing to redraw, no
    // timers running out under it): the nodes this dialog paused, retained until resumed.
    void holdPageStill(bool hold);
    std::vector<eng::RefPtr<eng::Node>> _heldActions;
    std::vector<eng::RefPtr<eng::Node>> _heldSchedules;
    bool _ready = false;
    bool _closing = false;
    bool _lockWasOn = false;
    bool _keyListening = false;
};
