#include "game/platform/umeng/JournalSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace umeng {

namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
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
    std::string line = "{\"seq\":" + std::to_string(sequence);
    char number[48];
    std::snprintf(number, sizeof number, "%.3f", event.time);
    line += ",\"time\":";
    line += number;
    line += ",\"op\":";
    appendJsonString(line, event.op);
    if (!event.name.empty()) {
        line += ",\"name\":";
        appendJsonString(line, event.name);
    }
    if (!event.label.empty()) {
        line += ",\"label\":";
        appendJsonString(line, event.label);
    }
    if (event.op == "use") {
        std::snprintf(number, sizeof number, "%.2f", event.price);
        line += ",\"amount\":" + std::to_string(event.amount) + ",\"price\":" + number;
    } else if (event.op == "host" || event.amount != 0) {
        line += ",\"type\":" + std::to_string(event.amount);
    }
    line += "}\n";
    return line;
}

void JournalSink::record(const AnalyticsEvent& event) {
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
    _fileBytes = ::fstat(_fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return true;
}

void JournalSink::writePending(bool durable) {
    if (_pending.empty() && !durable) return;
    if (!open()) {
        _pending.clear();
        return;
    }
    if (!_pending.empty() && _fileBytes > 0 && _fileBytes + _pending.size() > _maxBytes) {
        ::close(_fd);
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
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
        _fileBytes += static_cast<std::size_t>(n);
    }
    _pending.clear();
    if (durable) ::fdatasync(_fd);
}

}  // namespace umeng
