/*
 * Hands HTTP transfers to static Java methods and turns their completions into HttpOutcome values.
 * start() files the callback under a fresh token and passes the token to Java; finished() takes
 * the entry out by that token and runs the callback on whichever thread Java calls from. The table
 * is shared by the backends and guarded by s_mutex, and whoever removes an entry owns its
 * completion, so a callback cannot run twice. Destroying a backend drops its entries uncalled,
 * waits for completions under way, then cancels in Java.
 */
#include "engine/network/JavaHttpBackend.h"

#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/jni/JniHelper.h"

namespace eng {

namespace {

// owner is a plain pointer: the backend's destructor removes its entries and waits for running
// completions, so none is left pointing at a dead backend.
struct Pending {
    JavaHttpBackend* owner = nullptr;
    HttpBackend::Done done;
};

// Transfers in flight of every backend, by token. Java threads finish them.
std::mutex s_mutex;
std::map<jlong, Pending> s_pending;
// Grows under s_mutex and is not reused, so a late completion cannot hit a newer transfer's entry.
jlong s_nextToken = 1;

// Java takes int here: 30000 stays 30000, 3000000000 becomes 2147483647, and negatives become 0.
jint clampToInt(long long value) {
    if (value <= 0) return 0;
    return value > INT_MAX ? INT_MAX : static_cast<jint>(value);
}

// On success info.classID is a local reference that the caller must delete.
bool callStatic(const char* method, const char* signature, JniMethodInfo& info) {
    return JniHelper::getStaticMethodInfo(info, JavaHttpBackend::kJavaClass, method, signature);
}

void cancelInJava(jlong token) {
    JniMethodInfo info;
    if (!callStatic("cancel", "(J)V", info)) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, token);
    JniHelper::clearException(info.env);
    info.env->DeleteLocalRef(info.classID);
}

}  // namespace

JavaHttpBackend::JavaHttpBackend() {
    JniMethodInfo info;
    // The signature is token, URL, POST flag, body, header lines, then connect timeout, total
    // timeout and size cap, returning void; start() repeats the same string.
    _ready = callStatic("start", "(JLjava/lang/String;Z[B[Ljava/lang/String;III)V", info);
    if (_ready) {
        info.env->DeleteLocalRef(info.classID);
    } else {
        log("http: the Java transfer class %s is missing", kJavaClass);
    }
}

// Must not run inside a callback given by finished(): that completion counts in _running, so the
// wait would never end.
JavaHttpBackend::~JavaHttpBackend() {
    std::vector<jlong> tokens;
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        for (auto it = s_pending.begin(); it != s_pending.end();) {
            if (it->second.owner == this) {
                tokens.push_back(it->first);
                it = s_pending.erase(it);
            } else {
                ++it;
            }
        }
        // A completion already taken out of the table may still be delivering.
        _idle.wait(lock, [this] { return _running == 0; });
    }
    // Called without s_mutex, so Java may call finished() from inside cancel without a deadlock.
    for (jlong token : tokens) cancelInJava(token);
}

