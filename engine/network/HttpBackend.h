#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// One request as a transfer engine sees it, copied from the HttpRequest on the main thread.
struct HttpTransfer {
    std::string url;
    bool post = false;
    std::vector<char> body;
    std::vector<std::string> headers;  // "Name: value"
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    std::size_t maxResponseSize = 0;
};

// What came back; `succeed` only for a complete 2xx answer.
struct HttpOutcome {
    bool succeed = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;  // of the final response
    std::string error;
};

// A transfer engine other than the built-in libcurl one (Android: Java's
// HttpURLConnection over JNI). It keeps the client's rules: http and https
// only, timeouts and the body cap across redirects, redirects only to the
// same scheme, host and port, at most 5.
class HttpBackend {
public:
    using Done = std::function<void(HttpOutcome outcome)>;

    // Aborts what is in flight; once it returns no `done` runs any more.
    virtual ~HttpBackend();

    virtual bool ready() const = 0;
    // Starts the transfer and returns; `done` runs once, on any thread.
    virtual void start(HttpTransfer transfer, Done done) = 0;
};

}  // namespace eng
