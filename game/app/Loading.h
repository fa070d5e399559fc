#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/core/Layer.h"

namespace eng {
class Director;
class Scene;
class Texture2D;
}  // namespace eng

// The loading scene: an animation on a green background while the shared
// pictures load asynchronously and their sheets are registered, then the
// target scene. Targets: -1 home with full preloading, 0 home at once,
// 1 puzzle game, 2 puzzle album.
class Loading : public eng::Layer {
public:
    static int _tag;
    static int _level;
    static int _num;

    static eng::Scene* createScene(int tag, int level, int num);
    ENG_CREATE_FUNC(Loading)
    ~Loading() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    void addImageAsync(std::string path);
    // Completion of every picture request, on the main thread; a failed load
    // (null) still counts as arrived.
    void startLoadingMainPlist(eng::Texture2D* texture);
    // Reads and parses the target's sheets on loadThread, off the frame loop (see Loading.cpp).
    void updateInfo();
    void replace(float dt);
    void replaceSceneWithPlist();

    // Pictures and sheets of a target, in request order; level picks the puzzle's set (0..4).
    static std::vector<std::string> picturesOf(int tag, int level = 0);
    static std::vector<std::string> sheetsOf(int tag, int level = 0);
    // For pages reached without the loading scene: loads the target's pictures and
    // registers its sheets at once (a synchronous load, the pictures decoded side by side).
    static void ensureSheets(int tag, int level = 0);
    // The pictures a level of the word-shooting game builds from (its scenery and vehicle,
    // its word pictures, the shared explosion, hazard, coin and Tuppo sheets).
    static std::vector<std::string> levelPictures(int level);
    // Starts decoding the target's pictures ahead of need (no sheet is registered).
    static void prefetch(int tag, int level = 0);
    // Drops the target's sheets and their pictures where no node uses them.
    static void releaseSheets(int tag, int level = 0);

    eng::RefPtr<eng::Scene> nextScene;
    int imageCount = 0;
    std::thread loadThread;
    int loadedCount = 0;
    std::atomic<bool> framesReady{false};

protected:
    Loading();

private:
    void startSheetParsing();
    void registerParsedSheets();

    struct ParsedSheet {
        std::string plist;
        std::string picture;
        eng::ValueMap frames;
    };
    // Handed from loadThread to the main thread through the Director's queue.
    std::vector<ParsedSheet> _parsed;
    // Set before loadThread starts and only read by it afterwards: the worker
    // must not read _tag (a later createScene rewrites it) nor _alive (the
    // destructor resets it while the worker may still run).
    eng::Director* _director = nullptr;
    int _workerTag = 0;
    int _workerLevel = 0;
    std::weak_ptr<char> _workerAlive;
    // Main thread only.
    bool _sheetsParsed = false;
    bool _allArrived = false;
    // Expires with the layer, so that picture call-backs arriving later do nothing.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
