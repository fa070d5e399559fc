/*
 * Turns reports into numbered JSON lines, gathers them in memory and appends them to a file.
 * record, flush and the destructor all end in writePending, which opens the file on demand, moves
 * a full one aside and then empties the buffer. Once an open has failed it is not tried again:
 * later reports are still numbered and buffered, then dropped at the next write.
 */
#include "game/platform/umeng/JournalSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace umeng {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(JsonWriter& writer, const char* key, const std::string& text) {
    writer.Key(key);
    // The journal is UTF-8 JSON: broken bytes from a caller become U+FFFD, not a broken line.
    const std::string valid = eng::Utf8::sanitized(text);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// Fixed decimals, as the journal has always written them; null when not a number.
void writeFixed(JsonWriter& writer, const char* key, double value, int decimals) {
    writer.Key(key);
    if (!std::isfinite(value)) {
        writer.Null();
        return;
    }
    char number[64];
    const int length = std::snprintf(number, sizeof number, "%.*f", decimals, value);
    // snprintf returns the length the whole text needs, so a number of 64 characters or more
    // becomes null instead of being cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof number) {
        writer.Null();
        return;
    }
    writer.RawValue(number, static_cast<std::size_t>(length), rapidjson::kNumberType);
}

}  // namespace

JournalSink::JournalSink(std::string path, std::size_t maxBytes)
    : _path(std::move(path)), _maxBytes(maxBytes) {}

JournalSink::~JournalSink() {
    writePending(false);
    if (_fd >= 0) ::close(_fd);
}

std::string JournalSink::path() {
    if (_path.empty()) _path = eng::FileUtils::getInstance()->getWritablePath() + "analytics.jsonl";
    return _path;
}

std::string JournalSink::toJsonLine(const AnalyticsEvent& event, std::uint64_t sequence) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("seq");
    writer.Uint64(sequence);
    writeFixed(writer, "time", event.time, 3);
    writeString(writer, "op", event.op);
    if (!event.name.empty()) writeString(writer, "name", event.name);
    if (!event.label.empty()) writeString(writer, "label", event.label);
    // A "use" line has amount and price even at zero. Other operations put the same field out as
    // "type", and only "host" keeps it at 0.
    if (event.op == "use") {
        writer.Key("amount");
        writer.Int(event.amount);
        writeFixed(writer, "price", event.price, 2);
    } else if (event.op == "host" || event.amount != 0) {
        writer.Key("type");
        writer.Int(event.amount);
    }
    writer.EndObject();
    std::string line(buffer.GetString(), buffer.GetSize());
    line.push_back('\n');
    return line;
}

void JournalSink::record(const AnalyticsEvent& event) {
    // Numbers start at 1 for each sink object, so a file appended to over several runs can hold
    // the same number more than once.
    _pending += toJsonLine(event, ++_sequence);
    if (_pending.size() >= kBufferBytes) writePending(false);
}

void JournalSink::flush(bool durable) {
    writePending(durable);
}

bool JournalSink::open() {
    if (_fd >= 0) return true;
    if (_failed) return false;
    std::string file = path();
    _fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (_fd < 0) {
        _failed = true;  // logged once; reports are dropped from now on
        eng::log("analytics: cannot open the journal %s (errno %d)", file.c_str(), errno);
        return false;
    }
    struct stat st {};
    // Counts what earlier runs left in the file, so the size limit covers that too.
    _fileBytes = ::fstat(_fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return true;
}

void JournalSink::writePending(bool durable) {
    // A durable flush goes on even with an empty buffer, because lines written earlier may not
    // have been synced yet.
    if (_pending.empty() && !durable) return;
    if (!open()) {
        _pending.clear();
        return;
    }
    // With a limit of 1048576, 1000000 bytes on file and 60000 pending make 1060000, so the file
    // is moved aside first. An empty file stays, and a buffer larger than the limit is then
    // written whole.
    if (!_pending.empty() && _fileBytes > 0 && _fileBytes + _pending.size() > _maxBytes) {
        ::close(_fd);
        // Without the -1, open() would return at once and leave the closed descriptor in use.
        _fd = -1;
        std::string file = path();
        std::rename(file.c_str(), (file + ".1").c_str());
        if (!open()) {
            _pending.clear();
            return;
        }
    }
    const char* data = _pending.data();
    std::size_t left = _pending.size();
    while (left > 0) {
        ssize_t n = ::write(_fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the data, hence the loop. An interrupted call is retried;
        // another error ends the loop, and the unwritten rest is dropped with the buffer.
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
        _fileBytes += static_cast<std::size_t>(n);
    }
    _pending.clear();
    if (durable) ::fdatasync(_fd);
}

}  // namespace umeng
