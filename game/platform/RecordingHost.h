#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/platform/Host.h"

// A host for tests: records every message with its JNI signature and
// arguments, answers "()Z" queries from a table, and can be told that some
// methods do not exist. `onCall` lets a test play the host's part (for
// example answer "sendMSG_PlayVedio" with the movie's end).
class RecordingHost : public Host {
public:
    struct Call {
        std::string name;
        std::string signature;
        std::string text;
        int value = 0;
    };

    bool callVoid(const char* name) override;
    bool callString(const char* name, const std::string& text) override;
    bool callStringInt(const char* name, const std::string& text, int value) override;
    bool callBool(const char* name, bool& result) override;

    const std::vector<Call>& calls() const { return _calls; }
    void clear() { _calls.clear(); }
    // Calls of one method, in order.
    std::vector<Call> callsOf(const std::string& name) const;
    std::size_t countOf(const std::string& name) const { return callsOf(name).size(); }

    // Answer of a "()Z" method; unset ones answer false.
    void setAnswer(const std::string& name, bool answer) { _answers[name] = answer; }
    // The method is absent: the call is not recorded and reports "missing".
    void setMissing(const std::string& name) { _missing.insert(name); }

    std::function<void(const Call&)> onCall;

private:
    bool record(Call call);

    std::vector<Call> _calls;
    std::map<std::string, bool> _answers;
    std::set<std::string> _missing;
};
