#pragma once

// The autoplay bot's hands and eyes: the real game on headless GL (a GameSession),
// ways to reach a page, tap a node, photograph the screen into the build directory
// (autoplay/<test>-NN-name.png, with the texture and memory figures of the moment)
// and gather the log's error lines. Each autoplay test derives its fixture from it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "GameSession.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureFormats.h"
#include "game/DialogTaps.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/app/ScoringSystem.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/AirShipBullet.h"
#include "game/flygame/AirShipGuidedBullet.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameGUI.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"
#include "game/flygame/TostLayer.h"
#include "game/flygame/WinLayer.h"
#include "game/memorycard/MemoryCard.h"

class AutoplayBot : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<e2e::GameSession>(std::string(), e2e::GameSession::View::HeadlessGL);
        if (!session->hasView()) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        shotDir = std::string(TUPPO_BINARY_DIR) + "/autoplay/";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            shotPrefix = info->name();
        std::error_code ignored;
        std::filesystem::create_directories(shotDir, ignored);
        FlyGameLayer::isShowAchieve = false;
    }
    void TearDown() override { session.reset(); }

    eng::testing::TestDriver& driver() { return session->driver(); }

    // Steps until the page is on the stage, within `frames` of game time. Frames on a
    // loading scene do not count: it waits for real I/O (bounded by wall time instead).
    bool reach(const std::string& page, int frames = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int counted = 0;
        while (session->currentPage() != page && counted < frames &&
               std::chrono::steady_clock::now() < deadline) {
            if (session->currentPage() != "Loading") ++counted;
            const auto before = std::chrono::steady_clock::now();
            session->step();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
            if (ms > slowestStepMs) slowestStepMs = ms;
            checkNewPage();
            std::this_thread::yield();
        }
        return session->currentPage() == page;
    }

    // Texture memory a page may hold: the budget of a low-end phone, half of it where the
    // pictures come as compressed copies (the GL takes ASTC).
    static constexpr std::size_t kTextureBudget = std::size_t(96) << 20;
    static constexpr std::size_t kCompressedTextureBudget = std::size_t(48) << 20;
    static std::size_t textureBudget() {
        return eng::TextureFormats::takesAstc() ? kCompressedTextureBudget : kTextureBudget;
    }

    // On the first drawn frame of each page: every sprite that shows has its picture
    // (a texture on the GPU) and the textures fit the budget. A frame missing from its
    // sheet shows in the pages' own error lines (collectErrors).
    void checkNewPage() {
        const std::string page = session->currentPage();
        if (page == checkedPage) return;
        checkedPage = page;
        // The longest frame on the way in (the page's synchronous build and loads among them).
        entryMs = slowestStepMs;
        slowestStepMs = 0;
        eng::Scene* scene = driver().runningScene();
        if (!scene) return;
        std::vector<std::string> bare;
        std::function<void(eng::Node*)> visit = [&](eng::Node* node) {
            if (!node->isVisible()) return;
            if (auto* sprite = dynamic_cast<eng::Sprite*>(node)) {
                const eng::Size& size = sprite->getContentSize();
                eng::Texture2D* texture = sprite->getTexture();
                if (size.width > 0 && size.height > 0 && (!texture || texture->getName() == 0))
                    bare.push_back(std::string(typeid(*sprite).name()) + " tag " +
                                   std::to_string(sprite->getTag()));
            }
            for (eng::Node* child : node->getChildren()) visit(child);
        };
        visit(scene);
        EXPECT_TRUE(bare.empty()) << page << " drew " << bare.size() << " sprites without a picture, first "
                                  << (bare.empty() ? "" : bare.front());
        const std::size_t bytes = eng::TextureCache::getInstance()->getTotalTextureBytes();
        EXPECT_LE(bytes, textureBudget()) << page << " holds " << bytes / 1048576.0 << " MiB of textures";
        ++pagesChecked;
    }

    template <class T>
    T* layer() {
        eng::Scene* scene = driver().runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    static eng::Vec2 centreOf(const eng::Node* node) {
        const eng::Size& size = node->getContentSize();
        return node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
    }

    void tapNode(const eng::Node* node) {
        if (node) driver().tap(centreOf(node));
    }

    // The screen at 1920 x 1080 into the build directory; it must be a picture, not a blank.
    void shot(const std::string& name) {
        checkNewPage();
        EXPECT_LE(eng::TextureCache::getInstance()->getTotalTextureBytes(), textureBudget())
            << name << ": textures over the budget";
        collectErrors();
        char file[256];
        std::snprintf(file, sizeof file, "%s-%02d-%s.png", shotPrefix.c_str(), ++shots, name.c_str());
        eng::Image* image = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        ASSERT_NE(image, nullptr) << name;
        EXPECT_TRUE(image->saveToFile(shotDir + file, true)) << name;
        std::set<uint32_t> colours;
        const uint8_t* px = image->getData();
        for (int y = 0; y < image->getHeight(); y += 8)
            for (int x = 0; x < image->getWidth(); x += 8) {
                const uint8_t* p = px + (static_cast<std::size_t>(y) * image->getWidth() + x) * 4;
                colours.insert((uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) |
                               uint32_t(p[2] >> 3));
            }
        EXPECT_GT(colours.size(), 20u) << name << " is nearly blank (" << file << ")";
        char figures[240];
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        const double mib = 1024.0 * 1024.0;
        std::snprintf(
            figures, sizeof figures,
            "%-20s %-14s %4zu textures %7.1f MiB  resident %6.1f MiB  peak %6.1f MiB  entry %5.1f ms",
            name.c_str(), session->currentPage().c_str(), cache->getCachedTextureCount(),
            cache->getTotalTextureBytes() / mib, e2e::residentBytes() / mib, e2e::peakResidentBytes() / mib,
            entryMs);
        visited.push_back(figures);
    }

    void collectErrors() {
        const std::string page = session->currentPage();
        for (const std::string& line : driver().errorLines()) errors.push_back(page + ": " + line);
        driver().clearLog();
    }

    // Home, by the page's own way back (Back key), or by the shared navigation when it has none.
    void backHome(const std::string& from) {
        driver().pressBack();
        if (reach("HomeLayer", 90)) return;
        if (session->currentPage() == "MemoryCard" || session->currentPage() == "ChooseDraw") {
            driver().pressBack();
            if (reach("HomeLayer", 90)) return;
        }
        ADD_FAILURE() << "Back did not lead home from " << from << " (on " << session->currentPage() << ")";
        session->app().gotoHome();
        reach("HomeLayer", 30);
    }

    HomeLayer* home() { return layer<HomeLayer>(); }

    // The parents' gate over the page, as a grown-up meets it: a wrong sum first
    // (the gate stays and asks anew), then the right one; photographed once when
    // `shotName` is given. False when no gate came up.
    bool passGate(const std::string& shotName = std::string()) {
        ParentsGateLayer* gate = gametest::waitForGate(driver());
        if (!gate) return false;
        if (!shotName.empty()) shot(shotName);
        if (!gametest::answerGate(driver(), false)) return false;
        EXPECT_EQ(ParentsGateLayer::current(), gate) << "a wrong sum closed the gate";
        EXPECT_EQ(gate->gate().wrongAnswers(), 1);
        if (!shotName.empty()) shot(shotName + "-wrong");
        if (!gametest::answerGate(driver(), true)) return false;
        session->step(2);
        return ParentsGateLayer::current() == nullptr;
    }

    // Holds a finger on the right target of each wave until the level is won.
    bool winLevel(FlyGameLayer* play) {
        const int waves = play->model->waveCount;
        for (int wave = 1; wave <= waves; ++wave) {
            for (int i = 0; i < 80 * 60 && play->model->playState != 2; ++i) session->step();
            if (play->model->playState != 2) return false;
            int guard = 0;
            while (play->model->playState == 2 && ++guard < 100) {
                Enemy* right = nullptr;
                for (Enemy* target : play->targets)
                    if (target->getKey() == play->model->rightIndex && target->getIsEnable()) right = target;
                if (!right) return false;
                const eng::Vec2 at = right->getParent()->convertToWorldSpace(right->getPosition());
                driver().touchDown(at);
                for (int i = 0; i < 90 && play->model->playState == 2; ++i) session->step();
                driver().touchUp(at);
                session->step();
            }
        }
        return play->model->levelWon;
    }

    // --- the word-shooting game, played one shell at a time ---

    // The controller of the running level, null on any other page.
    FlyGameLayer* playLayer() {
        auto* scene = dynamic_cast<FlyGameScene*>(driver().runningScene());
        return scene ? scene->getGameLayer() : nullptr;
    }

    static eng::Vec2 worldOf(const eng::Node* node) {
        return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                 : node->getPosition();
    }

    // The session's recording audio backend: every effect the game asked for.
    static eng::RecordingAudioBackend* audio() { return eng::AudioEngine::getInstance()->getRecorder(); }
    static std::size_t audioMark() { return audio() ? audio()->calls().size() : 0; }
    static int effectsSince(std::size_t mark, const std::string& path) {
        if (!audio()) return 0;
        int n = 0;
        const std::vector<eng::AudioCall>& calls = audio()->calls();
        for (std::size_t i = mark; i < calls.size(); ++i)
            if (calls[i].method == "playEffect" && calls[i].path == path) ++n;
        return n;
    }

    // The right target of the wave (right = true) or the first wrong one that can still be hit.
    static Enemy* waveTarget(FlyGameLayer* play, bool right) {
        for (Enemy* target : play->targets)
            if (target->getIsEnable() && !target->isDying() &&
                (target->getKey() == play->model->rightIndex) == right)
                return target;
        return nullptr;
    }

    template <class T>
    static int childrenOf(eng::Node* parent) {
        int n = 0;
        for (eng::Node* child : parent->getChildren())
            if (dynamic_cast<T*>(child)) ++n;
        return n;
    }

    // Steps until a wave opens, then lets its targets finish floating in so that a
    // straight shell meets the one it was aimed at.
    bool waitForWave(FlyGameLayer* play, int settleFrames = 130) {
        for (int i = 0; i < 80 * 60 && play->model->playState != 2; ++i) session->step();
        if (play->model->playState != 2) return false;
        for (int i = 0; i < settleFrames && play->model->playState == 2; ++i) session->step();
        return play->model->playState == 2;
    }

    // One tap on a target fires one shell; steps until it has landed. True if it took a hit.
    bool shootOnce(Enemy* target) {
        const int hp = target->getHp();
        driver().tap(worldOf(target));
        for (int i = 0; i < 120 && target->getHp() == hp; ++i) session->step();
        return target->getHp() < hp;
    }

    // Shoots the wave's right target down, one tap per shell. False if it would not die.
    bool shootDown(FlyGameLayer* play) {
        Enemy* right = waveTarget(play, true);
        if (!right) return false;
        right->retain();
        for (int tries = 0; tries < 3 * right->getFullHp() + 3 && !right->isDying(); ++tries)
            shootOnce(right);
        const bool dead = right->isDying();
        right->release();
        return dead;
    }

    // One tap on a wrong target; steps until the shell has bounced off it (the error sound).
    bool shootWrong(FlyGameLayer* play) {
        Enemy* wrong = waveTarget(play, false);
        if (!wrong) return false;
        const std::size_t mark = audioMark();
        driver().tap(worldOf(wrong));
        for (int i = 0; i < 120 && effectsSince(mark, "flygame/audio/s_error.wav") == 0; ++i) session->step();
        return effectsSince(mark, "flygame/audio/s_error.wav") > 0;
    }

    // Lets the preview run, tapping each card as soon as it may be tapped (the next one
    // then comes sooner). Returns the number of cards tapped.
    int tapThroughPreview(FlyGameLayer* play, int maxFrames = 90 * 60) {
        int tapped = 0;
        for (int i = 0; i < maxFrames && play->touchMode == 1; ++i) {
            Enemy* card = play->previewCard;
            if (card && play->getPreviewisClickenable() && card->getIsEnable()) {
                driver().tap(worldOf(card));
                ++tapped;
            } else {
                session->step();
            }
        }
        return tapped;
    }

    // Taps one of the HUD's items (a button's touch area, the language switch, the guided shells).
    void tapHud(FlyGameLayer* play, int item, int inner = -1) {
        eng::Node* node = play->gui ? play->gui->getChildByTag(item) : nullptr;
        if (node && inner >= 0) node = node->getChildByTag(inner);
        ASSERT_NE(node, nullptr) << "HUD item " << item;
        tapNode(node);
    }

    std::unique_ptr<e2e::GameSession> session;
    std::string shotDir;
    std::string shotPrefix = "autoplay";
    int shots = 0;
    std::string checkedPage;
    double slowestStepMs = 0;
    double entryMs = 0;
    int pagesChecked = 0;
    std::vector<std::string> visited;
    std::vector<std::string> errors;
};
