#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace eng {

// The desktop backend: SDL2_mixer, MP3 and WAV. Effects play on their own
// mixer channels (grown on demand so overlapping effects never cut each
// other off); music streams on the mixer's music channel.
//
// Pitch: SDL_mixer has none, so a pitched effect plays a resampled copy of
// its sound (cached per pitch): higher pitch is also shorter, like a tape
// played faster. Pan uses the mixer's panning effect, gain the channel volume.
//
// Without an audio device (or with forceSilent) it stays silent: calls keep
// their bookkeeping (ids, music state) so the game behaves the same.
class SdlAudioBackend : public AudioBackend {
public:
    explicit SdlAudioBackend(bool forceSilent = false);
    ~SdlAudioBackend() override;

    const char* name() const override { return _silent ? "sdl (silent)" : "sdl"; }
    bool isSilent() const { return _silent; }
    // Whether this process has already said that it has no audio device.
    static bool noDeviceReported();
    // Mixer channels currently allocated (grows while effects overlap).
    int channelCount() const { return static_cast<int>(_channelEffect.size()); }
    // Effects currently sounding (or paused) on the mixer.
    int playingEffectCount() const;

    bool playMusic(const std::string& path, const std::string& fullPath, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void rewindMusic() override;
    bool isMusicPlaying() const override;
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
    float effectLength(const std::string& fullPath) override;
    // Effects play at this share of their gain, so a word, an effect and the
    // music sounding together stay under full scale.
    static constexpr float kEffectHeadroom = 0.7f;
    // Every mixed buffer on its way to the device (interleaved samples in the
    // mixer's format, see outputFormat), on the audio thread; null removes it.
    // For meters and for tests that listen to the real mix.
    using OutputTap = std::function<void(const uint8_t* data, int bytes)>;
    void setOutputTap(OutputTap tap);
    // Rate, SDL sample format and channel count of the open mixer (0 when silent).
    void outputFormat(int& frequency, unsigned short& format, int& channels) const {
        frequency = _frequency;
        format = _format;
        channels = _channels;
    }

    std::string lastError() const override { return _lastError; }

private:
    Mix_Chunk* chunkFor(const std::string& fullPath);
    Mix_Chunk* pitchedChunk(const std::string& fullPath, Mix_Chunk* source, float pitch);
    int channelFor(unsigned int id) const;
    int freeChannel();
    bool loadMusic(const std::string& fullPath);
    void applyChannelVolume(int channel);

    static void postMix(void* self, uint8_t* stream, int len);

    OutputTap _tap;
    bool _silent = false;
    bool _mixerOpen = false;
    int _frequency = 0;
    unsigned short _format = 0;
    int _channels = 0;

    std::unordered_map<std::string, Mix_Chunk*> _chunks;
    std::unordered_map<std::string, Mix_Chunk*> _pitched;
    // Per mixer channel: the effect id it plays (0: none) and its gain.
    std::vector<unsigned int> _channelEffect;
    std::vector<float> _channelGain;
    float _effectsVolume = 1.0f;
    unsigned int _nextEffectId = 1;

    _Mix_Music* _music = nullptr;
    std::string _musicFullPath;
    // Bookkeeping of the silent mode.
    bool _silentMusicPlaying = false;
    bool _silentMusicPaused = false;

    std::string _lastError;
};

}  // namespace eng
