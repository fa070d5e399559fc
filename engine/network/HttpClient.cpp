/*
 * Runs HTTP transfers away from the main thread and brings each result back to it. send() files
 * the request under a new id and passes a copy of its data to the installed backend or, without
 * one, to a worker thread that drives a libcurl multi handle. Both routes end in post(), which
 * queues complete() on the Director; complete() finds the request by id, builds the response and
 * runs the callback. The map of requests in flight has no lock, so send() belongs on the main
 * thread; the worker's queue and stop flag are guarded by its mutex.
 */
#include "engine/network/HttpClient.h"

#ifndef TUPPO_HTTP_NO_CURL
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace eng {

// Common form in which both engines report. A default-constructed one counts as failed, so
// refusals only fill in the error.
struct HttpClient::Result {
    bool succeed = false;
    long code = 0;
    std::vector<char> body;
    std::vector<std::string> headers;
    std::string error;
};

namespace {

HttpClient* s_instance = nullptr;
std::function<std::unique_ptr<HttpBackend>()> s_backendFactory;

#ifndef TUPPO_HTTP_NO_CURL
void initCurlOnce() {
    // A client can be destroyed and created again, but curl's global setup should run once, before
    // the first handle is made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
#endif

bool hasWebScheme(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        std::size_t n = std::strlen(prefix);
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            // Only the address is lower-cased, so prefixes must be given in lower case. The cast
            // matters because tolower is undefined for negative char values.
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

#ifndef TUPPO_HTTP_NO_CURL
// Everything the worker needs, copied from the request on the main thread.
struct Job {
    // Ties the result to the entry in _inFlight; the worker itself does not touch the HttpRequest.
    uint64_t id = 0;
    std::string url;
    bool post = false;
    std::vector<char> body;
    std::vector<std::string> headers;
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    std::size_t maxResponseSize = 0;
    std::string caFile;

    // Owned by the job. curl holds raw pointers to the job, its body and its error buffer, so a
    // job must stay at one address and must not be copied; it is passed around by unique_ptr.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // Redirects are followed here, not by curl, so each hop can be checked;
    // the total timeout runs from the first hop.
    int redirects = 0;
    std::chrono::steady_clock::time_point started;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Lets finish() tell a body cut off by onBody() from other write errors.
    bool overflow = false;
    std::vector<char> received;
    std::vector<std::string> receivedHeaders;

    ~Job() {
        // The handle still refers to the header list, so it is cleaned up before the list is
        // freed.
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    Job* job = static_cast<Job*>(user);
    size_t n = size * count;
    // Enforced while receiving: a body without Content-Length (chunked) is
    // cut off as soon as it passes the cap, not after it was all buffered.
    if (job->received.size() + n > job->maxResponseSize) {
        // Returning fewer bytes than were offered makes curl abort the transfer. With a cap of
        // 1000 and 900 bytes stored, a chunk of 200 is refused whole; a body of exactly 1000
        // passes.
        job->overflow = true;
        return 0;
    }
    job->received.insert(job->received.end(), data, data + n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    Job* job = static_cast<Job*>(user);
    size_t n = size * count;
    // curl passes header data without a terminating zero, so the length has to be given.
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A new status line starts the headers of the next response (redirect, 100-continue).
    if (line.compare(0, 5, "HTTP/") == 0) {
        job->receivedHeaders.clear();
    } else if (!line.empty()) {
        // The blank line that ends a header block is empty after trimming and is not stored.
        job->receivedHeaders.push_back(std::move(line));
    }
    return n;
}

// Sets up the curl handle for the first hop; follow() later changes only what differs. On false
// the job may be half built, and its destructor releases whatever exists.
bool configure(Job& job) {
    job.easy = curl_easy_init();
    if (!job.easy) return false;
    CURL* e = job.easy;
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate was issued for the host being contacted.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, job.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, job.totalTimeoutMs);
    // Rejects early when the server announces a larger body.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxResponseSize));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    if (job.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The body may contain zero bytes and has no terminator, so curl must be told its size. It
        // does not copy the data either: job.body has to stay unchanged while the transfer runs.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        // An empty body still needs a valid pointer, or curl reads from stdin.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.body.empty() ? "" : job.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const std::string& line : job.headers) {
        // On failure the append returns null and leaves the old list intact. Assigning the result
        // directly would lose that list, so it goes through a temporary.
        curl_slist* next = curl_slist_append(job.headerList, line.c_str());
        if (!next) return false;
        job.headerList = next;
    }
    if (job.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList);
    return true;
}
#endif

#ifndef TUPPO_HTTP_NO_CURL
// scheme, host and port of an absolute address, lower-cased; false if unparsable.
bool originOf(const std::string& url, std::string& origin) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    // CURLU_DEFAULT_PORT fills in a port the address leaves out, so an https address without a
    // port equals one that spells out :443.
    ok = ok && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
         curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
         curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok) {
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Any of the three may still be null if a step failed; curl_free accepts that.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return ok;
}

bool isRedirect(long code) {
    // Other 3xx codes, such as 304, are not followed and end as a failure with their status.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}
#endif

}  // namespace

#ifdef TUPPO_HTTP_NO_CURL
// Built without libcurl: every transfer goes through the backend.
struct HttpClient::Worker {
    // No worker is created in this build; the type exists so that the shared code in send()
    // compiles.
    bool ready() const { return false; }
};
#else
struct HttpClient::Worker {
    using Deliver = std::function<void(uint64_t, Result)>;

    // The thread starts in the constructor body, once all members exist, because run() uses the
    // mutex and the queues at once. Without a multi handle no thread starts and ready() stays
    // false.
    explicit Worker(Deliver deliver) : _deliver(std::move(deliver)) {
        _multi = curl_multi_init();
        if (_multi) _thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        // Interrupts curl_multi_poll, which could otherwise hold up the join for as long as a
        // second.
        if (_multi) curl_multi_wakeup(_multi);
        if (_thread.joinable()) _thread.join();
        // With the thread joined, _active can be used from here. Handles must leave the multi
        // handle before they are cleaned up, and the multi handle goes last. Unfinished jobs are
        // dropped without delivering a result.
        for (auto& job : _active) curl_multi_remove_handle(_multi, job->easy);
        _active.clear();
        if (_multi) curl_multi_cleanup(_multi);
    }

    bool ready() const { return _multi != nullptr; }

    void enqueue(std::unique_ptr<Job> job) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _incoming.push_back(std::move(job));
        }
        // The wakeup is not lost if the worker is not polling yet: the next poll then returns at
        // once.
        if (_multi) curl_multi_wakeup(_multi);
    }

private:
    // Worker loop: take new jobs, let curl move data, report what finished, then sleep until there
    // is activity, a wakeup or the timeout.
    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_stop) return;
                // Swapping the queue out keeps the lock short, so enqueue() does not wait for
                // transfers to be set up.
                fresh.swap(_incoming);
            }
            for (auto& job : fresh) start(std::move(job));

            int running = 0;
            curl_multi_perform(_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(_multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                // The handle and result are passed by value because the message becomes invalid
                // once finish() removes the handle.
                finish(message->easy_handle, message->data.result);
            }
            curl_multi_poll(_multi, nullptr, 0, 1000, nullptr);
        }
    }

    void start(std::unique_ptr<Job> job) {
        // The clock starts when the worker takes the job, so time spent in the queue does not
        // count towards the total timeout.
        job->started = std::chrono::steady_clock::now();
        if (!configure(*job) || curl_multi_add_handle(_multi, job->easy) != CURLM_OK) {
            Result result;
            result.error = "could not start the transfer";
            // A job that cannot start still delivers a result; otherwise its request would stay in
            // _inFlight and its callback would not run.
            _deliver(job->id, std::move(result));
            return;
        }
        _active.push_back(std::move(job));
    }

    // Ends one hop: either follow() sends the job on to the next address, or exactly one result is
    // delivered and the job is freed on return.
    void finish(CURL* easy, CURLcode code) {
        auto it = std::find_if(_active.begin(), _active.end(),
                               [easy](const std::unique_ptr<Job>& job) { return job->easy == easy; });
        if (it == _active.end()) return;
        std::unique_ptr<Job> job = std::move(*it);
        _active.erase(it);
        // Needed on both paths: a handle must be out of the multi handle before it is cleaned up,
        // and also before follow() changes it and adds it again.
        curl_multi_remove_handle(_multi, easy);

        Result result;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.code);
        if (code == CURLE_OK && isRedirect(result.code)) {
            char* location = nullptr;
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
            // A redirect status without a target falls through and is reported as an ordinary
            // non-2xx answer.
            if (location && *location) {
                std::string refusal = follow(*job, location, result.code);
                if (refusal.empty()) {
                    // An empty refusal means the handle is running again, so the job returns to
                    // the active list and nothing is delivered yet.
                    _active.push_back(std::move(job));
                    return;
                }
                result.error = refusal;
                result.headers = std::move(job->receivedHeaders);
                _deliver(job->id, std::move(result));
                return;
            }
        }
        if (code == CURLE_OK) {
            result.succeed = result.code >= 200 && result.code < 300;
            if (!result.succeed) result.error = "HTTP status " + std::to_string(result.code);
            // Error answers such as 404 keep their body, so the caller can read what the server
            // said.
            result.body = std::move(job->received);
        } else if (job->overflow || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = "response body larger than " + std::to_string(job->maxResponseSize) + " bytes";
        } else {
            // curl may leave the error buffer empty, in which case the generic text for the code
            // is used.
            std::string detail = job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(code);
            result.error = code == CURLE_OPERATION_TIMEDOUT ? "timeout: " + detail : detail;
        }
        result.headers = std::move(job->receivedHeaders);
        _deliver(job->id, std::move(result));
    }

    // Starts the next hop of a redirect on the same handle; the reason it
    // was refused otherwise. Only the same scheme, host and port are
    // followed (so never https to http), at most kMaxRedirects times, and
    // the request's total timeout and body cap hold for the whole chain.
    std::string follow(Job& job, const std::string& location, long status) {
        std::string from, to;
        if (!originOf(job.url, from) || !originOf(location, to))
            return "redirect to an unusable address refused";
        if (from != to) return "redirect to another origin refused: " + to;
        // The count rises before the comparison, so exactly kMaxRedirects hops are allowed and the
        // next one is refused.
        if (++job.redirects > kMaxRedirects) return "too many redirects";
        const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - job.started)
                                                   .count());
        const long remaining = job.totalTimeoutMs - elapsed;
        // Must be refused here, since curl takes a timeout of 0 as no limit. With 30000 ms in
        // total and 12000 ms used, the next hop gets 18000 ms.
        if (remaining <= 0) return "timeout: the redirects took longer than the request may";
        job.url = location;
        // What the redirect answer itself carried is discarded, so the body cap applies afresh to
        // the next answer.
        job.received.clear();
        job.receivedHeaders.clear();
        job.overflow = false;
        job.errorBuffer[0] = '\0';
        CURL* e = job.easy;
        curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, remaining);
        // As browsers do: a 303, and a 301/302 after a POST, fetch the new address with GET.
        if (job.post && (status == 303 || status == 301 || status == 302)) {
            // Clearing the flag keeps later hops on GET. A 307 or 308 does not come here and sends
            // the same body again, still held in job.body.
            job.post = false;
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        if (curl_multi_add_handle(_multi, e) != CURLM_OK) return "could not follow the redirect";
        return std::string();
    }

    Deliver _deliver;
    CURLM* _multi = nullptr;
    std::thread _thread;
    std::mutex _mutex;
    bool _stop = false;
    std::vector<std::unique_ptr<Job>> _incoming;
    std::vector<std::unique_ptr<Job>> _active;  // worker thread only
};
#endif

