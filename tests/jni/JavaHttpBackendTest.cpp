// The Android transfer engine on a real JVM: HttpClient with the Java backend,
// com.varnelo.nativetools.HttpTransfers from android/ (HttpURLConnection) and
// its native completion, against the loopback server.
#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/jni/JniHelper.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/JavaHttpBackend.h"
#include "support/LoopbackHttpServer.h"

using eng::Director;
using eng::HttpClient;
using eng::HttpRequest;
using eng::HttpResponse;
using tuppo::test::LoopbackHttpServer;
using tuppo::test::LoopbackRequest;
using tuppo::test::LoopbackResponse;

namespace {

// A copy of what one callback saw, so the tests can examine it after the callback has returned. A
// code of 0 stands for a transfer that ended without a usable HTTP answer.
struct Outcome {
    std::string tag;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string error;
    std::string hopHeader;
    bool onMainThread = false;
};

class JavaHttpBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Java VM has to be registered before these tests run. This comes first because the
        // backend does all its work through it.
        ASSERT_NE(eng::JniHelper::getJavaVM(), nullptr);
        Director::getInstance()->setOpenGLView(eng::NullGLView::create());
        // Set before a test first asks for the client, so that the client is built on the Java
        // backend.
        HttpClient::setBackendFactory([] { return std::make_unique<eng::JavaHttpBackend>(); });
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(other.start());
    }

    void TearDown() override {
        // The client goes first: its requests hold callbacks that point into this fixture, and its
        // completions run through the Director. Only then can the Director and the servers be
        // taken down.
        HttpClient::destroyInstance();
        HttpClient::setBackendFactory(nullptr);
        Director::destroyInstance();
        server.stop();
        other.stop();
    }

    HttpRequest* makeRequest(const std::string& url, const std::string& tag,
                             HttpRequest::Type type = HttpRequest::Type::GET) {
        HttpRequest* request = HttpRequest::create();
        request->setUrl(url);
        request->setTag(tag);
        request->setRequestType(type);
        // Taken here and captured by value, so makeRequest has to be called on the main thread.
        // The callback compares its own thread with it.
        const std::thread::id mainThread = std::this_thread::get_id();
        request->setResponseCallback([this, mainThread](HttpClient*, HttpResponse* response) {
            Outcome o;
            o.tag = response->getHttpRequest()->getTag();
            o.succeed = response->isSucceed();
            o.code = response->getResponseCode();
            o.body = response->getResponseDataString();
            o.error = response->getError();
            o.hopHeader = response->getResponseHeader("X-Hop");
            o.onMainThread = std::this_thread::get_id() == mainThread;
            // Outcomes are stored in the order of completion, which need not be the order of
            // sending. That is why they are looked up by tag.
            outcomes.push_back(o);
        });
        return request;
    }

    // Steps frames until n callbacks ran or the real-time limit passes (the
    // transfers run on Java threads; their completions run at a step).
    bool waitForOutcomes(std::size_t n, double seconds = 10.0) {
        // Uses the steady clock and not the Director's time, because sockets and Java threads run
        // in real time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (outcomes.size() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The step is what runs finished completions, so waiting without it would never fill
            // the list. The short sleep after it gives the Java threads room to work.
            Director::getInstance()->stepWithoutDrawing();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    const Outcome& outcome(const std::string& tag) {
        auto it =
            std::find_if(outcomes.begin(), outcomes.end(), [&](const Outcome& o) { return o.tag == tag; });
        // Lets the function return a valid reference when the tag is absent: the expectation
        // fails, the test goes on with an empty outcome, and end() is never dereferenced. A
        // returned reference holds only until another outcome is added.
        static const Outcome none;
        EXPECT_NE(it, outcomes.end()) << tag;
        return it == outcomes.end() ? none : *it;
    }

    // A chain of `hops` redirects on `server` ending in "/end".
    void redirectChain(const std::string& name, int hops) {
        for (int i = 0; i < hops; ++i) {
            // With name "a" and 2 hops, /a0 leads to /a1 and /a1 to /end. The handler captures
            // next by value because it is called long after this iteration is over.
            const std::string next = i + 1 < hops ? "/" + name + std::to_string(i + 1) : "/end";
            server.on("GET", "/" + name + std::to_string(i),
                      [next](const LoopbackRequest&, LoopbackResponse& out) {
                          out.status = 302;
                          out.headers.push_back({"Location", next});
                      });
        }
    }

    LoopbackHttpServer server;
    LoopbackHttpServer other;  // another port: another origin
    std::vector<Outcome> outcomes;
};

