#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/audio/AudioBackend.h"

namespace eng {

class RecordingAudioBackend;

// Background music and sound effects for the game, main thread only.
// Paths are asset names resolved through FileUtils' search paths. A missing
// or undecodable file logs once per path and fails softly (effect id 0);
// the game carries on. Volumes are 0..1.
//
// The backend is chosen when the engine is first used: the environment
// variable TUPPO_AUDIO = "sdl" (default), "silent" or "record", or
// setDefaultBackend() before that; tests switch to the recorder with
// useRecordingBackend().
class AudioEngine {
public:
    enum class BackendKind { Sdl, Silent, Recording };

    static AudioEngine* getInstance();
    // Stops everything and frees the backend; the next getInstance() starts afresh.
    static void end();
    // Backend of instances made from now on (end() keeps the choice).
    static void setDefaultBackend(BackendKind kind);
    static BackendKind getDefaultBackend();
    // Makes the recorder the default and gives the running instance a fresh one.
    static RecordingAudioBackend* useRecordingBackend();

    // Replaces the backend (the old one is stopped and freed).
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return _backend.get(); }
    // The recorder when it is the backend, else null.
    RecordingAudioBackend* getRecorder() const;

    // --- background music ---
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    float getBackgroundMusicVolume() const { return _musicVolume; }
    void setBackgroundMusicVolume(float volume);

    // --- effects ---
    // Returns the id of the playing effect, 0 when it cannot be played.
    unsigned int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                            float gain = 1.0f);
    void stopEffect(unsigned int id);
    void pauseEffect(unsigned int id);
    void resumeEffect(unsigned int id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    float getEffectsVolume() const { return _effectsVolume; }
    void setEffectsVolume(float volume);

    // --- ducking: the music steps back while speech sounds ---
    // Effects whose path `isSpeech` accepts lower the music to `duckedShare`
    // of its volume from their first sample until they have ended, then the
    // music comes back over `releaseSeconds`. No rule: no ducking.
    void setSpeechRule(std::function<bool(const std::string& path)> isSpeech, float duckedShare = 0.3f,
                       float releaseSeconds = 0.4f);
    // Advances the ducking by one frame of the game clock.
    void update(float dt);
    // The share of the music volume playing now (1 when not ducked).
    float getMusicDuck() const { return _duck; }
    // A spoken sound is still playing.
    bool isSpeaking() const { return _speechLeft > 0.0; }

private:
    AudioEngine();
    ~AudioEngine();
    std::string resolve(const std::string& path) const;
    void reportFailure(const char* what, const std::string& path);

    void applyMusicVolume();

    std::unique_ptr<AudioBackend> _backend;
    std::function<bool(const std::string&)> _isSpeech;
    float _duckedShare = 1.0f;
    float _releaseSeconds = 0.4f;
    float _duck = 1.0f;        // share of the music volume now
    double _speechLeft = 0.0;  // seconds until the last word has ended
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    std::unordered_set<std::string> _reported;
};

}  // namespace eng
