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

// What the loading scene opens once its pictures are in; the numbers are the
// ones createScene(int, ...) takes.
enum class LoadingTarget : int {
    HomeWithPreload = -1,  // home, after loading what it shows (the launch)
    Home = 0,              // home at once, nothing loaded
    Puzzle = 1,            // the picture puzzle (set, puzzle)
    PuzzleAlbum = 2,       // the puzzle's album (set, page)
};

// The loading scene: an animation on a green background while the shared
// pictures load asynchronously and their sheets are registered, then the
// target scene.
class Loading : public eng::Layer {
public:
    static LoadingTarget _tag;
    static int _level;
    static int _num;

    // By number (-1, 0, 1, 2, as above); any other number opens home with
    // full preloading, with one log line.
    static eng::Scene* createScene(int tag, int level, int num);
    static eng::Scene* createScene(LoadingTarget target, int level, int num);
    // The target of a number; false (and `out` untouched) for an unknown one.
    static bool targetOf(int tag, LoadingTarget& out);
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
    static std::vector<std::string> picturesOf(LoadingTarget target, int level = 0);
    static std::vector<std::string> sheetsOf(LoadingTarget target, int level = 0);
    // For pages reached without the loading scene: loads the target's pictures and
    // registers its sheets at once (a synchronous load, the pictures decoded side by side).
    static void ensureSheets(LoadingTarget target, int level = 0);
    // The pictures a level of the word-shooting game builds from (its scenery and vehicle,
    // its word pictures, the shared explosion, hazard, coin and Tuppo sheets).
    static std::vector<std::string> levelPictures(int level);
    // Starts decoding the target's pictures ahead of need (no sheet is registered).
    static void prefetch(LoadingTarget target, int level = 0);
    // Drops the target's sheets and their pictures where no node uses them.
    static void releaseSheets(LoadingTarget target, int level = 0);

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
    LoadingTarget _workerTarget = LoadingTarget::HomeWithPreload;
    int _workerLevel = 0;
    std::weak_ptr<char> _workerAlive;
    // Main thread only.
    bool _sheetsParsed = false;
    bool _allArrived = false;
    // Expires with the layer, so that picture call-backs arriving later do nothing.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
