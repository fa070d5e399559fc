// The real mix of a level's first waves, heard through SDL's disk audio driver
// the way a speaker would get it: every spoken word stands clear above the
// music under it, and nothing hits full scale.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlAudioBackend.h"

namespace {

constexpr int kRate = 44100;
constexpr long kSamplesPerFrame = kRate / 60;  // 735 sample frames a game frame

// The game paced by the mixer: the disk driver mixes in real time (it
// sleeps a buffer's length between buffers) and the game steps a frame for
// every 1/60 s of mixed sound. The mixer must never wait for the game: it
// holds the device lock that playing a sound needs.
class AudioClock {
public:
    void tap(const uint8_t* data, int bytes) {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto* samples = reinterpret_cast<const int16_t*>(data);
        _out.insert(_out.end(), samples, samples + bytes / 2);
        _mixed += bytes / 4;  // stereo
        _changed.notify_all();
    }
    // Waits until the mixer has mixed up to game frame `frames`.
    bool waitFor(long frames) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return _mixed >= frames * kSamplesPerFrame; });
    }
    std::vector<int16_t> take() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _out;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<int16_t> _out;
    long _mixed = 0;
};

struct Recording {
    std::vector<int16_t> samples;              // interleaved stereo
    std::vector<std::pair<long, long>> words;  // sample frames where a word sounds
};

class SpokenWordMixTest : public hometest::HomeTest {
protected:
    // Plays level 1 from its start for `seconds` through the disk driver.
    Recording record(double seconds, bool effects) {
        Recording r;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dataDir + "mix.raw").c_str(), 1);
        eng::AudioEngine* audio = eng::AudioEngine::getInstance();
        auto backend = std::make_unique<eng::SdlAudioBackend>();
        eng::SdlAudioBackend* sdl = backend.get();
        unsetenv("SDL_AUDIODRIVER");
        if (sdl->isSilent()) return r;
        int rate = 0, channels = 0;
        unsigned short format = 0;
        sdl->outputFormat(rate, format, channels);
        if (rate != kRate || channels != 2 || format != 0x8010 /* AUDIO_S16LSB */) return r;
        auto clock = std::make_shared<AudioClock>();
        sdl->setOutputTap([clock](const uint8_t* data, int bytes) { clock->tap(data, bytes); });
        audio->setBackend(std::move(backend));
        audio->setEffectsVolume(effects ? 1.0f : 0.0f);

        startLevel(1);
        const long frames = static_cast<long>(seconds * 60);
        long wordStart = -1;
        const long first = static_cast<long>(clock->take().size() / 2 / kSamplesPerFrame);
        for (long f = 1; f <= frames; ++f) {
            driver.step();
            if (!clock->waitFor(first + f)) break;
            const bool speaking = audio->isSpeaking();
            if (speaking && wordStart < 0) wordStart = f * kSamplesPerFrame;
            if (!speaking && wordStart >= 0) {
                r.words.emplace_back(wordStart, f * kSamplesPerFrame);
                wordStart = -1;
            }
        }
        audio->setBackend(nullptr);  // closes the mixer; the tap is gone
        r.samples = clock->take();
        // Only what followed the level start.
        const std::size_t skip = static_cast<std::size_t>(first * kSamplesPerFrame * 2);
        r.samples.erase(r.samples.begin(),
                        r.samples.begin() + static_cast<long>(std::min(skip, r.samples.size())));
        audio->setEffectsVolume(1.0f);
        return r;
    }
};

// Mean energy of the interleaved samples of sample frames [from, to).
double energy(const std::vector<int16_t>& samples, long from, long to) {
    double sum = 0;
    long n = 0;
    for (long i = from * 2; i < to * 2 && static_cast<std::size_t>(i) < samples.size(); ++i, ++n) {
        const double v = samples[static_cast<std::size_t>(i)] / 32768.0;
        sum += v * v;
    }
    return n > 0 ? sum / n : 0.0;
}

double db(double energy) {
    return 10.0 * std::log10(energy + 1e-12);
}

TEST_F(SpokenWordMixTest, EveryWordStandsAboveTheMusicAndNothingClips) {
    const Recording mix = record(14, true);
    if (mix.samples.empty()) GTEST_SKIP() << "no SDL disk audio driver";
    const Recording music = record(14, false);  // the same play with the effects muted
    ASSERT_GE(mix.words.size(), 2u) << "the first waves speak their words";
    ASSERT_EQ(mix.words.size(), music.words.size());

    int clipped = 0;
    for (int16_t s : mix.samples) clipped += (s >= 32767 || s <= -32768) ? 1 : 0;
    EXPECT_EQ(clipped, 0) << "samples at full scale";

    for (std::size_t w = 0; w < mix.words.size(); ++w) {
        const auto [from, to] = mix.words[w];
        // Word and music are unrelated sounds: their energies add.
        const double under = energy(music.samples, music.words[w].first, music.words[w].second);
        const double word = std::max(0.0, energy(mix.samples, from, to) - under);
        EXPECT_GT(db(word) - db(under), 6.0) << "word at " << from / double(kRate) << " s: " << db(word)
                                             << " dB over the music's " << db(under) << " dB";
    }
    // Between the words the music is back at its own level.
    const long end = static_cast<long>(music.samples.size() / 2);
    const long back = music.words.back().second + kRate;
    if (back + kRate / 2 < end) {
        EXPECT_GT(db(energy(music.samples, back, end)),
                  db(energy(music.samples, music.words.back().first, music.words.back().second)) + 6.0);
    }
}

}  // namespace
