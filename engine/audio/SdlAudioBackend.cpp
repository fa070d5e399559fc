/*
 * Plays music and effects through SDL_mixer, or imitates success when there is no device or
 * silence was asked for. The constructor settles which: _mixerOpen guards the mixer calls, and
 * _silent makes playMusic() keep plain flags instead. An effect goes from file to cached chunk,
 * optionally to a resampled copy for its pitch, then to a free mixer channel. Two vectors indexed
 * by channel hold the effect id and gain, and the id lookup ties the game's ids to channels.
 * Chunks belong to the caches, which free them on unload or in the destructor.
 */
#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/Geometry.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// Channels double on demand: 32, 64, 128, then 256, after which a further effect fails.
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;
// These limits also bound the resampled copy: four times the source length at 0.25, a quarter of
// it at 4.
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.0f;

bool s_noDeviceReported = false;

// Said once per process, however often a backend is made.
void reportNoDevice(const char* reason) {
    if (s_noDeviceReported) return;
    s_noDeviceReported = true;
    log("audio: no audio device (%s); sound is off", reason);
}

// Maps 0..1 to the mixer's 0..128, so 0.5 becomes 64. Clamping first keeps negative values away
// from SDL_mixer, which takes them as a query.
int mixVolume(float volume) {
    return static_cast<int>(std::lround(clampf(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

bool SdlAudioBackend::noDeviceReported() {
    return s_noDeviceReported;
}

// A device that cannot be opened is no error to the caller: the object becomes silent and keeps
// answering calls.
SdlAudioBackend::SdlAudioBackend(bool forceSilent) {
    if (forceSilent) {
        _silent = true;
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        reportNoDevice(SDL_GetError());
        _silent = true;
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) < 0) {
        reportNoDevice(Mix_GetError());
        // Undoes the two steps above, because the destructor returns early when the mixer was
        // never opened.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _silent = true;
        return;
    }
    _mixerOpen = true;
    // The device may run at another rate or channel count than asked for. pitchedChunk() and
    // effectLength() calculate with these actual values.
    Mix_QuerySpec(&_frequency, &_format, &_channels);
    int allocated = Mix_AllocateChannels(kInitialChannels);
    // Both vectors have one entry per mixer channel and must grow together with the channel count.
    // Id 0 marks a channel without an effect.
    _channelEffect.assign(static_cast<std::size_t>(allocated), 0);
    _channelGain.assign(static_cast<std::size_t>(allocated), 1.0f);
}

// Order matters: the tap is unhooked and playback halted before the chunks and music are freed,
// and everything is freed before the mixer closes.
SdlAudioBackend::~SdlAudioBackend() {
    if (!_mixerOpen) return;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& entry : _pitched) Mix_FreeChunk(entry.second);
    for (auto& entry : _chunks) Mix_FreeChunk(entry.second);
    if (_music) Mix_FreeMusic(_music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Has no effect without an open mixer. An empty tap removes the hook.
void SdlAudioBackend::setOutputTap(OutputTap tap) {
    if (!_mixerOpen) return;
    // The tap is read on the audio thread: swap it with the device locked.
    SDL_LockAudio();
    _tap = std::move(tap);
    SDL_UnlockAudio();
    Mix_SetPostMix(_tap ? &SdlAudioBackend::postMix : nullptr, this);
}

// Runs on the audio thread with the mixed output, len being in bytes. The tap has to be quick and
// must not touch main-thread state without locking.
void SdlAudioBackend::postMix(void* self, uint8_t* stream, int len) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    if (backend->_tap) backend->_tap(stream, len);
}

// --- music ---

bool SdlAudioBackend::loadMusic(const std::string& fullPath) {
    // Replaying the loaded file reuses it. Any other file replaces it, and since the old music is
    // freed before loading, a failed load leaves no music at all.
    if (_music && _musicFullPath == fullPath) return true;
    if (_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(_music);
        _music = nullptr;
        _musicFullPath.clear();
    }
    _music = Mix_LoadMUS(fullPath.c_str());
    if (!_music) {
        _lastError = Mix_GetError();
        return false;
    }
    _musicFullPath = fullPath;
    return true;
}

bool SdlAudioBackend::playMusic(const std::string& path, const std::string& fullPath, bool loop) {
    // Checked ahead of the silent branch, so a missing file fails with or without a device.
    if (fullPath.empty()) {
        _lastError = "no such file: " + path;
        return false;
    }
    if (_silent) {
        _silentMusicPlaying = true;
        _silentMusicPaused = false;
        return true;
    }
    if (!loadMusic(fullPath)) return false;
    // loops: -1 for ever, 0 once.
    if (Mix_PlayMusic(_music, loop ? -1 : 0) < 0) {
        _lastError = Mix_GetError();
        return false;
    }
    return true;
}

void SdlAudioBackend::stopMusic(bool releaseData) {
    _silentMusicPlaying = false;
    _silentMusicPaused = false;
    if (!_mixerOpen) return;
    Mix_HaltMusic();
    if (releaseData && _music) {
        Mix_FreeMusic(_music);
        _music = nullptr;
        _musicFullPath.clear();
    }
}

// The silent flag can be set only where playMusic() took its silent branch; with an open mixer it
// stays false and the mixer's own state counts.
void SdlAudioBackend::pauseMusic() {
    if (_silentMusicPlaying) _silentMusicPaused = true;
    if (_mixerOpen) Mix_PauseMusic();
}

void SdlAudioBackend::resumeMusic() {
    _silentMusicPaused = false;
    if (_mixerOpen) Mix_ResumeMusic();
}

void SdlAudioBackend::rewindMusic() {
    if (_mixerOpen && Mix_PlayingMusic()) Mix_RewindMusic();
}

bool SdlAudioBackend::isMusicPlaying() const {
    if (!_mixerOpen) return _silentMusicPlaying && !_silentMusicPaused;
    // SDL_mixer counts paused music as playing, hence the second test.
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlAudioBackend::setMusicVolume(float volume) {
    if (_mixerOpen) Mix_VolumeMusic(mixVolume(volume));
}

// While another track is playing or paused, this reports success without loading, because
// loadMusic() would halt and free that track. playMusic() then loads the file when it is wanted.
bool SdlAudioBackend::preloadMusic(const std::string& path, const std::string& fullPath) {
    if (fullPath.empty()) {
        _lastError = "no such file: " + path;
        return false;
    }
    if (!_mixerOpen) return true;
    // Only one stream is kept; preloading the playing one is a no-op.
    if (Mix_PlayingMusic() && _musicFullPath != fullPath) return true;
    return loadMusic(fullPath);
}

// --- effects ---

Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& fullPath) {
    // Each file is decoded once and shared by all its plays. Failures are not cached, so a later
    // call tries again.
    auto found = _chunks.find(fullPath);
    if (found != _chunks.end()) return found->second;
    Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) {
        _lastError = Mix_GetError();
        return nullptr;
    }
    _chunks.emplace(fullPath, chunk);
    return chunk;
}

// Makes a faster or slower copy by resampling, which changes length and pitch together. If it
// cannot, it returns the source itself, so the effect still plays at normal pitch. The caller must
// not free the result.
Mix_Chunk* SdlAudioBackend::pitchedChunk(const std::string& fullPath, Mix_Chunk* source, float pitch) {
    int sampleBytes = 0;
    if (_format == AUDIO_S16SYS) {
        sampleBytes = 2;
    } else if (_format == AUDIO_F32SYS) {
        sampleBytes = 4;
    } else {
        return source;  // an unusual device format: play unpitched
    }
    // Pitch is rounded to hundredths, so 1.504 and 1.5 share the key 150. The step below comes
    // from the key, not from pitch, so the cached copy does not depend on which value came first.
    int key = static_cast<int>(std::lround(pitch * 100.0f));
    std::string cacheKey = fullPath + "#" + std::to_string(key);
    auto found = _pitched.find(cacheKey);
    if (found != _pitched.end()) return found->second;

    const std::size_t frameBytes =
        static_cast<std::size_t>(sampleBytes) * static_cast<std::size_t>(_channels);
    const std::size_t inFrames = source->alen / frameBytes;
    const double step = key / 100.0;
    // At pitch 1.5, 44100 input frames become 29400, which play in two thirds of the time.
    const std::size_t outFrames = static_cast<std::size_t>(static_cast<double>(inFrames) / step);
    if (inFrames < 2 || outFrames < 1) return source;

    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    auto* buffer = static_cast<Uint8*>(SDL_malloc(outFrames * frameBytes));
    if (!chunk || !buffer) {
        SDL_free(chunk);
        SDL_free(buffer);
        return source;
    }
    // Linear interpolation between neighbouring frames.
    for (std::size_t frame = 0; frame < outFrames; ++frame) {
        // With step 1.5, output frame 3 reads position 4.5: halfway between input frames 4 and 5.
        // Both indices are capped at the last frame, so the end of the sound repeats that frame
        // instead of reading past the buffer.
        double position = static_cast<double>(frame) * step;
        std::size_t i0 = std::min(static_cast<std::size_t>(position), inFrames - 1);
        std::size_t i1 = std::min(i0 + 1, inFrames - 1);
        double t = position - static_cast<double>(i0);
        for (int c = 0; c < _channels; ++c) {
            if (sampleBytes == 2) {
                Sint16 a, b;
                // memcpy avoids assuming that the byte buffer is aligned for samples.
                std::memcpy(&a, source->abuf + i0 * frameBytes + static_cast<std::size_t>(c) * 2, 2);
                std::memcpy(&b, source->abuf + i1 * frameBytes + static_cast<std::size_t>(c) * 2, 2);
                auto v = static_cast<Sint16>(std::lround(a + (b - a) * t));
                std::memcpy(buffer + frame * frameBytes + static_cast<std::size_t>(c) * 2, &v, 2);
            } else {
                float a, b;
                std::memcpy(&a, source->abuf + i0 * frameBytes + static_cast<std::size_t>(c) * 4, 4);
                std::memcpy(&b, source->abuf + i1 * frameBytes + static_cast<std::size_t>(c) * 4, 4);
                auto v = static_cast<float>(a + (b - a) * t);
                std::memcpy(buffer + frame * frameBytes + static_cast<std::size_t>(c) * 4, &v, 4);
            }
        }
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the buffer with SDL_free
    chunk->abuf = buffer;
    chunk->alen = static_cast<Uint32>(outFrames * frameBytes);
    // Carries over the chunk's own volume, which the mixer applies on top of the channel volume.
    chunk->volume = source->volume;
    _pitched.emplace(cacheKey, chunk);
    return chunk;
}

// Asks the mixer instead of looking at the ids, because an effect that ends by itself leaves its
// id behind. Paused channels count as playing, so a paused effect keeps its place.
int SdlAudioBackend::freeChannel() {
    for (std::size_t i = 0; i < _channelEffect.size(); ++i) {
        if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    }
    int count = static_cast<int>(_channelEffect.size());
    if (count >= kMaxChannels) return -1;
    int grown = Mix_AllocateChannels(std::min(count * 2, kMaxChannels));
    if (grown <= count) return -1;
    _channelEffect.resize(static_cast<std::size_t>(grown), 0);
    _channelGain.resize(static_cast<std::size_t>(grown), 1.0f);
    // The old count is the index of the first new channel: growing from 32 to 64 returns 32.
    return count;
}

// Id 0 is refused first, as it would match an unused channel. Once a channel is reused its old id
// is gone, so a late stopEffect() cannot hit the newer sound.
int SdlAudioBackend::channelFor(unsigned int id) const {
    if (id == 0) return -1;
    for (std::size_t i = 0; i < _channelEffect.size(); ++i) {
        if (_channelEffect[i] == id) return static_cast<int>(i);
    }
    return -1;
}

void SdlAudioBackend::applyChannelVolume(int channel) {
    Mix_Volume(channel,
               mixVolume(_channelGain[static_cast<std::size_t>(channel)] * _effectsVolume * kEffectHeadroom));
}

// Bytes divided by bytes per second. For 16-bit stereo at 44100 Hz that is 2 * 2 * 44100 = 176400,
// so a chunk of 352800 bytes lasts 2 s. Loaded chunks are already in the device format, so the
// device's values apply. A file not yet cached is loaded here.
float SdlAudioBackend::effectLength(const std::string& fullPath) {
    if (!_mixerOpen || fullPath.empty() || _frequency <= 0 || _channels <= 0) return 0.0f;
    Mix_Chunk* chunk = chunkFor(fullPath);
    const int sampleBytes =
        _format == AUDIO_F32SYS ? 4 : (_format == AUDIO_U8 || _format == AUDIO_S8 ? 1 : 2);
    if (!chunk) return 0.0f;
    return static_cast<float>(chunk->alen) / static_cast<float>(sampleBytes * _channels * _frequency);
}

unsigned int SdlAudioBackend::playEffect(const std::string& path, const std::string& fullPath, bool loop,
                                         float pitch, float pan, float gain) {
    if (fullPath.empty()) {
        _lastError = "no such file: " + path;
        return 0;
    }
    // Without a mixer a fresh non-zero id still reports success, so the game behaves as it would
    // with sound.
    if (!_mixerOpen) return _nextEffectId++;

    Mix_Chunk* chunk = chunkFor(fullPath);
    if (!chunk) return 0;
    // Differences up to 0.005 play the source directly, saving a resampled copy that would sound
    // practically the same. A non-finite pitch is ignored.
    if (std::isfinite(pitch) && std::fabs(pitch - 1.0f) > 0.005f) {
        chunk = pitchedChunk(fullPath, chunk, clampf(pitch, kMinPitch, kMaxPitch));
    }
    int channel = freeChannel();
    if (channel < 0) {
        _lastError = "all mixer channels busy";
        return 0;
    }
    auto index = static_cast<std::size_t>(channel);
    unsigned int id = _nextEffectId++;
    // Id, volume and panning are set before the channel starts, so its first samples are right and
    // nothing remains of the previous effect's settings. If starting fails, the id is taken back.
    _channelEffect[index] = id;
    _channelGain[index] = std::isfinite(gain) ? clampf(gain, 0.0f, 1.0f) : 1.0f;
    applyChannelVolume(channel);
    float p = std::isfinite(pan) ? clampf(pan, -1.0f, 1.0f) : 0.0f;
    // The nearer side stays full and the other fades: pan 0.5 gives left 128 and right 255.
    auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - p)));
    auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);  // 255/255 removes the panning effect
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        _channelEffect[index] = 0;
        _lastError = Mix_GetError();
        return 0;
    }
    return id;
}