void JavaHttpBackend::start(HttpTransfer transfer, Done done) {
    auto fail = [&done](const std::string& why) {
        HttpOutcome outcome;
        outcome.error = why;
        done(std::move(outcome));
    };
    JniMethodInfo info;
    if (!_ready || !callStatic("start", "(JLjava/lang/String;Z[B[Ljava/lang/String;III)V", info)) {
        fail("no Java transfer class");
        return;
    }
    JNIEnv* env = info.env;
    jlong token;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        token = s_nextToken++;
        // Filed before the Java call, because a Java thread may finish the transfer before that
        // call returns. done is moved away here, so fail must not be used below.
        s_pending[token] = Pending{this, std::move(done)};
    }
    jstring url = JniHelper::newStringUTF8(env, transfer.url);
    // An empty body still gets a zero-length array, since a null one counts as a failed allocation
    // below.
    jbyteArray body = env->NewByteArray(static_cast<jsize>(transfer.body.size()));
    if (body && !transfer.body.empty()) {
        env->SetByteArrayRegion(body, 0, static_cast<jsize>(transfer.body.size()),
                                reinterpret_cast<const jbyte*>(transfer.body.data()));
    }
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray headers =
        stringClass ? env->NewObjectArray(static_cast<jsize>(transfer.headers.size()), stringClass, nullptr)
                    : nullptr;
    for (std::size_t i = 0; headers && i < transfer.headers.size(); ++i) {
        jstring line = JniHelper::newStringUTF8(env, transfer.headers[i]);
        env->SetObjectArrayElement(headers, static_cast<jsize>(i), line);
        if (line) env->DeleteLocalRef(line);
    }
    bool started = false;
    if (url && body && headers) {
        env->CallStaticVoidMethod(info.classID, info.methodID, token, url,
                                  transfer.post ? JNI_TRUE : JNI_FALSE, body, headers,
                                  clampToInt(transfer.connectTimeoutMs), clampToInt(transfer.totalTimeoutMs),
                                  clampToInt(static_cast<long long>(transfer.maxResponseSize)));
        started = !JniHelper::clearException(env);
    } else {
        JniHelper::clearException(env);
    }
    if (url) env->DeleteLocalRef(url);
    if (body) env->DeleteLocalRef(body);
    if (headers) env->DeleteLocalRef(headers);
    if (stringClass) env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(info.classID);
    if (started) return;

    // Not started: the completion is ours to give, unless Java gave it already.
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_pending.find(token);
        if (it == s_pending.end()) return;
        pending = std::move(it->second);
        s_pending.erase(it);
    }
    HttpOutcome outcome;
    outcome.error = "could not start the transfer";
    pending.done(std::move(outcome));
}

void JavaHttpBackend::finished(JNIEnv* env, jlong token, jint status, jbyteArray body, jobjectArray headers,
                               jstring error) {
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_pending.find(token);
        // Cancelled, or the backend is gone: nobody waits for it.
        if (it == s_pending.end()) return;
        pending = std::move(it->second);
        s_pending.erase(it);
        // Counted under the same lock as the removal; otherwise the destructor could see neither
        // entry nor count and free the owner mid-delivery.
        ++pending.owner->_running;
    }
    HttpOutcome outcome;
    outcome.code = status;
    if (body) {
        const jsize n = env->GetArrayLength(body);
        outcome.body.resize(static_cast<std::size_t>(n));
        if (n > 0) env->GetByteArrayRegion(body, 0, n, reinterpret_cast<jbyte*>(outcome.body.data()));
    }
    for (jsize i = 0; headers && i < env->GetArrayLength(headers); ++i) {
        auto line = static_cast<jstring>(env->GetObjectArrayElement(headers, i));
        if (!line) continue;
        outcome.headers.push_back(JniHelper::toUTF8(env, line));
        env->DeleteLocalRef(line);
    }
    if (error) {
        // The exchange did not complete (timeout, cap, refused redirect): no body.
        outcome.error = JniHelper::toUTF8(env, error);
        if (outcome.error.empty()) outcome.error = "transfer failed";
        outcome.body.clear();
    } else {
        // 204 succeeds; 404 fails with "HTTP status 404" but keeps its body.
        outcome.succeed = status >= 200 && status < 300;
        if (!outcome.succeed) outcome.error = "HTTP status " + std::to_string(status);
    }
    pending.done(std::move(outcome));

    JavaHttpBackend* owner = pending.owner;
    std::lock_guard<std::mutex> lock(s_mutex);
    // Notifying under the lock keeps the owner alive: the destructor cannot leave its wait, and
    // destroy _idle, until the lock is released.
    if (--owner->_running == 0) owner->_idle.notify_all();
}

}  // namespace eng

extern "C" JNIEXPORT void JNICALL Java_com_varnelo_nativetools_HttpTransfers_nativeFinished(
    JNIEnv* env, jclass, jlong token, jint status, jbyteArray body, jobjectArray headers, jstring error) {
    eng::JavaHttpBackend::finished(env, token, status, body, headers, error);
}
