/*
 * Passes transfers to the page and routes its answers back to their callbacks. start() files the
 * callback under a new id and calls the page; the page answers through tuppo_web_http_done, which
 * builds the outcome and has answered() look that id up in the live backend. Header lines cross
 * the boundary as one newline-separated string in both directions.
 */
#include "engine/network/WebHttpBackend.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

extern "C" void tuppo_web_http_send(unsigned int id, int post, const char* url, const char* body,
                                    unsigned int bodyLength, const char* headers, int connectMs, int totalMs,
                                    unsigned int maxBytes);

namespace eng {

namespace {
// The live backend: answers for a backend that is gone are dropped.
WebHttpBackend* s_live = nullptr;

// Blank lines are dropped and null gives no lines: "A: 1\n\nB: 2" yields two.
std::vector<std::string> splitLines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(*p);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}
}  // namespace

WebHttpBackend::WebHttpBackend() {
    s_live = this;
}

WebHttpBackend::~WebHttpBackend() {
    // A newer backend may have taken over; it must stay live.
    if (s_live == this) s_live = nullptr;
}

void WebHttpBackend::start(HttpTransfer transfer, Done done) {
    const unsigned int id = _nextId++;
    // Filed before the call, so an answer given during it would still find the callback.
    _pending[id] = std::move(done);
    std::string headers;
    for (const std::string& line : transfer.headers) headers += line + "\n";
    tuppo_web_http_send(id, transfer.post ? 1 : 0, transfer.url.c_str(), transfer.body.data(),
                        static_cast<unsigned int>(transfer.body.size()), headers.c_str(),
                        static_cast<int>(transfer.connectTimeoutMs),
                        static_cast<int>(transfer.totalTimeoutMs),
                        static_cast<unsigned int>(transfer.maxResponseSize));
}

void WebHttpBackend::answered(unsigned int id, HttpOutcome outcome) {
    if (!s_live) return;
    auto it = s_live->_pending.find(id);
    if (it == s_live->_pending.end()) return;
    Done done = std::move(it->second);
    // Removed before the callback runs, which may then start a transfer or destroy the backend; a
    // repeated answer finds nothing.
    s_live->_pending.erase(it);
    if (done) done(std::move(outcome));
}

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void tuppo_web_http_done(unsigned int id, int status, int ok,
                                                         const char* data, unsigned int size,
                                                         const char* error, const char* headers) {
    eng::HttpOutcome outcome;
    outcome.succeed = ok != 0;
    outcome.code = status;
    outcome.body.assign(data, data + size);
    outcome.error = error ? error : "";
    outcome.headers = eng::splitLines(headers);
    eng::WebHttpBackend::answered(id, std::move(outcome));
}