// Creates the client on first use. The instance pointer has no lock, so calls should come from one
// thread.
HttpClient* HttpClient::getInstance() {
    if (!s_instance) {
        s_instance = new HttpClient();
        // The Director's teardown ends the client first, so no completion is
        // queued into a Director that is going away.
        Director::getInstance()->addPurgeHook([] { HttpClient::destroyInstance(); });
    }
    return s_instance;
}

void HttpClient::destroyInstance() {
    HttpClient* client = s_instance;
    // Cleared before the delete so that code reached from the destructor does not get the dying
    // client. A second call, for instance by the purge hook after a manual destroy, deletes null
    // and does nothing.
    s_instance = nullptr;
    delete client;
}

void HttpClient::setBackendFactory(std::function<std::unique_ptr<HttpBackend>()> factory) {
    // The factory is consulted only in the client's constructor, so it must be set before
    // getInstance() creates the client; an existing client keeps its engine.
    s_backendFactory = std::move(factory);
}

HttpClient::HttpClient() : _director(Director::getInstance()), _alive(std::make_shared<bool>(true)) {
    if (s_backendFactory) _backend = s_backendFactory();
    if (_backend) {
        if (!_backend->ready()) log("http: the transfer backend is not ready; requests will fail");
        // An installed backend replaces the worker entirely, even when it is not ready; there is
        // no fallback to curl.
        return;
    }
#ifndef TUPPO_HTTP_NO_CURL
    initCurlOnce();
    _worker.reset(new Worker([this](uint64_t id, Result result) { post(id, std::move(result)); }));
    if (!_worker->ready()) log("http: could not create the transfer engine; requests will fail");
#else
    log("http: no transfer backend installed; requests will fail");
#endif
}

