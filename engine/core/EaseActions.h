#pragma once

#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"

// Easing wrappers: each runs an inner interval action with its progress
// t (0..1) mapped through a curve. The curves match the usual 2-D engine
// definitions (rate powers, sine, back with overshoot 1.70158, elastic with
// period 0.3, bounce).

namespace eng {

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return _inner; }
    // The curve itself (also used directly by tests and tweens).
    virtual float ease(float t) const = 0;

protected:
    bool initWithAction(ActionInterval* action);
    RefPtr<ActionInterval> _inner;
};

// t^rate, t^(1/rate), and the two halves joined.
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return _rate; }

protected:
    bool initWithAction(ActionInterval* action, float rate);
    float _rate = 1.0f;
};

#define ENG_DECLARE_RATE_EASE(Name)                              \
    class Name : public EaseRateAction {                         \
    public:                                                      \
        static Name* create(ActionInterval* action, float rate); \
        Name* clone() const override;                            \
        float ease(float t) const override;                      \
    };

#define ENG_DECLARE_EASE(Name)                       \
    class Name : public ActionEase {                 \
    public:                                          \
        static Name* create(ActionInterval* action); \
        Name* clone() const override;                \
        float ease(float t) const override;          \
    };

ENG_DECLARE_RATE_EASE(EaseIn)
ENG_DECLARE_RATE_EASE(EaseOut)
ENG_DECLARE_RATE_EASE(EaseInOut)
ENG_DECLARE_EASE(EaseSineIn)
ENG_DECLARE_EASE(EaseSineOut)
ENG_DECLARE_EASE(EaseSineInOut)
ENG_DECLARE_EASE(EaseBackIn)
ENG_DECLARE_EASE(EaseBackOut)
ENG_DECLARE_EASE(EaseBackInOut)
ENG_DECLARE_EASE(EaseBounceIn)
ENG_DECLARE_EASE(EaseBounceOut)
ENG_DECLARE_EASE(EaseBounceInOut)
ENG_DECLARE_EASE(EaseExponentialIn)
ENG_DECLARE_EASE(EaseExponentialOut)

#undef ENG_DECLARE_RATE_EASE
#undef ENG_DECLARE_EASE

// Elastic curves; period 0.3 by default.
class EaseElastic : public ActionEase {
public:
    float getPeriod() const { return _period; }

protected:
    bool initWithAction(ActionInterval* action, float period);
    float _period = 0.3f;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    EaseElasticIn* clone() const override;
    float ease(float t) const override;
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticOut* clone() const override;
    float ease(float t) const override;
};

class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    EaseElasticInOut* clone() const override;
    float ease(float t) const override;
};

}  // namespace eng
