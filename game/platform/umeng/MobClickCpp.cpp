/*
 * Turns SDK calls into AnalyticsEvents stamped with the pump's clock and passes them to the
 * current sink. The calls share one State: report() fills in the event, and sink() picks the
 * installed sink or else the journal. Recording does not depend on the started flag, which only
 * isStarted() reads.
 */
#include "game/platform/umeng/MobClickCpp.h"

#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "game/platform/umeng/JournalSink.h"

namespace umeng {

namespace {

struct State {
    AnalyticsSink* sink = nullptr;
    bool started = false;
    bool logEnabled = false;
    double clock = 0.0;
};

State& state() {
    static State s;
    return s;
}

AnalyticsSink* sink() {
    State& s = state();
    if (s.sink) return s.sink;
    // Built the first time it is needed; its destructor writes out what is still buffered when the
    // program exits normally.
    static JournalSink journal;
    return &journal;
}

void report(const char* op, const char* name, const char* label = nullptr, int amount = 0,
            double price = 0.0) {
    AnalyticsEvent event;
    event.op = op;
    // A std::string must not be built from a null pointer, so a missing name or label becomes "".
    event.name = name ? name : "";
    event.label = label ? label : "";
    event.amount = amount;
    event.price = price;
    event.time = state().clock;
    if (state().logEnabled) eng::log("analytics: %s %s", event.op.c_str(), event.name.c_str());
    sink()->record(event);
}

}  // namespace

bool MobClickCpp::isValidAppKey(const char* appKey) {
    if (!appKey || std::strlen(appKey) != 24) return false;
    for (const char* p = appKey; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    return true;
}

void MobClickCpp::startWithAppkey(const char* appKey, const char* channelId) {
    // A malformed key is only logged; the start goes ahead.
    if (!isValidAppKey(appKey)) eng::log("analytics: the application key is not 24 lowercase hex characters");
    state().started = true;
    // Reset before the report, so "start" carries time 0 even on a restart.
    state().clock = 0.0;
    // The key stays in memory only: the journal names the channel, never the key.
    report("start", nullptr, channelId);
}

void MobClickCpp::setLogEnabled(bool enabled) {
    state().logEnabled = enabled;
}

void MobClickCpp::mainloop(float dt) {
    // Zero or negative frame times are skipped, so between starts the clock never runs backwards.
    if (dt > 0) state().clock += dt;
}

void MobClickCpp::end() {
    // Recorded before the flush, so that the last line is part of what gets synced.
    report("end", nullptr);
    sink()->flush(true);
    state().started = false;
}

void MobClickCpp::applicationDidEnterBackground() {
    report("background", nullptr);
    sink()->flush(true);
}

void MobClickCpp::applicationWillEnterForeground() {
    report("foreground", nullptr);
}

void MobClickCpp::setUserLevel(const char* level) {
    report("setUserLevel", level);
}
void MobClickCpp::startLevel(const char* level) {
    report("startLevel", level);
}
void MobClickCpp::finishLevel(const char* level) {
    report("finishLevel", level);
}
void MobClickCpp::failLevel(const char* level) {
    report("failLevel", level);
}
void MobClickCpp::beginLogPageView(const char* pageName) {
    report("beginLogPageView", pageName);
}
void MobClickCpp::endLogPageView(const char* pageName) {
    report("endLogPageView", pageName);
}
void MobClickCpp::event(const char* eventId, const char* label) {
    report("event", eventId, label);
}
void MobClickCpp::use(const char* item, int amount, double price) {
    report("use", item, nullptr, amount, price);
}

void MobClickCpp::recordHostMessage(const char* name, int type) {
    report("host", name, nullptr, type);
}

void MobClickCpp::setSink(AnalyticsSink* newSink) {
    // The outgoing sink is flushed while still current, so it must still exist at this point.
    // Setting the same sink again flushes nothing.
    if (state().sink != newSink) sink()->flush(false);
    state().sink = newSink;
}

bool MobClickCpp::isStarted() {
    return state().started;
}

}  // namespace umeng
