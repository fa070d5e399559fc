#pragma once

#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"

namespace eng {

// Runs an inner action faster or slower: each frame the inner action is
// stepped by dt * speed. The speed may change while it runs (looping
// scenery is sped up and calmed down this way).
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;
    Speed* clone() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    Speed() = default;
    RefPtr<ActionInterval> _inner;
    float _speed = 1.0f;
};

}  // namespace eng
