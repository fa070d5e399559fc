#pragma once

#include <string>

namespace eng {

// What AudioEngine asks of a sound backend. Paths arrive twice: as the game
// named them (for recording and messages) and resolved through the asset
// search paths (empty when no such file exists). Volumes and gains are 0..1,
// pan -1 (left) .. 1 (right). Main thread only.
class AudioBackend {
public:
    virtual ~AudioBackend();

    virtual const char* name() const = 0;

    // --- background music: one stream at a time ---
    virtual bool playMusic(const std::string& path, const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void rewindMusic() = 0;
    // Playing and not paused.
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool preloadMusic(const std::string& path, const std::string& fullPath) = 0;

    // --- effects: any number at once, each with an id (0 = failed) ---
    virtual unsigned int playEffect(const std::string& path, const std::string& fullPath, bool loop,
                                    float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned int id) = 0;
    virtual void pauseEffect(unsigned int id) = 0;
    virtual void resumeEffect(unsigned int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual bool preloadEffect(const std::string& path, const std::string& fullPath) = 0;
    virtual void unloadEffect(const std::string& path, const std::string& fullPath) = 0;
    virtual void setEffectsVolume(float volume) = 0;
    // How long the sound lasts at pitch 1, in seconds; 0 when unknown.
    virtual float effectLength(const std::string& /*fullPath*/) { return 0.0f; }

    // Why the last failing call failed, for the one log line AudioEngine writes.
    virtual std::string lastError() const = 0;
};

}  // namespace eng
