// HttpClient for the browser build: the page's fetch() does the transfer, so
// nothing runs off the main thread. The same rules as the desktop's: only http
// and https, timeouts (connect = until the answer's headers, total = the whole
// exchange), the body-size cap, and redirects kept to the same scheme, host and
// port. Completions run on the main thread at the start of a later frame, and
// none after destroyInstance().
#include <emscripten/emscripten.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

extern "C" void tuppo_web_http_send(unsigned int id, int post, const char* url, const char* body,
                                    unsigned int bodyLength, const char* headers, int connectMs, int totalMs,
                                    unsigned int maxBytes);

namespace eng {

struct HttpClient::Result {
    bool succeed = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string error;
};

// Nothing to run: the browser is the transfer engine.
struct HttpClient::Worker {};

namespace {

HttpClient* s_instance = nullptr;
// Set by the live client: hands an answer of the page to it.
std::function<void(uint64_t, long, bool, std::vector<char>, std::string, std::vector<std::string>)> s_deliver;

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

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

HttpClient* HttpClient::getInstance() {
    if (!s_instance) {
        s_instance = new HttpClient();
        // Registered with each new instance; if the client is already gone when the hook runs, it
        // deletes null, which does nothing.
        Director::getInstance()->addPurgeHook([] { HttpClient::destroyInstance(); });
    }
    return s_instance;
}

void HttpClient::destroyInstance() {
    HttpClient* client = s_instance;
    // Cleared first, so code run by the destructor cannot reach the dying client through
    // s_instance.
    s_instance = nullptr;
    delete client;
}

HttpClient::HttpClient() : _director(Director::getInstance()), _alive(std::make_shared<bool>(true)) {
    // Captures this, so it is valid only while the client lives; the destructor clears it. The
    // answer is queued through post() rather than completed here, so the callback does not run
    // inside the page's call.
    s_deliver = [this](uint64_t id, long status, bool ok, std::vector<char> body, std::string error,
                       std::vector<std::string> headers) {
        Result result;
        result.succeed = ok;
        result.code = status;
        result.body = std::move(body);
        result.error = std::move(error);
        result.headers = std::move(headers);
        post(id, std::move(result));
    };
}

HttpClient::~HttpClient() {
    s_deliver = nullptr;
    // Transfers still running in the page answer into nothing: their ids are gone.
    _alive.reset();
    // Gives back the reference taken by retain() in send(); clear() then drops the one each RefPtr
    // holds. The callbacks of these requests do not run.
    for (auto& entry : _inFlight) entry.second->release();
    _inFlight.clear();
}

void HttpClient::post(uint64_t id, Result result) {
    // Weak, so a queued function does not keep the flag alive: once the destructor resets _alive,
    // the function returns before touching this.
    std::weak_ptr<bool> alive = _alive;
    // Held by pointer so that copies of the queued function share one Result, and complete() can
    // move from it although the lambda's captures are const.
    auto shared = std::make_shared<Result>(std::move(result));
    _director->performFunctionInMainThread([alive, this, id, shared] {
        if (alive.expired()) return;
        complete(id, *shared);
    });
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    uint64_t id = _nextId++;
    // This extra reference keeps the request alive in complete() after its map entry is erased.
    request->retain();
    _inFlight[id] = request;

    const std::string& url = request->getUrl();
    if (!hasWebScheme(url)) {
        Result refused;
        refused.error = "unsupported URL (only http and https): " + url;
        // A refusal takes the queued path too, so its callback also waits for a later frame.
        post(id, std::move(refused));
        return;
    }
    std::string headers;
    for (const std::string& line : request->getHeaders()) headers += line + "\n";
    // A request value of 5000 wins over the client's 10000; 0 or less takes the client's.
    const long connectMs =
        request->getConnectTimeoutMs() > 0 ? request->getConnectTimeoutMs() : _connectTimeoutMs;
    const long totalMs = request->getTotalTimeoutMs() > 0 ? request->getTotalTimeoutMs() : _totalTimeoutMs;
    const std::size_t maxBytes =
        request->getMaxResponseSize() > 0 ? request->getMaxResponseSize() : _maxResponseSize;
    const std::vector<char>& body = request->getRequestData();
    // url and body point into the request and headers into a local string, so the page has to copy
    // what it needs before this returns.
    tuppo_web_http_send(static_cast<unsigned int>(id), request->getRequestType() == HttpRequest::Type::POST,
                        url.c_str(), body.data(), static_cast<unsigned int>(body.size()), headers.c_str(),
                        static_cast<int>(connectMs), static_cast<int>(totalMs),
                        static_cast<unsigned int>(maxBytes));
}

void HttpClient::complete(uint64_t id, Result& result) {
    auto it = _inFlight.find(id);
    if (it == _inFlight.end()) return;
    HttpRequest* request = it->second;
    // Erased before the callback, so getPendingCount() no longer counts it and a callback that
    // destroys the client does not have it released twice.
    _inFlight.erase(it);

    if (!result.succeed) {
        log("http: %s %s [%s] failed: %s",
            request->getRequestType() == HttpRequest::Type::POST ? "POST" : "GET", request->getUrl().c_str(),
            request->getTag().c_str(), result.error.c_str());
    }
    auto* response = new HttpResponse(request);
    response->setSucceed(result.succeed);
    response->setResponseCode(result.code);
    response->setResponseData(std::move(result.body));
    response->setResponseHeaders(std::move(result.headers));
    response->setError(result.error);
    // A copy, so the running function survives if the callback replaces the request's own.
    HttpRequest::Callback callback = request->getResponseCallback();
    if (callback) callback(this, response);
    // The client's own references end here; a callback that wants either object later must retain
    // it. No member is touched after the callback, which may have destroyed the client.
    response->release();
    request->release();
}

}  // namespace eng

// The page's answer to tuppo_web_http_send.
extern "C" EMSCRIPTEN_KEEPALIVE void tuppo_web_http_done(unsigned int id, int status, int ok,
                                                         const char* data, unsigned int size,
                                                         const char* error, const char* headers) {
    if (!eng::s_deliver) return;
    // Copies the bytes, so the page may free its buffers once this returns; null error and headers
    // become empty.
    eng::s_deliver(id, status, ok != 0, std::vector<char>(data, data + size), error ? error : "",
                   eng::splitLines(headers));
}
