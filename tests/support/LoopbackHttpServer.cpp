/*
 * Answers HTTP requests on the loopback address from a background thread. start() and startTls()
 * create the httplib server and hand it to listenOn(), which registers one catch-all handler,
 * binds the port and launches the accept thread. For each request that handler builds a plain
 * copy, lets route() log it and pick the answer, waits out the requested delay and fills the
 * httplib response. The routes, the log and the stop flag are shared with the server's threads
 * under one mutex. A port above zero marks the server as running.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace tuppo {
namespace test {

namespace {
constexpr const char* kLoopback = "127.0.0.1";

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}  // namespace

// Keys are stored in lower case, so the name must be too. A missing header and an empty one both
// give an empty string.
std::string LoopbackRequest::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// Unlike header names, parameter names keep their case.
std::string LoopbackRequest::param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Keeps httplib out of the header; the base pointer holds either the plain or the TLS server.
struct LoopbackHttpServer::Impl {
    std::unique_ptr<httplib::Server> server;
};

LoopbackHttpServer::LoopbackHttpServer() : _impl(new Impl) {}

// Destroying a thread that is still joinable ends the process, so the server is stopped and joined
// first.
LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

void LoopbackHttpServer::on(const std::string& method, const std::string& path, LoopbackHandler handler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _routes[{method, path}] = std::move(handler);
}

void LoopbackHttpServer::reply(const std::string& method, const std::string& path, int status,
                               const std::string& body, const std::string& contentType) {
    // Captured by value, because the handler outlives the arguments of this call.
    on(method, path, [status, body, contentType](const LoopbackRequest&, LoopbackResponse& response) {
        response.status = status;
        response.body = body;
        response.contentType = contentType;
    });
}

// Logs the request before looking for a route, so requests that end in a 404 are counted too. An
// exact method wins over "*".
bool LoopbackHttpServer::route(const LoopbackRequest& request, LoopbackResponse& response) {
    LoopbackHandler handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _log.push_back(request);
        auto it = _routes.find({request.method, request.path});
        if (it == _routes.end()) it = _routes.find({"*", request.path});
        if (it == _routes.end()) return false;
        handler = it->second;
    }
    // Runs on a copy with the mutex released, so a handler may call on() or requestCount() without
    // a deadlock, and a slow one does not block other requests.
    handler(request, response);
    return true;
}

void LoopbackHttpServer::holdBack(int delayMs) {
    if (delayMs <= 0) return;
    std::unique_lock<std::mutex> lock(_mutex);
    // The condition also covers a stop() that came before the wait began: the call then returns at
    // once.
    _wake.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return _stopping; });
}

bool LoopbackHttpServer::start(int fixedPort) {
    // Already running: the current port stays, whatever fixedPort asks for.
    if (_port > 0) return true;
    _impl->server.reset(new httplib::Server());
    _tls = false;
    return listenOn(fixedPort);
}

bool LoopbackHttpServer::startTls(const std::string& certFile, const std::string& keyFile, int fixedPort) {
    if (_port > 0) return true;
    auto* server = new httplib::SSLServer(certFile.c_str(), keyFile.c_str());
    _impl->server.reset(server);
    // An unusable certificate or key ends here, before a port is set, so isRunning() stays false.
    if (!server->is_valid()) return false;
    _tls = true;
    return listenOn(fixedPort);
}

bool LoopbackHttpServer::listenOn(int fixedPort) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // An earlier stop() left this true, which would cut every delay of the new run to nothing.
        _stopping = false;
    }
    httplib::Server& server = *_impl->server;
    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        LoopbackRequest request;
        request.method = in.method;
        request.path = in.path;
        request.body = in.body;
        for (const auto& h : in.headers) request.headers.emplace(lower(h.first), h.second);
        for (const auto& p : in.params) request.params.emplace(p.first, p.second);

        LoopbackResponse response;
        if (!route(request, response)) {
            response.status = 404;
            response.body = "not found";
        }
        // The request is in the log by now, so a test can see it arrive while its answer is still
        // held back.
        holdBack(response.delayMs);

        out.status = response.status;
        for (const auto& h : response.headers) out.set_header(h.first.c_str(), h.second);
        if (response.chunked) {
            // httplib calls the provider after this handler has returned, so the body must be
            // owned by the lambda and not by the local response.
            auto body = std::make_shared<std::string>(std::move(response.body));
            out.set_chunked_content_provider(
                response.contentType, [body](size_t offset, httplib::DataSink& sink) {
                    // Called again with a growing offset until done: 150000 bytes go out as 65536,
                    // 65536 and 18928, and the call at offset 150000 ends the body.
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    size_t n = std::min<size_t>(64 * 1024, body->size() - offset);
                    return sink.write(body->data() + offset, n);
                });
        } else {
            out.set_content(response.body, response.contentType.c_str());
        }
    };
    // httplib matches every path here and leaves the choice to route(). A method not registered
    // below, such as PATCH, does not reach route() or the log, even with a "*" route.
    const char* anyPath = "/.*";
    server.Get(anyPath, serve);
    server.Post(anyPath, serve);
    server.Put(anyPath, serve);
    server.Delete(anyPath, serve);
    server.set_keep_alive_timeout(1);

    int port = 0;
    if (fixedPort > 0) {
        // bind_to_port gives a bool and bind_to_any_port a port number, so the result is brought
        // to one form: a port, or a value not above zero on failure.
        port = server.bind_to_port(kLoopback, fixedPort) ? fixedPort : -1;
    } else {
        port = server.bind_to_any_port(kLoopback);
    }
    if (port <= 0) return false;
    _port = port;
    // The socket already listens, so clients may connect before this thread runs.
    _thread = std::thread([&server] { server.listen_after_bind(); });
    // A stop() before the accept loop runs would be missed by it and the join would
    // wait for ever: return only once it serves.
    for (int i = 0; i < 5000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Delayed answers are woken before the join, which would otherwise wait for their full delay.
// Routes and log are kept, so a later start() serves the same routes.
void LoopbackHttpServer::stop() {
    if (_port <= 0) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _impl->server->stop();
    if (_thread.joinable()) _thread.join();
    _port = 0;
}

std::string LoopbackHttpServer::url(const std::string& pathAndQuery) const {
    return (_tls ? "https://" : "http://") + std::string(kLoopback) + ":" + std::to_string(_port) +
           pathAndQuery;
}

// Returns a copy, since server threads may append to the log meanwhile.
std::vector<LoopbackRequest> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _log;
}

std::size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _log.size();
}

bool LoopbackHttpServer::writeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The field counts from zero: 2 means X.509 version 3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from a minute ago, so a slightly slow clock still accepts it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(kLoopback), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // Clients check an IP address against the alternative name, and the CA flag lets the
        // certificate serve as its own trust anchor.
        const std::pair<int, const char*> extensions[] = {
            {NID_subject_alt_name, "IP:127.0.0.1"},
            {NID_basic_constraints, "critical,CA:TRUE"},
        };
        for (const auto& e : extensions) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, e.first, e.second);
            ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
            // X509_add_ext stored its own copy, so this one is freed in either case; null is
            // accepted.
            X509_EXTENSION_free(ext);
        }
        // Signed last, because the signature covers all the fields set above.
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* certOut = std::fopen(certFile.c_str(), "wb");
        FILE* keyOut = std::fopen(keyFile.c_str(), "wb");
        ok = certOut && keyOut && PEM_write_X509(certOut, cert) == 1 &&
             PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (certOut) std::fclose(certOut);
        if (keyOut) std::fclose(keyOut);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

int LoopbackHttpServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname() then tells which port it took. A failure on the
    // way returns 0.
    address.sin_port = 0;
    ::inet_pton(AF_INET, kLoopback, &address.sin_addr);
    int port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    // Closed without listen(): connecting now is refused.
    ::close(fd);
    return port;
}

}  // namespace test
}  // namespace tuppo
