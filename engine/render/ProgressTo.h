#pragma once

#include "engine/core/Action.h"

namespace eng {

// Runs a ProgressTimer's percentage from where it is to a value. On any other
// node it does nothing (and finishes on time).
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    ProgressTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;
    float _to = 0.0f;
    float _from = 0.0f;
};

// From one percentage to another; reversible.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void update(float t) override;

protected:
    ProgressFromTo() = default;
    float _from = 0.0f;
    float _to = 0.0f;
};

}  // namespace eng
