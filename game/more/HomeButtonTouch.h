#pragma once

#include <functional>

namespace eng {
class Node;
}

// The home button of the promotion and parents' pages: a transparent hit
// area (tag 1) over the button picture (its sibling with tag 0). Pressing
// inside shrinks both to 0.8, sliding off restores them, releasing inside
// clicks and, 0.5 s later, runs `action` (the page's way home).
class HomeButtonTouch {
public:
    static constexpr int kPictureTag = 0;
    static constexpr int kHitAreaTag = 1;
    static constexpr float kPressedScale = 0.8f;
    static constexpr float kDelay = 0.5f;

    static void attach(eng::Node* hitArea, std::function<void()> action);
    // Replaces the running scene with a new home scene (stays put, with a log line, if that fails).
    static void goHome();
};
