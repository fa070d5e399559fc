#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"

namespace eng {

class Director;
class HttpBackend;
class HttpRequest;
class HttpResponse;

// The engine's HTTP client: libcurl on one worker thread driving a multi
// handle, so several requests are in flight at once. Completions run on the
// main thread through the Director's main-thread queue, at the start of a
// later frame. Only http and https are accepted; https checks the peer
// against the system certificates. A redirect is followed only to the same
// scheme, host and port (so never from https to http), at most
// kMaxRedirects times; the timeouts and the body cap hold across the chain.
//
// destroyInstance() (also run when the Director is torn down) aborts every
// transfer in flight and drops completions that were already queued: no
// callback runs after it, so callbacks never reach objects that died with
// the scene or the Director.
class HttpClient {
public:
    static constexpr long kDefaultConnectTimeoutMs = 10000;
    static constexpr long kDefaultTotalTimeoutMs = 30000;
    static constexpr std::size_t kDefaultMaxResponseSize = 8u * 1024u * 1024u;
    static constexpr int kMaxRedirects = 5;

    // Main thread only.
    static HttpClient* getInstance();
    static void destroyInstance();

    // Retains the request until its callback has run (or the client shut down).
    void send(HttpRequest* request);

    // Defaults for requests that leave theirs at 0.
    void setConnectTimeoutMs(long ms) { _connectTimeoutMs = ms; }
    long getConnectTimeoutMs() const { return _connectTimeoutMs; }
    void setTotalTimeoutMs(long ms) { _totalTimeoutMs = ms; }
    long getTotalTimeoutMs() const { return _totalTimeoutMs; }
    void setMaxResponseSize(std::size_t bytes) { _maxResponseSize = bytes; }
    std::size_t getMaxResponseSize() const { return _maxResponseSize; }
    // Trust only this PEM bundle instead of the system store (a local test CA); empty = system store.
    void setCaFile(const std::string& path) { _caFile = path; }

    // The transfer engine of clients created from now on (Android: Java over
    // JNI); an empty factory, the default, means the built-in libcurl engine.
    static void setBackendFactory(std::function<std::unique_ptr<HttpBackend>()> factory);

    // Requests sent whose callback has not run yet.
    std::size_t getPendingCount() const { return _inFlight.size(); }

    ~HttpClient();

private:
    struct Worker;
    struct Result;

    HttpClient();
    void complete(uint64_t id, Result& result);
    void post(uint64_t id, Result result);

    Director* _director = nullptr;
    std::unique_ptr<Worker> _worker;
    std::unique_ptr<HttpBackend> _backend;  // replaces the worker when set
    // Checked by queued completions on the main thread: gone = client destroyed.
    std::shared_ptr<bool> _alive;
    std::map<uint64_t, RefPtr<HttpRequest>> _inFlight;
    uint64_t _nextId = 1;
    long _connectTimeoutMs = kDefaultConnectTimeoutMs;
    long _totalTimeoutMs = kDefaultTotalTimeoutMs;
    std::size_t _maxResponseSize = kDefaultMaxResponseSize;
    std::string _caFile;
};

}  // namespace eng