TEST_F(JavaHttpBackendTest, AnswersFailuresAndRefusalsComeBackOnTheMainThread) {
    server.reply("GET", "/hello", 200, "hi there");
    server.reply("GET", "/missing", 404, "no such page");
    server.on("POST", "/echo", [](const LoopbackRequest& in, LoopbackResponse& out) {
        out.body = in.method + "|" + in.header("x-token") + "|" + in.body;
    });
    struct Case {
        const char* tag;
        std::string url;
        bool succeed;
        long code;
        const char* body;
        // Searched for as a part of the error text. An empty part is found in every string, so the
        // row that succeeds checks nothing here, and "onnect" fits both a capital and a small c.
        const char* errorPart;
    } cases[] = {
        {"ok", server.url("/hello"), true, 200, "hi there", ""},
        {"404", server.url("/missing"), false, 404, "no such page", "404"},
        {"refused", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::unusedPort()) + "/x", false, 0,
         "", "onnect"},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", false, 0, "", "unsupported"},
        {"garbage", "not a url", false, 0, "", "unsupported"},
    };
    // Everything is sent before anything is waited for, so the transfers may overlap and finish in
    // any order.
    for (const Case& c : cases) HttpClient::getInstance()->send(makeRequest(c.url, c.tag));
    HttpRequest* post = makeRequest(server.url("/echo"), "post", HttpRequest::Type::POST);
    // Six characters of text and three single bytes make 9. The length is given because a plain C
    // string would end at the zero byte and leave only 6.
    const std::string body("a=1&b=\0\x02\xff", 9);  // binary, with a zero byte
    post->setRequestData(body);
    post->addHeader("X-Token: abc");
    HttpClient::getInstance()->send(post);

    ASSERT_TRUE(waitForOutcomes(std::size(cases) + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const Outcome& o = outcome(c.tag);
        EXPECT_EQ(o.succeed, c.succeed) << o.error;
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.body, c.body);
        // The 404 row shows that a failed status still delivers its code and body, while refused
        // and unsupported addresses leave both empty.
        EXPECT_NE(o.error.find(c.errorPart), std::string::npos) << o.error;
        EXPECT_TRUE(o.onMainThread);
    }
    EXPECT_TRUE(outcome("post").succeed) << outcome("post").error;
    // The server sends back what it received, so equality proves that all nine bytes, zero byte
    // included, survived both directions.
    EXPECT_EQ(outcome("post").body, "POST|abc|" + body);
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

TEST_F(JavaHttpBackendTest, BodyCapHoldsForSizedAndChunkedAnswers) {
    const std::size_t cap = 256 * 1024;
    // One byte either side of the rule: 262,144 bytes must pass and 262,145 must fail.
    const std::string big(cap + 1, 'x');
    const std::string exact(cap, 'y');
    // A sized answer announces its length up front, but a chunked one does not, so there the cap
    // can only be enforced by counting while reading.
    for (bool chunked : {false, true}) {
        const std::string suffix = chunked ? "-chunked" : "-sized";
        server.on("GET", "/big" + suffix, [&big, chunked](const LoopbackRequest&, LoopbackResponse& out) {
            out.body = big;
            out.chunked = chunked;
        });
        server.on("GET", "/exact" + suffix, [&exact, chunked](const LoopbackRequest&, LoopbackResponse& out) {
            out.body = exact;
            out.chunked = chunked;
        });
    }
    // The cap also holds for the answer at the end of a redirect.
    server.on("GET", "/to-big", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.status = 301;
        out.headers.push_back({"Location", "/big-chunked"});
    });
    HttpClient* client = HttpClient::getInstance();
    // Set before the sends so that it applies to all five transfers.
    client->setMaxResponseSize(cap);
    for (const char* name : {"/big-sized", "/big-chunked", "/exact-sized", "/exact-chunked", "/to-big"})
        client->send(makeRequest(server.url(name), name));

    ASSERT_TRUE(waitForOutcomes(5));
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.tag);
        // rfind with position 0 looks at the start of the string only, which makes this a "begins
        // with" test.
        if (o.tag.rfind("/exact", 0) == 0) {
            EXPECT_TRUE(o.succeed) << o.error;
            EXPECT_EQ(o.body.size(), cap);
        } else {
            EXPECT_FALSE(o.succeed);
            // An answer over the cap is dropped whole; the part read so far is not handed over.
            EXPECT_TRUE(o.body.empty());
            EXPECT_NE(o.error.find("larger than"), std::string::npos) << o.error;
        }
    }
}

