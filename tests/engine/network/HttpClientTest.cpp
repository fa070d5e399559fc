/*
 * Exercises HttpClient against a loopback server, from sending a request to the callback that
 * reports its result. Transfers run off the main thread, and a finished one waits in the
 * Director's main-thread queue until a frame step runs its callback. Tests therefore send, step
 * frames until enough results have arrived, and then compare the recorded copies. Client and
 * Director are singletons, so they have to be destroyed between tests. The later tests cover
 * certificate checks and what happens to unfinished requests when either singleton goes away.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "support/LoopbackHttpServer.h"

using eng::Director;
using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using tuppo::test::LoopbackRequest;
using tuppo::test::LoopbackResponse;

namespace {

// What a callback saw, copied into plain values so that a test can check it after the callback has
// returned. The defaults describe a failure, so a success has to be recorded explicitly.
struct Outcome {
    std::string tag;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string error;
    bool onMainThread = false;
    bool requestMatches = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // The client goes first, because request callbacks hold a pointer to this fixture and must not
    // run once the test is over. The server stops last, since transfers may be using it until the
    // client is gone.
    void TearDown() override {
        HttpClient::destroyInstance();
        Director::destroyInstance();
        server.stop();
    }

    // Must be called on the thread that steps the Director, because the current thread id is
    // captured here as the main thread. The callback appends to outcomes without a lock, which
    // relies on callbacks running only inside a step on that same thread.
    HttpRequest* makeRequest(const std::string& url, const std::string& tag,
                             HttpRequest::Type type = HttpRequest::Type::GET) {
        HttpRequest* request = HttpRequest::create();
        request->setUrl(url);
        request->setTag(tag);
        request->setRequestType(type);
        std::thread::id mainThread = std::this_thread::get_id();
        request->setResponseCallback([this, mainThread, request](HttpClient*, HttpResponse* response) {
            Outcome o;
            o.tag = response->getHttpRequest()->getTag();
            o.succeed = response->isSucceed();
            o.code = response->getResponseCode();
            o.body = response->getResponseDataString();
            o.error = response->getError();
            o.onMainThread = std::this_thread::get_id() == mainThread;
            // The captured pointer is only compared, never dereferenced. It shows that the
            // response refers to the very request that was sent.
            o.requestMatches = response->getHttpRequest() == request;
            outcomes.push_back(o);
        });
        return request;
    }

    // Steps frames until `done` holds or the real-time deadline passes; the
    // worker's completions run at the start of a step.
    bool stepUntil(const std::function<bool()>& done, double seconds = 5.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline, so one that already holds returns true
        // without a step, and the result of the last step still counts even if time ran out during
        // it.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Director::getInstance()->stepWithoutDrawing();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Outcomes are not cleared between calls, so n counts from the start of the test, not from
    // this call. More than n also satisfies it.
    bool waitForOutcomes(std::size_t n, double seconds = 5.0) {
        return stepUntil([&] { return outcomes.size() >= n; }, seconds);
    }

    // Waits, without stepping, until a completion sits in the Director's queue.
    static bool waitForQueuedCompletion(double seconds = 5.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Any queued function ends the wait, not just an HTTP completion, so nothing else should
        // be queued when a test relies on this.
        while (Director::getInstance()->pendingMainThreadFunctions() == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    tuppo::test::LoopbackHttpServer server;
    std::vector<Outcome> outcomes;
};

TEST_F(HttpClientTest, GetCompletesOnMainThreadDuringAStep) {
    server.reply("GET", "/hello", 200, "hi there");
    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(server.url("/hello"), "greeting"));
    EXPECT_EQ(client->getPendingCount(), 1u);

    // Nothing runs behind the game's back: the finished transfer waits in the
    // main-thread queue until the next step.
    ASSERT_TRUE(waitForQueuedCompletion());
    // The transfer is complete at this point, yet no callback has run because no frame has been
    // stepped since the send.
    EXPECT_TRUE(outcomes.empty());

    ASSERT_TRUE(waitForOutcomes(1));
    const Outcome& o = outcomes[0];
    EXPECT_TRUE(o.succeed);
    EXPECT_EQ(o.code, 200);
    EXPECT_EQ(o.body, "hi there");
    EXPECT_EQ(o.tag, "greeting");
    EXPECT_TRUE(o.error.empty());
    EXPECT_TRUE(o.onMainThread);
    EXPECT_TRUE(o.requestMatches);
    EXPECT_EQ(client->getPendingCount(), 0u);
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    server.on("POST", "/echo", [](const LoopbackRequest& in, LoopbackResponse& out) {
        // Echoes method, token, content length and body separated by bars, so a single string
        // comparison covers all four. Header names are looked up in lower case although the client
        // sends X-Token.
        out.body = in.method + "|" + in.header("x-token") + "|" + in.header("content-length") + "|" + in.body;
    });
    HttpRequest* withBody = makeRequest(server.url("/echo"), "body", HttpRequest::Type::POST);
    // The explicit length is needed: six text characters plus two binary bytes make 8. Built from
    // the literal alone, the string would end at the zero byte and hold 6.
    const std::string body("a=1&b=\0\x02", 8);  // binary, with an embedded zero
    withBody->setRequestData(body);
    withBody->addHeader("X-Token: abc");
    // The banner request: POST with an empty body must not hang waiting for one.
    HttpRequest* empty = makeRequest(server.url("/echo"), "empty", HttpRequest::Type::POST);
    HttpClient::getInstance()->send(withBody);
    HttpClient::getInstance()->send(empty);

    ASSERT_TRUE(waitForOutcomes(2));
    // The two requests may finish in either order, so results are told apart by tag and not by
    // position.
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.tag);
        ASSERT_TRUE(o.succeed) << o.error;
        if (o.tag == "body") {
            EXPECT_EQ(o.body, "POST|abc|8|" + body);
        } else {
            EXPECT_EQ(o.body, "POST||0|");
        }
    }
}

// A 404 is a completed exchange, so its status and body are kept although the request counts as
// failed. The other cases get no HTTP response and report code 0, an empty body and an error text.
TEST_F(HttpClientTest, FailuresCarryStatusAndErrorText) {
    server.reply("GET", "/missing-page", 404, "no such page");
    struct Case {
        const char* tag;
        std::string url;
        long code;
        const char* body;
        const char* errorPart;
    } cases[] = {
        {"404", server.url("/missing-page"), 404, "no such page", "404"},
        {"refused",
         "http://127.0.0.1:" + std::to_string(tuppo::test::LoopbackHttpServer::unusedPort()) + "/x", 0, "",
         "onnect"},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", 0, "", "unsupported"},
        {"file", "file:///etc/hostname", 0, "", "unsupported"},
        {"garbage", "not a url", 0, "", "unsupported"},
    };
    // All five are sent before any frame is stepped, so outcomes may arrive in any order and are
    // searched by tag below.
    for (const Case& c : cases) HttpClient::getInstance()->send(makeRequest(c.url, c.tag));
    ASSERT_TRUE(waitForOutcomes(std::size(cases)));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto it =
            std::find_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.tag == c.tag; });
        ASSERT_NE(it, outcomes.end());
        EXPECT_FALSE(it->succeed);
        EXPECT_EQ(it->code, c.code);
        EXPECT_EQ(it->body, c.body);
        EXPECT_NE(it->error.find(c.errorPart), std::string::npos) << it->error;
        EXPECT_TRUE(it->onMainThread);
    }
    // Refused schemes never reach the network.
    EXPECT_EQ(server.requestCount(), 1u);
}

// The three times are chosen to be far apart: the request may take 300 ms, the server answers
// after 4000 ms, and the test waits 3 s at most. An outcome within 3 s can therefore only come
// from the timeout, not from the late reply.
TEST_F(HttpClientTest, TotalTimeoutEndsASlowRequest) {
    server.on("GET", "/slow", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.body = "late";
        out.delayMs = 4000;
    });
    HttpRequest* request = makeRequest(server.url("/slow"), "slow");
    request->setTotalTimeoutMs(300);
    auto started = std::chrono::steady_clock::now();
    HttpClient::getInstance()->send(request);

    ASSERT_TRUE(waitForOutcomes(1, 3.0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(outcomes[0].succeed);
    EXPECT_EQ(outcomes[0].code, 0);
    EXPECT_NE(outcomes[0].error.find("timeout"), std::string::npos) << outcomes[0].error;
}

// The cap is inclusive: a body of 262144 bytes passes and one of 262145 fails. Both sizes are
// served with a known length and in chunks, because a chunked reply does not announce its total,
// so the excess shows only as data arrives.
TEST_F(HttpClientTest, ResponseSizeCapIsEnforcedWhileReceiving) {
    const std::size_t cap = 256 * 1024;
    // Shared with the handlers: a server thread may still be answering a cut-off
    // request when the test body ends.
    auto big = std::make_shared<const std::string>(cap + 1, 'x');
    auto exact = std::make_shared<const std::string>(cap, 'y');
    for (bool chunked : {false, true}) {
        std::string suffix = chunked ? "-chunked" : "-sized";
        server.on("GET", "/big" + suffix, [big, chunked](const LoopbackRequest&, LoopbackResponse& out) {
            out.body = *big;
            out.chunked = chunked;
        });
        server.on("GET", "/exact" + suffix, [exact, chunked](const LoopbackRequest&, LoopbackResponse& out) {
            out.body = *exact;
            out.chunked = chunked;
        });
    }
    HttpClient* client = HttpClient::getInstance();
    client->setMaxResponseSize(cap);
    for (const char* name : {"/big-sized", "/big-chunked", "/exact-sized", "/exact-chunked"}) {
        client->send(makeRequest(server.url(name), name));
    }
    // A per-request cap overrides the client's.
    HttpRequest* small = makeRequest(server.url("/exact-sized"), "per-request");
    // The same body that fits the client's cap of 262144 bytes exceeds this limit of 1000, so only
    // the override can make the request fail.
    small->setMaxResponseSize(1000);
    client->send(small);

    ASSERT_TRUE(waitForOutcomes(5));
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.tag);
        // Tests for a prefix: rfind with position 0 can match only at the start. The request
        // tagged per-request fetches an exact-size URL but has no such prefix, so it is checked
        // with the failures.
        if (o.tag.rfind("/exact", 0) == 0) {
            EXPECT_TRUE(o.succeed) << o.error;
            EXPECT_EQ(o.body.size(), cap);
        } else {
            EXPECT_FALSE(o.succeed);
            EXPECT_TRUE(o.body.empty());
            EXPECT_NE(o.error.find("larger than"), std::string::npos) << o.error;
        }
    }
}

// Delay and name travel in the query string, so one handler serves both requests. The slow one is
// sent first with 800 ms and the fast one second with 0 ms; were transfers run one at a time,
// android1 would finish first.
TEST_F(HttpClientTest, RequestsInFlightTogetherCompleteInTheirOwnOrder) {
    server.on("GET", "/answer", [](const LoopbackRequest& in, LoopbackResponse& out) {
        out.body = "for " + in.param("who");
        out.delayMs = std::stoi(in.param("ms"));
    });
    HttpClient::getInstance()->send(makeRequest(server.url("/answer?who=android1&ms=800"), "android1"));
    HttpClient::getInstance()->send(makeRequest(server.url("/answer?who=android2&ms=0"), "android2"));

    ASSERT_TRUE(waitForOutcomes(2));
    ASSERT_EQ(outcomes.size(), 2u);
    // The fast one was not queued behind the slow one.
    EXPECT_EQ(outcomes[0].tag, "android2");
    EXPECT_EQ(outcomes[1].tag, "android1");
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.succeed) << o.error;
        EXPECT_EQ(o.body, "for " + o.tag);
    }
}

// Stands outside the fixture because it needs a TLS server, so it destroys the singletons and
// stops the server itself. The same URL is fetched twice, and only the CA file set in between
// differs. The process id in the directory name keeps parallel runs apart.
TEST(HttpsClientTest, PeerIsVerifiedAgainstTheTrustStore) {
    std::string dir = ::testing::TempDir() + "netui-tls-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    ASSERT_TRUE(tuppo::test::LoopbackHttpServer::writeSelfSignedCertificate(cert, key));
    tuppo::test::LoopbackHttpServer server;
    ASSERT_TRUE(server.startTls(cert, key));
    server.reply("GET", "/secret", 200, "over tls");
    ASSERT_EQ(server.url("/").rfind("https://127.0.0.1:", 0), 0u);

    std::vector<std::pair<bool, std::string>> results;
    auto fetch = [&] {
        HttpRequest* request = HttpRequest::create();
        request->setUrl(server.url("/secret"));
        request->setResponseCallback([&results](HttpClient*, HttpResponse* response) {
            // The second value holds the body on success and the error text on failure, so its
            // meaning depends on the first.
            results.emplace_back(response->isSucceed(), response->isSucceed()
                                                            ? response->getResponseDataString()
                                                            : response->getError());
        });
        HttpClient::getInstance()->send(request);
        // Reading the count after the send is sound because callbacks run only inside a step, and
        // none has happened yet. If the deadline passes, nothing is added and the size check after
        // the call fails.
        std::size_t before = results.size();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (results.size() == before && std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->stepWithoutDrawing();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    // The system store does not know this certificate: refused.
    fetch();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].first);
    EXPECT_NE(results[0].second.find("certificate"), std::string::npos) << results[0].second;
    // The handshake fails before any HTTP request is sent, so the server has counted none.
    EXPECT_EQ(server.requestCount(), 0u);

    // Trusting it explicitly lets the same request through, still verified.
    HttpClient::getInstance()->setCaFile(cert);
    fetch();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].first) << results[1].second;
    EXPECT_EQ(results[1].second, "over tls");

    HttpClient::destroyInstance();
    Director::destroyInstance();
    server.stop();
    std::filesystem::remove_all(dir);
}

// Destroying the client must drop work in two states: the slow transfer still running, and the
// fast one finished but with its callback still queued. With a delay of 3000 ms against none, the
// first completion to be queued is the fast one.
TEST_F(HttpClientTest, ShutdownDropsTransfersInFlightAndQueuedCompletions) {
    server.on("GET", "/slow", [](const LoopbackRequest&, LoopbackResponse& out) { out.delayMs = 3000; });
    server.reply("GET", "/fast", 200, "done");
    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(server.url("/slow"), "slow"));
    client->send(makeRequest(server.url("/fast"), "fast"));
    // Let the fast completion reach the main-thread queue without running it.
    ASSERT_TRUE(waitForQueuedCompletion());

    auto started = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    // Shutdown does not wait for the slow server.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // These steps would run the queued callback if it had survived the client, so an empty list
    // shows that it was dropped.
    for (int i = 0; i < 10; ++i) Director::getInstance()->stepWithoutDrawing();
    EXPECT_TRUE(outcomes.empty());

    // A fresh client works after the old one is gone.
    HttpClient::getInstance()->send(makeRequest(server.url("/fast"), "again"));
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(outcomes[0].tag, "again");
    EXPECT_TRUE(outcomes[0].succeed);
}

// Only the Director is destroyed here, not the client, so the zero pending count at the end shows
// that its teardown ended the client's request too.
TEST_F(HttpClientTest, DirectorTeardownEndsTheClient) {
    server.on("GET", "/slow", [](const LoopbackRequest&, LoopbackResponse& out) { out.delayMs = 3000; });
    HttpClient::getInstance()->send(makeRequest(server.url("/slow"), "slow"));
    Director::getInstance()->stepWithoutDrawing();
    Director::destroyInstance();
    // The new Director never hears of the old request.
    for (int i = 0; i < 10; ++i) Director::getInstance()->stepWithoutDrawing();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

}  // namespace
