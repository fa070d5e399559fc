/*
 * Sits between the game and one sound backend: it resolves asset paths, limits failure messages
 * and lowers the music while speech sounds. A single engine is made on first use with the default
 * backend, and most calls go straight on to that backend. Music volume is kept as two factors, the
 * game's setting and the duck share, multiplied on the way out. playEffect() starts a duck and
 * update(), called once per frame, times the speech and brings the music back, so without update()
 * the music stays low.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/audio/RecordingAudioBackend.h"
#ifdef __EMSCRIPTEN__
#include "engine/audio/WebAudioBackend.h"
#else
#include "engine/audio/SdlAudioBackend.h"
#endif
#include "engine/base/FileUtils.h"
#include "engine/base/Geometry.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

#ifdef __EMSCRIPTEN__
using PlatformAudioBackend = WebAudioBackend;
#else
using PlatformAudioBackend = SdlAudioBackend;
#endif

AudioEngine* s_instance = nullptr;
// False until a default is set or read from the environment; from then on the environment is not
// consulted.
bool s_defaultChosen = false;
AudioEngine::BackendKind s_defaultKind = AudioEngine::BackendKind::Sdl;

// Unset and empty both mean sdl. The comparison is case-sensitive, so "Silent" is logged as
// unknown and falls back to sdl.
AudioEngine::BackendKind kindFromEnvironment() {
    const char* value = std::getenv("TUPPO_AUDIO");
    if (!value || !*value || std::strcmp(value, "sdl") == 0) return AudioEngine::BackendKind::Sdl;
    if (std::strcmp(value, "silent") == 0) return AudioEngine::BackendKind::Silent;
    if (std::strcmp(value, "record") == 0) return AudioEngine::BackendKind::Recording;
    log("audio: unknown TUPPO_AUDIO=%s, using sdl", value);
    return AudioEngine::BackendKind::Sdl;
}

// Silent is not a class of its own: it is the platform backend built with its silent flag set.
std::unique_ptr<AudioBackend> makeBackend(AudioEngine::BackendKind kind) {
    switch (kind) {
        case AudioEngine::BackendKind::Recording:
            return std::make_unique<RecordingAudioBackend>();
        case AudioEngine::BackendKind::Silent:
            return std::make_unique<PlatformAudioBackend>(true);
        case AudioEngine::BackendKind::Sdl:
            break;
    }
    return std::make_unique<PlatformAudioBackend>(false);
}

// Clamps to 0..1, so 1.7 gives 1 and -0.2 gives 0. NaN and infinities give 1, which keeps them out
// of the duck arithmetic.
float unitVolume(float volume) {
    return std::isfinite(volume) ? clampf(volume, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!s_instance) s_instance = new AudioEngine();
    return s_instance;
}

// Pointers from earlier getInstance() calls dangle after this.
void AudioEngine::end() {
    delete s_instance;
    s_instance = nullptr;
}

void AudioEngine::setDefaultBackend(BackendKind kind) {
    s_defaultKind = kind;
    s_defaultChosen = true;
}

AudioEngine::BackendKind AudioEngine::getDefaultBackend() {
    if (!s_defaultChosen) {
        s_defaultKind = kindFromEnvironment();
        s_defaultChosen = true;
    }
    return s_defaultKind;
}

// The default is set before getInstance(), so an engine created here starts with a recorder and
// does not open an audio device first. The returned pointer is owned by the engine and dies with
// the next setBackend() or end().
RecordingAudioBackend* AudioEngine::useRecordingBackend() {
    setDefaultBackend(BackendKind::Recording);
    auto recorder = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* raw = recorder.get();
    AudioEngine* engine = getInstance();
    // Each test starts from the defaults.
    engine->_musicVolume = 1.0f;
    engine->_effectsVolume = 1.0f;
    // Comes after the volume resets, because setBackend() sends volumes other than 1 to the new
    // backend and they would show up in the recording.
    engine->setBackend(std::move(recorder));
    return raw;
}

namespace {
// How long a word is taken to last when the backend cannot tell.
constexpr float kUnknownSpeechSeconds = 1.5f;
}  // namespace

AudioEngine::AudioEngine() : _backend(makeBackend(getDefaultBackend())) {}

AudioEngine::~AudioEngine() {
    if (!_backend) return;
    _backend->stopAllEffects();
    _backend->stopMusic(true);
}

// Null selects a silent platform backend, so _backend is never null and the other methods call it
// unchecked. Effect ids handed out by the old backend have no meaning for the new one.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (_backend) {
        _backend->stopAllEffects();
        _backend->stopMusic(true);
    }
    // The old backend may hold the audio device the new one wants.
    _backend.reset();
    _backend = backend ? std::move(backend) : std::make_unique<PlatformAudioBackend>(true);
    // Lets the new backend report a path that already failed with the old one.
    _reported.clear();
    // A new backend starts at full volume; only a changed volume is carried over.
    if (_musicVolume * _duck != 1.0f) applyMusicVolume();
    if (_effectsVolume != 1.0f) _backend->setEffectsVolume(_effectsVolume);
}

RecordingAudioBackend* AudioEngine::getRecorder() const {
    return dynamic_cast<RecordingAudioBackend*>(_backend.get());
}

// An empty result tells the backend that there is no such file; an empty path gets it without a
// search.
std::string AudioEngine::resolve(const std::string& path) const {
    if (path.empty()) return std::string();
    return FileUtils::getInstance()->fullPathForFilename(path);
}

// One set serves all kinds of failure: a path whose preload failed is not logged again when
// playing it fails. Call it right after the failing call, while lastError() still describes it.
void AudioEngine::reportFailure(const char* what, const std::string& path) {
    if (!_reported.insert(path).second) return;
    log("audio: cannot %s '%s': %s", what, path.c_str(), _backend->lastError().c_str());
}

// --- background music ---

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    if (!_backend->preloadMusic(path, resolve(path))) reportFailure("load music", path);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (!_backend->playMusic(path, resolve(path), loop)) reportFailure("play music", path);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    _backend->stopMusic(releaseData);
}
void AudioEngine::pauseBackgroundMusic() {
    _backend->pauseMusic();
}
void AudioEngine::resumeBackgroundMusic() {
    _backend->resumeMusic();
}
void AudioEngine::rewindBackgroundMusic() {
    _backend->rewindMusic();
}
bool AudioEngine::isBackgroundMusicPlaying() const {
    return _backend->isMusicPlaying();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    _musicVolume = unitVolume(volume);
    applyMusicVolume();
}

// A volume of 0.8 ducked to 0.3 reaches the backend as 0.24, while getBackgroundMusicVolume()
// still answers 0.8.
void AudioEngine::applyMusicVolume() {
    _backend->setMusicVolume(_musicVolume * _duck);
}

void AudioEngine::setSpeechRule(std::function<bool(const std::string&)> isSpeech, float duckedShare,
                                float releaseSeconds) {
    _isSpeech = std::move(isSpeech);
    _duckedShare = unitVolume(duckedShare);
    _releaseSeconds = std::isfinite(releaseSeconds) ? std::max(0.0f, releaseSeconds) : 0.0f;
    // With the rule gone, the music returns to full share at once instead of over the release
    // time.
    if (!_isSpeech && _duck != 1.0f) {
        _duck = 1.0f;
        _speechLeft = 0.0;
        applyMusicVolume();
    }
}

void AudioEngine::update(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    if (_speechLeft > 0.0) {
        _speechLeft -= dt;
        return;
    }
    // Not ducked: the backend is not sent the same volume each frame.
    if (_duck >= 1.0f) return;
    _duck =
        _releaseSeconds > 0.0f ? std::min(1.0f, _duck + dt * (1.0f - _duckedShare) / _releaseSeconds) : 1.0f;
    applyMusicVolume();
}

// --- effects ---

unsigned int AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    // Kept because both the play call and the length query below need it.
    const std::string fullPath = resolve(path);
    unsigned int id = _backend->playEffect(path, fullPath, loop, pitch, pan, gain);
    if (id == 0) {
        reportFailure("play effect", path);
    } else if (_isSpeech && _isSpeech(path)) {
        // Down at once, so the word is clear from its first sound.
        float length = _backend->effectLength(fullPath);
        if (!(length > 0.0f)) length = kUnknownSpeechSeconds;
        // Pitch 2 halves the time: a 1.5 s word counts as 0.75 s.
        if (std::isfinite(pitch) && pitch > 0.0f) length /= pitch;
        // Words may overlap: with 2 s left, a new 0.5 s word must not cut the wait short.
        _speechLeft = std::max(_speechLeft, static_cast<double>(length));
        // Also catches a word that starts during the release, pulling a share of 0.6 back to 0.3.
        // A share already lower is not raised.
        if (_duck != _duckedShare) {
            _duck = std::min(_duck, _duckedShare);
            applyMusicVolume();
        }
    }
    return id;
}

void AudioEngine::stopEffect(unsigned int id) {
    _backend->stopEffect(id);
}
void AudioEngine::pauseEffect(unsigned int id) {
    _backend->pauseEffect(id);
}
void AudioEngine::resumeEffect(unsigned int id) {
    _backend->resumeEffect(id);
}
void AudioEngine::stopAllEffects() {
    _backend->stopAllEffects();
}
void AudioEngine::pauseAllEffects() {
    _backend->pauseAllEffects();
}
void AudioEngine::resumeAllEffects() {
    _backend->resumeAllEffects();
}

void AudioEngine::preloadEffect(const std::string& path) {
    if (!_backend->preloadEffect(path, resolve(path))) reportFailure("load effect", path);
}

void AudioEngine::unloadEffect(const std::string& path) {
    _backend->unloadEffect(path, resolve(path));
}

// The cleaned value is stored so that setBackend() can hand it to a later backend.
void AudioEngine::setEffectsVolume(float volume) {
    _effectsVolume = unitVolume(volume);
    _backend->setEffectsVolume(_effectsVolume);
}

}  // namespace eng