TEST_F(JavaHttpBackendTest, TotalTimeoutHoldsAcrossRedirects) {
    // Each hop is quick on its own; together they pass the total time.
    for (int i = 0; i < 4; ++i) {
        // Four hops of 250 ms need about 1000 ms. With 600 ms allowed, two hops fit at 500 and the
        // third would end at 750, so a limit that restarted at each hop would never strike.
        const std::string next = i < 3 ? "/slow" + std::to_string(i + 1) : "/end";
        server.on("GET", "/slow" + std::to_string(i), [next](const LoopbackRequest&, LoopbackResponse& out) {
            out.status = 307;
            out.headers.push_back({"Location", next});
            out.delayMs = 250;
        });
    }
    server.reply("GET", "/end", 200, "made it");
    server.on("GET", "/stall", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.body = "late";
        out.delayMs = 4000;
    });
    HttpRequest* chain = makeRequest(server.url("/slow0"), "chain");
    chain->setTotalTimeoutMs(600);
    HttpRequest* stall = makeRequest(server.url("/stall"), "stall");
    stall->setTotalTimeoutMs(300);
    const auto started = std::chrono::steady_clock::now();
    HttpClient::getInstance()->send(chain);
    HttpClient::getInstance()->send(stall);

    ASSERT_TRUE(waitForOutcomes(2, 5.0));
    // The stalled answer takes 4 seconds, so finishing in under 3 shows that the timeout ended the
    // transfer and not the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    for (const char* tag : {"chain", "stall"}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(outcome(tag).succeed);
        EXPECT_EQ(outcome(tag).code, 0);
        EXPECT_NE(outcome(tag).error.find("timeout"), std::string::npos) << outcome(tag).error;
    }
    // The chain was cut before its end.
    EXPECT_LT(server.requestCount(), 6u);
}

TEST_F(JavaHttpBackendTest, RedirectsStayOnTheSameOriginAndStopAfterFive) {
    // Only this final answer carries X-Hop; the redirects leading here do not send it.
    server.on("GET", "/end", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.body = "arrived";
        out.headers.push_back({"X-Hop", "final"});
    });
    // The two chains sit on either side of the limit: five redirects arrive, and a sixth is too
    // many.
    redirectChain("five", 5);
    redirectChain("six", 6);
    server.on("GET", "/elsewhere", [this](const LoopbackRequest&, LoopbackResponse& out) {
        out.status = 302;
        out.headers.push_back({"Location", other.url("/end")});
    });
    // A full address in Location is fine as long as it names the same origin, so it is not the
    // absolute form that gets /elsewhere refused.
    server.on("GET", "/absolute", [this](const LoopbackRequest&, LoopbackResponse& out) {
        out.status = 308;
        out.headers.push_back({"Location", server.url("/end")});
    });
    // A 303 turns the POST into a GET for the next request. /end is registered for GET only, so
    // arriving there shows the change of method.
    server.on("POST", "/form", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.status = 303;
        out.headers.push_back({"Location", "/end"});
    });
    other.reply("GET", "/end", 200, "must not be reached");

    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(server.url("/five0"), "five"));
    client->send(makeRequest(server.url("/six0"), "six"));
    client->send(makeRequest(server.url("/elsewhere"), "elsewhere"));
    client->send(makeRequest(server.url("/absolute"), "absolute"));
    HttpRequest* form = makeRequest(server.url("/form"), "form", HttpRequest::Type::POST);
    form->setRequestData("q=1");
    client->send(form);

    ASSERT_TRUE(waitForOutcomes(5));
    for (const char* tag : {"five", "absolute", "form"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(outcome(tag).succeed) << outcome(tag).error;
        EXPECT_EQ(outcome(tag).body, "arrived");
        // Headers are those of the last answer.
        EXPECT_EQ(outcome(tag).hopHeader, "final");
    }
    EXPECT_FALSE(outcome("six").succeed);
    EXPECT_NE(outcome("six").error.find("too many redirects"), std::string::npos) << outcome("six").error;
    EXPECT_FALSE(outcome("elsewhere").succeed);
    EXPECT_NE(outcome("elsewhere").error.find("redirect refused"), std::string::npos)
        << outcome("elsewhere").error;
    EXPECT_TRUE(outcome("elsewhere").body.empty());
    // Refusing means not asking at all: fetching from the other origin and then discarding the
    // answer would count here.
    EXPECT_EQ(other.requestCount(), 0u);
    // The sixth hop was never asked for.
    const auto requests = server.requests();
    // /six5 is where the fifth redirect leads, and its own answer is the sixth. It is asked for
    // once, and the redirect it returns is not followed.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const LoopbackRequest& r) { return r.path == "/six5"; }),
              1);
    // One arrival each for five, absolute and form. A fourth would mean that the chain of six had
    // slipped through.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const LoopbackRequest& r) { return r.path == "/end"; }),
              3);
}