// Paused effects are included, since the mixer counts them as playing.
int SdlAudioBackend::playingEffectCount() const {
    if (!_mixerOpen) return 0;
    return Mix_Playing(-1);
}

void SdlAudioBackend::stopEffect(unsigned int id) {
    int channel = _mixerOpen ? channelFor(id) : -1;
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    _channelEffect[static_cast<std::size_t>(channel)] = 0;
}

void SdlAudioBackend::pauseEffect(unsigned int id) {
    int channel = _mixerOpen ? channelFor(id) : -1;
    // Skips a channel whose effect has already ended but whose id is still stored.
    if (channel >= 0 && Mix_Playing(channel)) Mix_Pause(channel);
}

void SdlAudioBackend::resumeEffect(unsigned int id) {
    int channel = _mixerOpen ? channelFor(id) : -1;
    if (channel >= 0) Mix_Resume(channel);
}

void SdlAudioBackend::stopAllEffects() {
    if (!_mixerOpen) return;
    Mix_HaltChannel(-1);
    std::fill(_channelEffect.begin(), _channelEffect.end(), 0);
}

void SdlAudioBackend::pauseAllEffects() {
    if (_mixerOpen) Mix_Pause(-1);
}

void SdlAudioBackend::resumeAllEffects() {
    if (_mixerOpen) Mix_Resume(-1);
}

