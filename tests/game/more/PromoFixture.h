/*
 * Gives the promotion page tests a running scene, a local HTTP server and helpers to open pages,
 * reach banners and wait for downloads. SetUp starts the server before it reads its address,
 * points both host variables at it and only then runs the first scene; TearDown drops the network
 * singletons before it stops the server. Tests change asset files through writeOverride before
 * they open a page, then call pumpUntilIdle when they need the pictures.
 */
#pragma once

// The promotion pages against the stand-in server on a free loopback port,
// on the generated asset folder (with an overrides folder searched first).

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/network/HttpClient.h"
#include "engine/ui/ScrollView.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/PromoPictures.h"
#include "game/more/VNHttpSingleton.h"
#include "tools/standin/StandinServer.h"

namespace promotest {

class PromoTest : public gametest::GameTestEnv {
protected:
    // The more-apps page, opened the way the game opens it.
    More* openMore(GameApp& app) {
        app.toMoreGame();
        driver.step();
        eng::Scene* running = driver.runningScene();
        if (!running || running->getChildren().empty()) return nullptr;
        return dynamic_cast<More*>(running->getChildren()[0]);
    }
    // Its banner strip and the banners in it.
    static eng::ScrollView* strip(More* page) {
        // Takes the first node found with the tag, and gives null when there is none or it is not
        // a scroll view.
        std::vector<eng::Node*> found = eng::testing::TestDriver::findAllByTag(page, More::kScrollViewTag);
        return found.empty() ? nullptr : dynamic_cast<eng::ScrollView*>(found[0]);
    }
    // i counts from 0. A missing strip, a missing child or a child of another type all give null.
    static BannerADS* banner(More* page, int i) {
        eng::ScrollView* view = strip(page);
        return view ? dynamic_cast<BannerADS*>(view->getContainer()->getChildByTag(More::kFirstBannerTag + i))
                    : nullptr;
    }

    // A failed start returns from here at once, leaving the hosts unset and no scene running.
    void SetUp() override {
        GameTestEnv::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths(
            {dataDir + "overrides/", std::string(TUPPO_ASSETS_DIR) + "/"});
        ASSERT_TRUE(server.start());
        pointAt(server.baseUrl());
        scene = eng::Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
    }

    // GoogleTest calls this even when SetUp stopped early, so a step added here must not count on
    // a started server.
    void TearDown() override {
        VNHttpSingleton::destroyInstance();
        eng::HttpClient::destroyInstance();
        PromoPictures::destroyInstance();
        unsetenv("TUPPO_ADS_HOST");
        unsetenv("TUPPO_GOODS_HOST");
        server.stop();
        GameTestEnv::TearDown();
    }

    // The final 1 replaces a value already set. setenv copies the text, so the argument may be a
    // temporary.
    static void pointAt(const std::string& host) {
        setenv("TUPPO_ADS_HOST", host.c_str(), 1);
        setenv("TUPPO_GOODS_HOST", host.c_str(), 1);
    }

    // Steps frames until `done` holds; real I/O, so bounded by wall time.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock, so one that already holds returns true without
        // a frame, and one met by the last step still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            driver.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Until every request sent so far has completed and its picture is stored.
    bool pumpUntilIdle(double seconds = 10.0) {
        return pumpUntil(
            [] {
                return eng::HttpClient::getInstance()->getPendingCount() == 0 &&
                       PromoPictures::getInstance()->getPendingCount() == 0;
            },
            seconds);
    }

    // A file that cannot be opened reads as an empty string, just like an empty file.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string bytes(const std::vector<unsigned char>& data) {
        return std::string(data.begin(), data.end());
    }

    void writeOverride(const std::string& relative, const std::string& text) {
        writeFile(dataDir + "overrides/" + relative, text);
        // Drops remembered lookups, so that a file found earlier in the assets folder is now taken
        // from the overrides.
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    tuppo::standin::StandinServer server;
    eng::Scene* scene = nullptr;
};

}  // namespace promotest