// The origin rule itself, including the cases the loopback server cannot serve (https).
TEST_F(JavaHttpBackendTest, RedirectRuleComparesSchemeHostAndPort) {
    JNIEnv* env = eng::JniHelper::getEnv();
    jclass cls = eng::JniHelper::findClass(eng::JavaHttpBackend::kJavaClass);
    ASSERT_NE(cls, nullptr);
    // The signature asks for a static method that takes two java.net.URL objects and returns a
    // boolean. A renamed or changed Java method gives null here, and the test stops before calling
    // it.
    jmethodID mayFollow = env->GetStaticMethodID(cls, "mayFollow", "(Ljava/net/URL;Ljava/net/URL;)Z");
    ASSERT_NE(mayFollow, nullptr);
    jclass urlClass = env->FindClass("java/net/URL");
    jmethodID makeUrl = env->GetMethodID(urlClass, "<init>", "(Ljava/lang/String;)V");
    // Returns a local reference that the caller has to delete. The string is needed only while the
    // URL is built and is released at once.
    auto url = [&](const char* text) {
        jstring s = env->NewStringUTF(text);
        jobject u = env->NewObject(urlClass, makeUrl, s);
        env->DeleteLocalRef(s);
        return u;
    };
    struct Case {
        const char* from;
        const char* to;
        // The rows hold the rule's fine points: 443 and 80 equal leaving the port out, the host
        // ignores case, and a host that merely begins with the allowed name is another host.
        bool allowed;
    } cases[] = {
        {"https://a.example/x", "https://a.example/y", true},
        {"https://a.example/x", "https://A.EXAMPLE:443/y", true},
        {"http://a.example/x", "http://a.example:80/y", true},
        {"https://a.example/x", "http://a.example/y", false},  // never a downgrade
        {"http://a.example/x", "https://a.example/y", false},  // another scheme
        {"https://a.example/x", "https://b.example/y", false},
        {"https://a.example/x", "https://a.example.evil/y", false},
        {"https://a.example/x", "https://a.example:8443/y", false},
    };
    for (const Case& c : cases) {
        jobject from = url(c.from), to = url(c.to);
        // The URL constructor throws on text it cannot parse, and JNI forbids most calls while an
        // exception is pending, so this is checked before mayFollow is called.
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(env->CallStaticBooleanMethod(cls, mayFollow, from, to) == JNI_TRUE, c.allowed)
            << c.from << " -> " << c.to;
        // Control does not return to Java between rows, so the references would pile up if they
        // were not deleted here.
        env->DeleteLocalRef(from);
        env->DeleteLocalRef(to);
    }
    env->DeleteLocalRef(urlClass);
    env->DeleteLocalRef(cls);
}

TEST_F(JavaHttpBackendTest, DestroyingTheClientDropsTransfersInFlight) {
    server.on("GET", "/slow", [](const LoopbackRequest&, LoopbackResponse& out) {
        out.body = "late";
        out.delayMs = 300;
    });
    HttpClient::getInstance()->send(makeRequest(server.url("/slow"), "slow"));
    // The answer is held back for 300 ms, so the client is destroyed while the transfer is still
    // under way.
    HttpClient::destroyInstance();
    // Long enough for the answer to have come; nothing may run or arrive.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        Director::getInstance()->stepWithoutDrawing();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(outcomes.empty());
    // An empty outcome list alone could mean that a completion is still waiting. Nothing pending
    // on the main thread rules that out as well.
    EXPECT_EQ(Director::getInstance()->pendingMainThreadFunctions(), 0u);
}

}  // namespace
