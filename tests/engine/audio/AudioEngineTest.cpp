/*
 * Checks the audio engine at two levels: the calls the game makes, listed by a recording backend,
 * and real decoding and mixing through SDL_mixer on a dummy device. Both suites share a fixture
 * that starts a test driver, writes small sound files into a folder of its own and makes that
 * folder the only search path. A test then installs its backend before it plays anything, and
 * judges the result by the recorded lines, the count of playing effects or the driver's log. The
 * engine and FileUtils are singletons, so each test sets them up anew and ends the audio engine
 * afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "support/TestDriver.h"

using eng::AudioEngine;
using eng::RecordingAudioBackend;

namespace {

// A page that does what the game's pages do with sound.
class SoundLayer : public eng::Layer {
public:
    // The autorelease gives up the creator's reference, so the caller adds the layer to a scene
    // and does not release it.
    static SoundLayer* create() {
        auto* layer = new SoundLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onEnter() override {
        eng::Layer::onEnter();
        AudioEngine* audio = AudioEngine::getInstance();
        audio->playBackgroundMusic("sounds/music.mp3", true);
        audio->playEffect("sounds/click.wav");
        // The lambda captures nothing and asks for the engine again when it fires. The non-default
        // pan and gain make this call easy to tell from the click in the recorded list.
        scheduleOnce(
            [](float) {
                AudioEngine::getInstance()->playEffect("sounds/voice.mp3", false, 1.0f, -0.5f, 0.8f);
            },
            0.5f, "voice");
    }
    // The recorded list is compared in order, so music stops before effects here just as the
    // expected lines end.
    void onExit() override {
        AudioEngine::getInstance()->stopBackgroundMusic();
        AudioEngine::getInstance()->stopAllEffects();
        eng::Layer::onExit();
    }
};

// Binary mode keeps the bytes unchanged, which the sound headers and compressed data need.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// 16-bit mono PCM WAV of a short square wave.
std::string makeWav(int samples) {
    // WAV numbers are stored lowest byte first whatever the host's order: 22050 is 0x5622, so le32
    // gives the bytes 22 56 00 00.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    // The sign flips every 50 samples, so one wave takes 100 samples, about 220 Hz at 22050
    // samples a second. The cast keeps the two's complement bits: -8000 becomes 57536.
    for (int i = 0; i < samples; ++i) data += le16(static_cast<uint16_t>((i / 50) % 2 ? 8000 : -8000));
    // The RIFF size counts all that follows it, 36 header bytes plus the data: 4000 samples make
    // 8000 data bytes and a size of 8036. The byte rate 44100 is 22050 samples of 2 bytes on one
    // channel.
    return "RIFF" + le32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + le32(16) + le16(1) +
           le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16) + "data" +
           le32(static_cast<uint32_t>(data.size())) + data;
}

class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver starts from fresh engine singletons (FileUtils too), so it comes first.
        _driver = std::make_unique<eng::testing::TestDriver>();
        // The trailing slash matters, because the names below are appended directly. The process
        // id keeps parallel runs out of each other's files.
        _dir = std::string(TUPPO_BINARY_DIR) + "/test-tmp/audio-" + std::to_string(::getpid()) + "/";
        eng::FileUtils* files = eng::FileUtils::getInstance();
        ASSERT_TRUE(files->createDirectory(_dir + "sounds"));
        writeFile(_dir + "sounds/click.wav", makeWav(4000));
        writeFile(_dir + "sounds/music.mp3", readFixture("beep.mp3"));
        writeFile(_dir + "sounds/voice.mp3", readFixture("beep.mp3"));
        // This file exists, so looking it up succeeds and only decoding can fail. That separates
        // it from the missing-file case.
        writeFile(_dir + "sounds/broken.mp3", std::string(600, '\x5a'));
        files->setSearchPaths({_dir});
        // If the search path did not work, every later test would fail with a misleading audio
        // error, so the setup stops here instead.
        ASSERT_NE(files->fullPathForFilename("sounds/click.wav"), "");
    }
    // Runs in reverse of the setup: the audio engine ends before its files are deleted, and the
    // driver, which was made first, goes last.
    void TearDown() override {
        AudioEngine::end();
        eng::FileUtils::getInstance()->removeDirectory(_dir);
        _driver.reset();
    }
    // A fixture that cannot be opened gives an empty string rather than an error here.
    static std::string readFixture(const std::string& name) {
        std::ifstream in(std::string(TUPPO_SOURCE_DIR) + "/tests/engine/audio/data/" + name,
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    eng::testing::TestDriver& driver() { return *_driver; }
    std::unique_ptr<eng::testing::TestDriver> _driver;
    std::string _dir;
};

using AudioRecording = AudioFiles;

TEST_F(AudioRecording, ListsTheCallsOfAScene) {
    RecordingAudioBackend* recorder = AudioEngine::useRecordingBackend();
    eng::Director* director = driver().director();

    auto* scene = eng::Scene::create();
    scene->addChild(SoundLayer::create());
    director->runWithScene(scene);
    // Two steps enter the scene but stay short of the 0.5 s timer, so the click is recorded and
    // the voice is not.
    driver().step(2);
    EXPECT_TRUE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_EQ(recorder->callsOf("playEffect").size(), 1u) << "the voice is due only after 0.5 s";
    driver().stepSeconds(0.5);
    // Replacing the scene makes the layer exit, which adds the two stop lines at the end of the
    // list.
    director->replaceScene(eng::Scene::create());
    driver().step(2);

    // Effect ids count up from 1 for a new recorder, and the arguments the layer left out appear
    // with their defaults: pitch 1, pan 0, gain 1.
    std::vector<std::string> expected = {
        "playBackgroundMusic(sounds/music.mp3, loop=1)",
        "playEffect(sounds/click.wav, loop=0, pitch=1, pan=0, gain=1) -> 1",
        "playEffect(sounds/voice.mp3, loop=0, pitch=1, pan=-0.5, gain=0.8) -> 2",
        "stopBackgroundMusic()",
        "stopAllEffects()",
    };
    EXPECT_EQ(recorder->lines(), expected);
    EXPECT_FALSE(AudioEngine::getInstance()->isBackgroundMusicPlaying());

    recorder->clear();
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(AudioRecording, MissingFileLogsOnceAndPlayGoesOn) {
    RecordingAudioBackend* recorder = AudioEngine::useRecordingBackend();
    AudioEngine* audio = AudioEngine::getInstance();

    // Id 0 means the effect did not start. The second try fails the same way but must not log
    // again.
    EXPECT_EQ(audio->playEffect("sounds/nothing.wav"), 0u);
    EXPECT_EQ(audio->playEffect("sounds/nothing.wav"), 0u);
    audio->playBackgroundMusic("sounds/nomusic.mp3", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_NE(audio->playEffect("sounds/click.wav"), 0u);

    // Lines are counted per file name, so two failed plays of the effect give one line and the
    // music file gets a line of its own.
    int effectLines = 0, musicLines = 0;
    for (const std::string& line : driver().errorLines()) {
        if (line.find("sounds/nothing.wav") != std::string::npos) ++effectLines;
        if (line.find("sounds/nomusic.mp3") != std::string::npos) ++musicLines;
    }
    EXPECT_EQ(effectLines, 1);
    EXPECT_EQ(musicLines, 1);
    // Failed calls are recorded too: the game did make them.
    EXPECT_EQ(recorder->callsOf("playEffect").size(), 3u);
}

TEST_F(AudioRecording, MusicStateAndVolumes) {
    RecordingAudioBackend* recorder = AudioEngine::useRecordingBackend();
    AudioEngine* audio = AudioEngine::getInstance();

    audio->playBackgroundMusic("sounds/music.mp3");
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->setEffectsVolume(0.5f);
    audio->setBackgroundMusicVolume(7.0f);  // clamped
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    unsigned int id = audio->playEffect("sounds/click.wav", true);
    audio->stopEffect(id);
    audio->preloadEffect("sounds/voice.mp3");
    audio->unloadEffect("sounds/voice.mp3");

    // Volumes are recorded after clamping, so the 7 asked for appears as 1. The getters and
    // isBackgroundMusicPlaying leave no line.
    std::vector<std::string> expected = {
        "playBackgroundMusic(sounds/music.mp3, loop=0)",
        "pauseBackgroundMusic()",
        "resumeBackgroundMusic()",
        "setEffectsVolume(0.5)",
        "setBackgroundMusicVolume(1)",
        "playEffect(sounds/click.wav, loop=1, pitch=1, pan=0, gain=1) -> 1",
        "stopEffect(1)",
        "preloadEffect(sounds/voice.mp3)",
        "unloadEffect(sounds/voice.mp3)",
    };
    EXPECT_EQ(recorder->lines(), expected);

    // A fresh recorder for the next test starts empty and at full volume.
    RecordingAudioBackend* fresh = AudioEngine::useRecordingBackend();
    EXPECT_TRUE(fresh->calls().empty());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
}

// SDL_mixer for real, on SDL's dummy device (no sound card needed, but the
// files are decoded and mixed).
class SdlAudio : public AudioFiles {
protected:
    // The variable must be set before a backend is created, since SDL reads it when it opens the
    // device. The old value is copied because setenv may invalidate the pointer from getenv, and
    // the flag tells an unset variable from an empty one.
    void SetUp() override {
        AudioFiles::SetUp();
        const char* old = std::getenv("SDL_AUDIODRIVER");
        _oldDriver = old ? old : "";
        _hadDriver = old != nullptr;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // The base teardown ends the audio engine while the dummy driver is still selected. Only
        // then is the environment put back.
        AudioFiles::TearDown();
        if (_hadDriver) {
            setenv("SDL_AUDIODRIVER", _oldDriver.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }
    // The raw pointer is taken before the move, because the engine owns the backend from then on.
    // It must not be used once another backend is set or the engine has ended.
    eng::SdlAudioBackend* useSdl() {
        auto backend = std::make_unique<eng::SdlAudioBackend>();
        eng::SdlAudioBackend* raw = backend.get();
        AudioEngine::getInstance()->setBackend(std::move(backend));
        return raw;
    }
    std::string _oldDriver;
    bool _hadDriver = false;
};

TEST_F(SdlAudio, DecodesWavAndMp3AndOverlapsEffects) {
    eng::SdlAudioBackend* sdl = useSdl();
    ASSERT_FALSE(sdl->isSilent());
    AudioEngine* audio = AudioEngine::getInstance();

    std::vector<unsigned int> ids;
    // The effects loop so that none runs out before the count below. Odd turns play the WAV and
    // even ones the MP3, and the pan cycles through -1, 0 and 1.
    for (int i = 0; i < 40; ++i) {
        ids.push_back(audio->playEffect(i % 2 ? "sounds/click.wav" : "sounds/voice.mp3", true, 1.0f,
                                        (i % 3) - 1.0f, 0.5f));
        ASSERT_NE(ids.back(), 0u) << "effect " << i;
    }
    EXPECT_EQ(sdl->playingEffectCount(), 40) << "overlapping effects each keep a channel";
    EXPECT_GE(sdl->channelCount(), 40);
    audio->stopEffect(ids[3]);
    EXPECT_EQ(sdl->playingEffectCount(), 39);
    audio->stopAllEffects();
    EXPECT_EQ(sdl->playingEffectCount(), 0);

    // Pitch plays a resampled copy.
    EXPECT_NE(audio->playEffect("sounds/click.wav", false, 1.5f), 0u);
    EXPECT_NE(audio->playEffect("sounds/voice.mp3", false, 0.5f), 0u);
    EXPECT_EQ(sdl->playingEffectCount(), 2);
    audio->unloadEffect("sounds/click.wav");
    // Only the click is stopped. The slowed voice keeps playing, so the count goes from 2 to 1.
    EXPECT_EQ(sdl->playingEffectCount(), 1) << "unloading stops what still plays it";

    audio->playBackgroundMusic("sounds/music.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(driver().errorLines().empty());
}

TEST_F(SdlAudio, UndecodableFileFailsSoftlyOnce) {
    ASSERT_FALSE(useSdl()->isSilent());
    AudioEngine* audio = AudioEngine::getInstance();

    EXPECT_EQ(audio->playEffect("sounds/broken.mp3"), 0u);
    EXPECT_EQ(audio->playEffect("sounds/broken.mp3"), 0u);
    audio->playBackgroundMusic("sounds/broken.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_NE(audio->playEffect("sounds/click.wav"), 0u);
    int lines = 0;
    for (const std::string& line : driver().errorLines()) {
        if (line.find("broken.mp3") != std::string::npos) ++lines;
    }
    // Two effect plays and one music play of the same file fail, yet they share a single error
    // line.
    EXPECT_EQ(lines, 1);
}

TEST_F(SdlAudio, WithoutDeviceFallsBackToSilentAndSaysSoOnce) {
    // Replaces the dummy driver chosen in the setup. The teardown still restores the original
    // value, which was saved before either change.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The flag is static and outlives a backend, so an earlier report in this process silences
    // this one. It must be read before the first backend is created.
    bool saidBefore = eng::SdlAudioBackend::noDeviceReported();
    eng::SdlAudioBackend* first = useSdl();
    EXPECT_TRUE(first->isSilent());
    eng::SdlAudioBackend* second = useSdl();
    EXPECT_TRUE(second->isSilent());
    int lines = 0;
    for (const std::string& line : driver().logLines()) {
        if (line.find("no audio device") != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, saidBefore ? 0 : 1);

    // Silent, but the game sees the same ids and failures.
    AudioEngine* audio = AudioEngine::getInstance();
    // Without a device an existing file still gets an id and a missing one still gives 0, so game
    // code takes the same path either way.
    EXPECT_NE(audio->playEffect("sounds/click.wav"), 0u);
    EXPECT_EQ(audio->playEffect("sounds/nothing.wav"), 0u);
    audio->playBackgroundMusic("sounds/music.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

}  // namespace
