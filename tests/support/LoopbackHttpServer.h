#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tuppo {
namespace test {

// What a handler sees of a request.
struct LoopbackRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::string body;
    std::multimap<std::string, std::string> headers;  // names lower-cased
    std::multimap<std::string, std::string> params;   // query parameters

    std::string header(const std::string& lowerName) const;
    std::string param(const std::string& name) const;
};

// What a handler answers.
struct LoopbackResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent with chunked transfer encoding (no Content-Length), in 64 KiB pieces.
    bool chunked = false;
    // Held back this long before the answer goes out (cut short by stop()).
    int delayMs = 0;
};

using LoopbackHandler = std::function<void(const LoopbackRequest&, LoopbackResponse&)>;

// A small HTTP/1.1 server for tests and local stand-ins of outside servers.
// It only ever binds 127.0.0.1, on a port the system picks, and serves from
// its own threads. Routes can be added or replaced while it runs; an unknown
// route answers 404.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // method "*" matches any method.
    void on(const std::string& method, const std::string& path, LoopbackHandler handler);
    // A canned answer.
    void reply(const std::string& method, const std::string& path, int status, const std::string& body,
               const std::string& contentType = "text/plain");

    // Binds 127.0.0.1 on an ephemeral port and starts serving; false if it could not bind.
    // A fixed port (e.g. a stand-in server wanted at a known address) can be asked for instead.
    bool start(int fixedPort = 0);
    // The same over TLS with a PEM certificate and key (see writeSelfSignedCertificate).
    bool startTls(const std::string& certFile, const std::string& keyFile, int fixedPort = 0);
    void stop();
    bool isRunning() const { return _port > 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:<port>" + pathAndQuery ("https://" when serving TLS).
    std::string url(const std::string& pathAndQuery) const;

    // Writes a fresh self-signed certificate for 127.0.0.1 (usable as its own
    // trust anchor) and its private key as PEM files.
    static bool writeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);

    // Every request served so far, in arrival order.
    std::vector<LoopbackRequest> requests() const;
    std::size_t requestCount() const;

    // A loopback port that nothing listens on right now (connection-refused tests).
    static int unusedPort();

private:
    struct Impl;
    bool listenOn(int fixedPort);
    bool route(const LoopbackRequest& request, LoopbackResponse& response);
    void holdBack(int delayMs);

    std::unique_ptr<Impl> _impl;
    std::thread _thread;
    int _port = 0;
    bool _tls = false;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::map<std::pair<std::string, std::string>, LoopbackHandler> _routes;
    std::vector<LoopbackRequest> _log;
};

}  // namespace test
}  // namespace tuppo
