#pragma once

#include "game/platform/umeng/AnalyticsEvent.h"

namespace umeng {

// Where analytics reports go: the journal in the writable directory, or a
// recording sink in tests. Main thread only.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void record(const AnalyticsEvent& event) = 0;
    // Persist what is buffered (background and end). `durable`: also sync to disk.
    virtual void flush(bool /*durable*/) {}
};

}  // namespace umeng
