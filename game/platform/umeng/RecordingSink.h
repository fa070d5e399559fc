#pragma once

#include <string>
#include <vector>

#include "game/platform/umeng/AnalyticsSink.h"

namespace umeng {

// Keeps every report in memory, in order, for tests.
class RecordingSink : public AnalyticsSink {
public:
    void record(const AnalyticsEvent& event) override { _events.push_back(event); }
    void flush(bool /*durable*/) override { ++_flushes; }

    const std::vector<AnalyticsEvent>& events() const { return _events; }
    // Names reported with one operation, in order.
    std::vector<std::string> namesOf(const std::string& op) const;
    // "op:name" for every report, in order (handy for order checks).
    std::vector<std::string> trace() const;
    int flushes() const { return _flushes; }
    void clear() {
        _events.clear();
        _flushes = 0;
    }

private:
    std::vector<AnalyticsEvent> _events;
    int _flushes = 0;
};

}  // namespace umeng
