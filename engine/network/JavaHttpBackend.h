#pragma once

#include <jni.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/network/HttpBackend.h"

namespace eng {

// HTTP through the Java class com.varnelo.nativetools.HttpTransfers
// (HttpURLConnection on the Java side's own threads), so the Android build
// needs no libcurl or TLS library of ours. A transfer is started by a static
// Java call and ends with the Java class calling its native method
// nativeFinished, exported here; the token in between ties the two.
class JavaHttpBackend : public HttpBackend {
public:
    static constexpr const char* kJavaClass = "com/varnelo/nativetools/HttpTransfers";

    // Looks the Java class up (JniHelper's VM and class loader must be set).
    JavaHttpBackend();
    ~JavaHttpBackend() override;

    bool ready() const override { return _ready; }
    void start(HttpTransfer transfer, Done done) override;

    // The Java side's completion (from HttpTransfers.nativeFinished).
    static void finished(JNIEnv* env, jlong token, jint status, jbyteArray body, jobjectArray headers,
                         jstring error);

private:
    bool _ready = false;
    // Completions of this backend running right now; the destructor waits for them.
    int _running = 0;
    std::condition_variable _idle;
};

}  // namespace eng
