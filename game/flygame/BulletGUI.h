#pragma once

#include "engine/core/Node.h"

namespace eng {
class Event;
class Label;
class Sprite;
class Touch;
}  // namespace eng

// The shell switcher riding on the vehicle: the current shell colour and
// the (unlimited) shell counter; a tap switches to the next colour.
class BulletGUI : public eng::Node {
public:
    ENG_CREATE_FUNC(BulletGUI)
    ~BulletGUI() override;
    bool init() override;

    // The icon shows shell colour `type` (1..8).
    void changeBullet(eng::Node* node, int type);
    // Normal shells are unlimited: the counter always reads "99999".
    void changeBulletNumUI(int n, bool noCount);

    eng::Sprite* shellIcon = nullptr;
    eng::Label* shellCount = nullptr;

protected:
    BulletGUI() = default;
    bool hits(eng::Node* item, eng::Touch* touch) const;
};
