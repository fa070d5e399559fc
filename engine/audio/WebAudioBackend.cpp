/*
 * Carries music and effect calls over to a set of C functions and keeps a small record of its own
 * beside them. The record holds the music flags, the last error and a rising effect id, which is
 * how later calls name a running effect. Silent mode skips the outward calls but still updates the
 * record, so callers get the same return values. Ids from _firstLiveEffect up to, but not
 * including, _nextEffectId are the effects started since the last stopAllEffects(), and the "all"
 * methods walk that range.
 */
#include "engine/audio/WebAudioBackend.h"

extern "C" {
// C linkage keeps these names unmangled so the linker can match them; the loop flag crosses as 0
// or 1.
void tuppo_audio_play_music(const char* path, int loop);
void tuppo_audio_stop_music();
void tuppo_audio_pause_music();
void tuppo_audio_resume_music();
void tuppo_audio_rewind_music();
void tuppo_audio_music_volume(float volume);
void tuppo_audio_preload(const char* path);
void tuppo_audio_unload(const char* path);
void tuppo_audio_play_effect(unsigned int id, const char* path, int loop, float pitch, float pan, float gain);
void tuppo_audio_stop_effect(unsigned int id);
void tuppo_audio_pause_effect(unsigned int id);
void tuppo_audio_resume_effect(unsigned int id);
void tuppo_audio_effects_volume(float volume);
int tuppo_audio_effect_playing(unsigned int id);
}

namespace eng {

// An empty fullPath is the sign that the sound was not found; path serves just for the message. A
// later success does not clear _lastError.
bool WebAudioBackend::missing(const std::string& path, const std::string& fullPath) {
    if (!fullPath.empty()) return false;
    _lastError = "no such sound: " + path;
    return true;
}

bool WebAudioBackend::playMusic(const std::string& path, const std::string& fullPath, bool loop) {
    if (missing(path, fullPath)) return false;
    _musicPlaying = true;
    _musicPaused = false;
    // Kept so that stopMusic() knows which data to release.
    _musicPath = fullPath;
    if (!_silent) tuppo_audio_play_music(fullPath.c_str(), loop ? 1 : 0);
    return true;
}

void WebAudioBackend::stopMusic(bool releaseData) {
    _musicPlaying = false;
    _musicPaused = false;
    if (_silent) return;
    tuppo_audio_stop_music();
    // Unloading comes after the stop, so the track is no longer playing when its data is let go.
    if (releaseData && !_musicPath.empty()) tuppo_audio_unload(_musicPath.c_str());
}

void WebAudioBackend::pauseMusic() {
    // Without this check a pause with no music would leave _musicPaused set for nothing.
    if (!_musicPlaying) return;
    _musicPaused = true;
    if (!_silent) tuppo_audio_pause_music();
}

void WebAudioBackend::resumeMusic() {
    if (!_musicPlaying) return;
    _musicPaused = false;
    if (!_silent) tuppo_audio_resume_music();
}

void WebAudioBackend::rewindMusic() {
    if (_musicPlaying && !_silent) tuppo_audio_rewind_music();
}

void WebAudioBackend::setMusicVolume(float volume) {
    if (!_silent) tuppo_audio_music_volume(volume);
}

bool WebAudioBackend::preloadMusic(const std::string& path, const std::string& fullPath) {
    if (missing(path, fullPath)) return false;
    if (!_silent) tuppo_audio_preload(fullPath.c_str());
    return true;
}

unsigned int WebAudioBackend::playEffect(const std::string& path, const std::string& fullPath, bool loop,
                                         float pitch, float pan, float gain) {
    // Ids start at 1, which leaves 0 to mean that nothing was started.
    if (missing(path, fullPath)) return 0;
    const unsigned int id = _nextEffectId++;
    if (!_silent) tuppo_audio_play_effect(id, fullPath.c_str(), loop ? 1 : 0, pitch, pan, gain);
    return id;
}

void WebAudioBackend::stopEffect(unsigned int id) {
    if (!_silent) tuppo_audio_stop_effect(id);
}

void WebAudioBackend::pauseEffect(unsigned int id) {
    if (!_silent) tuppo_audio_pause_effect(id);
}

void WebAudioBackend::resumeEffect(unsigned int id) {
    if (!_silent) tuppo_audio_resume_effect(id);
}

// The end of an effect is not recorded here, so the loop also covers ids that have already
// finished. With ids 1 to 3 handed out, it stops 1, 2 and 3 and moves _firstLiveEffect to 4, and
// the next sweep starts there.
void WebAudioBackend::stopAllEffects() {
    if (!_silent)
        for (unsigned int id = _firstLiveEffect; id < _nextEffectId; ++id) tuppo_audio_stop_effect(id);
    _firstLiveEffect = _nextEffectId;
}

void WebAudioBackend::pauseAllEffects() {
    if (_silent) return;
    for (unsigned int id = _firstLiveEffect; id < _nextEffectId; ++id)
        if (tuppo_audio_effect_playing(id)) tuppo_audio_pause_effect(id);
}

// Which effects were paused is not recorded, so the whole range gets the call, including effects
// paused singly through pauseEffect().
void WebAudioBackend::resumeAllEffects() {
    if (_silent) return;
    for (unsigned int id = _firstLiveEffect; id < _nextEffectId; ++id) tuppo_audio_resume_effect(id);
}

bool WebAudioBackend::preloadEffect(const std::string& path, const std::string& fullPath) {
    if (missing(path, fullPath)) return false;
    if (!_silent) tuppo_audio_preload(fullPath.c_str());
    return true;
}

// An empty path is ignored without setting _lastError, unlike in the preload and play calls.
void WebAudioBackend::unloadEffect(const std::string& /*path*/, const std::string& fullPath) {
    if (!_silent && !fullPath.empty()) tuppo_audio_unload(fullPath.c_str());
}

void WebAudioBackend::setEffectsVolume(float volume) {
    if (!_silent) tuppo_audio_effects_volume(volume);
}

}  // namespace eng