bool SdlAudioBackend::preloadEffect(const std::string& path, const std::string& fullPath) {
    if (fullPath.empty()) {
        _lastError = "no such file: " + path;
        return false;
    }
    return !_mixerOpen || chunkFor(fullPath) != nullptr;
}

void SdlAudioBackend::unloadEffect(const std::string&, const std::string& fullPath) {
    if (!_mixerOpen || fullPath.empty()) return;
    // Mix_FreeChunk halts the channels still playing the chunk.
    std::string prefix = fullPath + "#";
    for (auto it = _pitched.begin(); it != _pitched.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0) {
            Mix_FreeChunk(it->second);
            it = _pitched.erase(it);
        } else {
            ++it;
        }
    }
    auto found = _chunks.find(fullPath);
    if (found != _chunks.end()) {
        Mix_FreeChunk(found->second);
        _chunks.erase(found);
    }
}

// Remembered even without a mixer. Applying it to each channel changes sounds already playing, and
// the stored gains keep their relative loudness.
void SdlAudioBackend::setEffectsVolume(float volume) {
    _effectsVolume = clampf(volume, 0.0f, 1.0f);
    if (!_mixerOpen) return;
    for (std::size_t i = 0; i < _channelGain.size(); ++i) applyChannelVolume(static_cast<int>(i));
}

}  // namespace eng
