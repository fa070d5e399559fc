#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class HttpClient;
class HttpResponse;

// One HTTP exchange to send through HttpClient. Fill it in on the main thread
// before send(); the client copies what it needs, so changing the request
// afterwards does not affect a transfer already queued.
class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    static HttpRequest* create();
    HttpRequest() = default;

    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    void setRequestData(const char* data, std::size_t size) { _data.assign(data, data + size); }
    void setRequestData(const std::string& data) { _data.assign(data.begin(), data.end()); }
    const std::vector<char>& getRequestData() const { return _data; }

    // Lines of the form "Name: value".
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    void addHeader(const std::string& line) { _headers.push_back(line); }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // Free text that comes back with the response, to tell requests apart.
    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // Runs on the main thread once the request finished, failed or was refused.
    void setResponseCallback(Callback callback) { _callback = std::move(callback); }
    const Callback& getResponseCallback() const { return _callback; }

    // 0 means: use the client's default.
    void setConnectTimeoutMs(long ms) { _connectTimeoutMs = ms; }
    long getConnectTimeoutMs() const { return _connectTimeoutMs; }
    void setTotalTimeoutMs(long ms) { _totalTimeoutMs = ms; }
    long getTotalTimeoutMs() const { return _totalTimeoutMs; }
    void setMaxResponseSize(std::size_t bytes) { _maxResponseSize = bytes; }
    std::size_t getMaxResponseSize() const { return _maxResponseSize; }

private:
    Type _type = Type::GET;
    std::string _url;
    std::vector<char> _data;
    std::vector<std::string> _headers;
    std::string _tag;
    Callback _callback;
    long _connectTimeoutMs = 0;
    long _totalTimeoutMs = 0;
    std::size_t _maxResponseSize = 0;
};

}  // namespace eng
