#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/platform/umeng/AnalyticsSink.h"

namespace umeng {

// Analytics as JSON lines in a local journal file. Lines are buffered and
// written when the buffer grows or on flush; before a write would take the
// file past `maxBytes` the file is renamed to "<path>.1" (replacing the older
// one), so the journal never holds more than two files of about maxBytes.
class JournalSink : public AnalyticsSink {
public:
    static constexpr std::size_t kDefaultMaxBytes = 1024 * 1024;
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    // An empty path means "analytics.jsonl" in the writable directory, chosen at the first write.
    explicit JournalSink(std::string path = std::string(), std::size_t maxBytes = kDefaultMaxBytes);
    ~JournalSink() override;

    void record(const AnalyticsEvent& event) override;
    void flush(bool durable) override;

    // The file the journal writes to (resolved on first use).
    std::string path();
    static std::string toJsonLine(const AnalyticsEvent& event, std::uint64_t sequence);

private:
    bool open();
    void writePending(bool durable);

    std::string _path;
    std::size_t _maxBytes;
    std::string _pending;
    int _fd = -1;
    std::size_t _fileBytes = 0;
    std::uint64_t _sequence = 0;
    bool _failed = false;
};

}  // namespace umeng
