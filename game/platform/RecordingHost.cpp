/*
 * Funnels the Host calls into record, which stores them in order with name, signature and
 * arguments. A null name is stored as an empty string.
 */
#include "game/platform/RecordingHost.h"

bool RecordingHost::record(Call call) {
    // A missing method leaves no trace: nothing is stored and onCall does not run.
    if (_missing.count(call.name)) return false;
    _calls.push_back(call);
    // The call is already stored when onCall runs. It gets the local copy, which stays valid if
    // the handler sends more messages and the vector grows.
    if (onCall) onCall(call);
    return true;
}

bool RecordingHost::callVoid(const char* name) {
    return record({name ? name : "", "()V", "", 0});
}

bool RecordingHost::callString(const char* name, const std::string& text) {
    return record({name ? name : "", "(Ljava/lang/String;)V", text, 0});
}

bool RecordingHost::callStringInt(const char* name, const std::string& text, int value) {
    return record({name ? name : "", "(Ljava/lang/String;I)V", text, value});
}

bool RecordingHost::callBool(const char* name, bool& result) {
    std::string key = name ? name : "";
    if (!record({key, "()Z", "", 0})) return false;
    // Looked up after record, so onCall can still set the answer to this very query.
    auto it = _answers.find(key);
    result = it != _answers.end() && it->second;
    return true;
}

std::vector<RecordingHost::Call> RecordingHost::callsOf(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& call : _calls)
        if (call.name == name) out.push_back(call);
    return out;
}
