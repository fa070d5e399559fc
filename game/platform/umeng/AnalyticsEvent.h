#pragma once

#include <string>

namespace umeng {

// One analytics report. `op` is the SDK operation ("startLevel", "event", ...),
// `name` its level, page, event or item name. No device identifiers, ever.
struct AnalyticsEvent {
    std::string op;
    std::string name;
    std::string label;
    int amount = 0;
    double price = 0.0;
    // Seconds of game time since the SDK started (the per-frame pump's clock).
    double time = 0.0;
};

}  // namespace umeng
