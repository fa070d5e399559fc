#pragma once

#include "game/platform/umeng/AnalyticsSink.h"

namespace umeng {

// The analytics SDK's native interface, as the game calls it. Reports go to
// a bounded local journal (or the sink a test installs); no device
// identifiers are collected and the application key is never written out.
// Main thread only.
class MobClickCpp {
public:
    static void startWithAppkey(const char* appKey, const char* channelId = nullptr);
    static void setLogEnabled(bool enabled);
    // The per-frame pump: advances the SDK's clock.
    static void mainloop(float dt);
    static void end();
    static void applicationDidEnterBackground();
    static void applicationWillEnterForeground();

    static void setUserLevel(const char* level);
    static void startLevel(const char* level);
    static void finishLevel(const char* level);
    static void failLevel(const char* level);
    static void beginLogPageView(const char* pageName);
    static void endLogPageView(const char* pageName);
    static void event(const char* eventId, const char* label = nullptr);
    static void use(const char* item, int amount, double price);

    // Not part of the SDK: where reports go (not owned; null = the journal in
    // the writable directory). Tests install a RecordingSink.
    static void setSink(AnalyticsSink* sink);
    // An analytics message the game sent through the host (sendMSG_UmengAnalytics),
    // journalled by a host that has no analytics of its own (the desktop).
    static void recordHostMessage(const char* name, int type);
    static bool isStarted();
    // A well-formed application key: 24 lowercase hexadecimal characters.
    static bool isValidAppKey(const char* appKey);
};

}  // namespace umeng
