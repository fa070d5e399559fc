#pragma once

#include <string>

#include "engine/audio/AudioBackend.h"

namespace eng {

// The browser build's sound: Web Audio through the page (MP3 and WAV are
// decoded by the browser). The page starts the audio context on the first
// tap or key (browsers keep sound off until then) and suspends it while the
// tab is hidden. A sound whose bytes are still on their way starts when they
// arrive. Silent mode keeps the bookkeeping only, like the desktop's.
class WebAudioBackend : public AudioBackend {
public:
    explicit WebAudioBackend(bool silent = false) : _silent(silent) {}

    const char* name() const override { return _silent ? "web (silent)" : "web"; }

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
    bool missing(const std::string& path, const std::string& fullPath);

    bool _silent = false;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    std::string _musicPath;
    unsigned int _nextEffectId = 1;
    // Effects started, so stopAll/pauseAll can reach them (ids are dense from 1).
    unsigned int _firstLiveEffect = 1;
    std::string _lastError;
};

}  // namespace eng
