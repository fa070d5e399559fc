/*
 * Stands in for a sound device by writing each command into a list and tracking just enough state
 * to answer queries. Commands pass through record(), which appends an entry that the caller then
 * fills in with its own arguments. Calls that need a file are recorded first and checked second,
 * so failed attempts appear in the list too. The entries carry AudioEngine's method names, not the
 * backend's, and toString() picks its format by comparing those names, so both sides must change
 * together.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <cstdio>

namespace eng {

namespace {

// %g drops trailing zeros: 1.0f prints as "1" and 0.5f as "0.5".
std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace

// Prints only the fields that the named method uses. The last branch prints the path, which is
// empty for calls without one, giving "pauseBackgroundMusic()".
std::string AudioCall::toString() const {
    std::string text = method + "(";
    if (method == "playEffect") {
        text += path + ", loop=" + (loop ? "1" : "0") + ", pitch=" + number(pitch) + ", pan=" + number(pan) +
                ", gain=" + number(gain) + ") -> " + std::to_string(id);
        return text;
    }
    if (method == "playBackgroundMusic") {
        text += path + ", loop=" + (loop ? "1" : "0");
    } else if (method == "setBackgroundMusicVolume" || method == "setEffectsVolume") {
        text += number(volume);
    } else if (method == "stopEffect" || method == "pauseEffect" || method == "resumeEffect") {
        text += std::to_string(id);
    } else if (method == "stopBackgroundMusic") {
        text += loop ? "release" : "";
    } else {
        text += path;
    }
    return text + ")";
}

std::vector<std::string> RecordingAudioBackend::lines() const {
    std::vector<std::string> out;
    out.reserve(_calls.size());
    for (const AudioCall& call : _calls) out.push_back(call.toString());
    return out;
}

std::vector<AudioCall> RecordingAudioBackend::callsOf(const std::string& method) const {
    std::vector<AudioCall> out;
    for (const AudioCall& call : _calls) {
        if (call.method == method) out.push_back(call);
    }
    return out;
}

// The reference points into _calls and is valid only until the next record() or clear(), since
// growing the vector may move its entries. Fill it in at once.
AudioCall& RecordingAudioBackend::record(const char* method, const std::string& path) {
    _calls.emplace_back();
    _calls.back().method = method;
    _calls.back().path = path;
    return _calls.back();
}

// A success leaves _lastError as it was, so the text is meaningful only right after a failure.
bool RecordingAudioBackend::checkFile(const std::string& path, const std::string& fullPath) {
    if (!fullPath.empty()) return true;
    _lastError = "no such file: " + path;
    return false;
}

// A missing file ends the playing state but leaves _musicPath on the previous track.
bool RecordingAudioBackend::playMusic(const std::string& path, const std::string& fullPath, bool loop) {
    record("playBackgroundMusic", path).loop = loop;
    if (!checkFile(path, fullPath)) {
        _musicPlaying = false;
        return false;
    }
    _musicPath = path;
    _musicPlaying = true;
    _musicPaused = false;
    return true;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
    // loop doubles as the release flag so toString() can show it.
    record("stopBackgroundMusic").loop = releaseData;
    _musicPlaying = false;
    _musicPaused = false;
    if (releaseData) _musicPath.clear();
}

void RecordingAudioBackend::pauseMusic() {
    record("pauseBackgroundMusic");
    // Pausing with nothing playing leaves no mark, so it cannot affect music started later.
    if (_musicPlaying) _musicPaused = true;
}

// Clears the pause flag only; stopped music stays stopped.
void RecordingAudioBackend::resumeMusic() {
    record("resumeBackgroundMusic");
    _musicPaused = false;
}

void RecordingAudioBackend::rewindMusic() {
    record("rewindBackgroundMusic");
}

void RecordingAudioBackend::setMusicVolume(float volume) {
    record("setBackgroundMusicVolume").volume = volume;
}

bool RecordingAudioBackend::preloadMusic(const std::string& path, const std::string& fullPath) {
    record("preloadBackgroundMusic", path);
    return checkFile(path, fullPath);
}

unsigned int RecordingAudioBackend::playEffect(const std::string& path, const std::string& fullPath,
                                               bool loop, float pitch, float pan, float gain) {
    AudioCall& call = record("playEffect", path);
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    if (!checkFile(path, fullPath)) return 0;
    // Assigned after the file check: a failed call keeps id 0, printed as "-> 0", and uses up no
    // number. Successful effects are therefore numbered 1, 2, 3 without gaps.
    call.id = _nextEffectId++;
    return call.id;
}

// Stop, pause and resume note the id as given, without checking that it was ever handed out.
void RecordingAudioBackend::stopEffect(unsigned int id) {
    record("stopEffect").id = id;
}
void RecordingAudioBackend::pauseEffect(unsigned int id) {
    record("pauseEffect").id = id;
}
void RecordingAudioBackend::resumeEffect(unsigned int id) {
    record("resumeEffect").id = id;
}
void RecordingAudioBackend::stopAllEffects() {
    record("stopAllEffects");
}
void RecordingAudioBackend::pauseAllEffects() {
    record("pauseAllEffects");
}
void RecordingAudioBackend::resumeAllEffects() {
    record("resumeAllEffects");
}

bool RecordingAudioBackend::preloadEffect(const std::string& path, const std::string& fullPath) {
    record("preloadEffect", path);
    return checkFile(path, fullPath);
}

// Does no file check, so unloading a missing path is recorded without setting an error.
void RecordingAudioBackend::unloadEffect(const std::string& path, const std::string&) {
    record("unloadEffect", path);
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    record("setEffectsVolume").volume = volume;
}

}  // namespace eng
