/*
 * Boils the recorded reports down to plain string lists, in recorded order, that a test can
 * compare directly.
 */
#include "game/platform/umeng/RecordingSink.h"

namespace umeng {

std::vector<std::string> RecordingSink::namesOf(const std::string& op) const {
    std::vector<std::string> out;
    for (const AnalyticsEvent& event : _events)
        if (event.op == op) out.push_back(event.name);
    return out;
}

std::vector<std::string> RecordingSink::trace() const {
    std::vector<std::string> out;
    // An empty name keeps the colon: "end" gives "end:".
    for (const AnalyticsEvent& event : _events) out.push_back(event.op + ":" + event.name);
    return out;
}

}  // namespace umeng