HttpClient::~HttpClient() {
    // Joins the worker (or aborts the backend): after this nothing posts any more.
    _backend.reset();
    _worker.reset();
    // Functions still queued in the Director hold a weak reference to this token and return once
    // it is gone. It is released only after the engines have stopped, because post() reads _alive
    // on their threads.
    _alive.reset();
    _inFlight.clear();
}

// Called from the worker, from a backend's thread or from send() itself. It leaves _inFlight alone
// and only queues the rest for the main thread.
void HttpClient::post(uint64_t id, Result result) {
    std::weak_ptr<bool> alive = _alive;
    // Sharing the result means that copying the queued function does not copy the response body.
    auto shared = std::make_shared<Result>(std::move(result));
    _director->performFunctionInMainThread([alive, this, id, shared] {
        // Checked before this is used, since the client may have been destroyed while the function
        // was queued.
        if (alive.expired()) return;
        complete(id, *shared);
    });
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    uint64_t id = _nextId++;
    // Filed before the transfer starts, so complete() can find it however fast the answer comes.
    // Sending one request twice gives two ids and two separate completions.
    _inFlight[id] = request;

    const std::string& url = request->getUrl();
    const bool engineReady = _backend ? _backend->ready() : _worker && _worker->ready();
    if (!hasWebScheme(url) || !engineReady) {
        Result refused;
        refused.error =
            hasWebScheme(url) ? "no transfer engine" : "unsupported URL (only http and https): " + url;
        // Refusals take the same route as finished transfers, so the caller learns of them through
        // the response callback as well.
        post(id, std::move(refused));
        return;
    }

    if (_backend) {
        HttpTransfer transfer;
        transfer.url = url;
        transfer.post = request->getRequestType() == HttpRequest::Type::POST;
        transfer.body = request->getRequestData();
        transfer.headers = request->getHeaders();
        // A value of 0 or less on the request means the client's default; the total timeout and
        // the size cap work the same way.
        transfer.connectTimeoutMs =
            request->getConnectTimeoutMs() > 0 ? request->getConnectTimeoutMs() : _connectTimeoutMs;
        transfer.totalTimeoutMs =
            request->getTotalTimeoutMs() > 0 ? request->getTotalTimeoutMs() : _totalTimeoutMs;
        transfer.maxResponseSize =
            request->getMaxResponseSize() > 0 ? request->getMaxResponseSize() : _maxResponseSize;
        // Capturing this relies on the backend's promise that no done call runs after its
        // destructor returns; ~HttpClient() destroys the backend first.
        _backend->start(std::move(transfer), [this, id](HttpOutcome outcome) {
            Result result;
            result.succeed = outcome.succeed;
            result.code = outcome.code;
            result.body = std::move(outcome.body);
            result.headers = std::move(outcome.headers);
            result.error = std::move(outcome.error);
            post(id, std::move(result));
        });
        return;
    }
#ifndef TUPPO_HTTP_NO_CURL
    auto job = std::make_unique<Job>();
    job->id = id;
    job->url = url;
    job->post = request->getRequestType() == HttpRequest::Type::POST;
    job->body = request->getRequestData();
    job->headers = request->getHeaders();
    job->connectTimeoutMs =
        request->getConnectTimeoutMs() > 0 ? request->getConnectTimeoutMs() : _connectTimeoutMs;
    job->totalTimeoutMs = request->getTotalTimeoutMs() > 0 ? request->getTotalTimeoutMs() : _totalTimeoutMs;
    job->maxResponseSize =
        request->getMaxResponseSize() > 0 ? request->getMaxResponseSize() : _maxResponseSize;
    job->caFile = _caFile;
    // From here the job belongs to the worker thread, so nothing on this side may touch it.
    _worker->enqueue(std::move(job));
#endif
}

void HttpClient::complete(uint64_t id, Result& result) {
    auto it = _inFlight.find(id);
    // An id without an entry has already been completed, so it is ignored.
    if (it == _inFlight.end()) return;
    RefPtr<HttpRequest> request = std::move(it->second);
    // Removed before the callback runs, so the callback can call send() and change the map; the
    // local reference keeps the request alive until this method ends.
    _inFlight.erase(it);

    if (!result.succeed) {
        log("http: %s %s [%s] failed: %s",
            request->getRequestType() == HttpRequest::Type::POST ? "POST" : "GET", request->getUrl().c_str(),
            request->getTag().c_str(), result.error.c_str());
    }
    auto response = RefPtr<HttpResponse>::adopt(new HttpResponse(request));
    response->setSucceed(result.succeed);
    response->setResponseCode(result.code);
    response->setResponseData(std::move(result.body));
    response->setResponseHeaders(std::move(result.headers));
    response->setError(result.error);
    // The callback may send more requests or even destroy the client: touch no member after it.
    HttpRequest::Callback callback = request->getResponseCallback();
    if (callback) callback(this, response);
}

}  // namespace eng
