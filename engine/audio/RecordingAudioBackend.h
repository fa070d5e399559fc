#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace eng {

// One command given to the audio engine, as the game gave it.
struct AudioCall {
    // The AudioEngine method: "playEffect", "stopBackgroundMusic", ...
    std::string method;
    // The path as the game named it (empty for calls without one).
    std::string path;
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
    // Volume of the set...Volume calls.
    float volume = 0.0f;
    // Effect id: returned by playEffect (0 = failed), argument of stop/pause/resumeEffect.
    unsigned int id = 0;

    // e.g. "playEffect(public/audio/p_pressed.wav, loop=0, pitch=1, pan=0, gain=1) -> 3"
    std::string toString() const;
};

// Silent backend for tests: keeps every command, in order, with its arguments,
// and the state a real backend would have (music playing or paused, effect ids).
// A path that did not resolve to a file fails like it would on a device.
class RecordingAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "recording"; }

    const std::vector<AudioCall>& calls() const { return _calls; }
    // calls() as toString() lines.
    std::vector<std::string> lines() const;
    // The calls of one method, in order.
    std::vector<AudioCall> callsOf(const std::string& method) const;
    void clear() { _calls.clear(); }

    const std::string& currentMusic() const { return _musicPath; }

    bool playMusic(const std::string& path, const std::string& fullPath, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool isMusicPlaying() const override { return _musicPlaying && !_musicPaused; }
    void setMusicVolume(float volume) override;
    bool preloadMusic(const std::string& path, const std::string& fullPath) override;

    unsigned int playEffect(const std::string& path, const std::string& fullPath, bool loop, float pitch,
                            float pan, float gain) override;
    void stopEffect(unsigned int id) override;
    void pauseEffect(unsigned int id) override;
    void resumeEffect(unsigned int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    bool preloadEffect(const std::string& path, const std::string& fullPath) override;
    void unloadEffect(const std::string& path, const std::string& fullPath) override;
    void setEffectsVolume(float volume) override;

    std::string lastError() const override { return _lastError; }

private:
    AudioCall& record(const char* method, const std::string& path = std::string());
    bool checkFile(const std::string& path, const std::string& fullPath);

    std::vector<AudioCall> _calls;
    std::string _musicPath;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    unsigned int _nextEffectId = 1;
    std::string _lastError;
};

}  // namespace eng
