/*
 * Shows an animated waiting scene while the next page's pictures and sprite sheets come in, then
 * replaces it with that page. createScene keeps the target in statics, and shortly after onEnter,
 * replace requests the pictures and starts parsing the sheets' lists beside them.
 * startLoadingMainPlist counts the arrivals and updateInfo hands over the parsed lists; update
 * waits for both, registers the frames and leads on to replaceSceneWithPlist. The same path lists
 * serve ensureSheets, prefetch and releaseSheets, which work without a scene.
 */
#include "game/app/Loading.h"

#include <cstdio>
#include <utility>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Label.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/ProgressTo.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/PageRegistry.h"
#include "game/app/Resourses.h"

// One set for the whole process: createScene writes it and the layer reads it until the page is
// replaced, so only one loading scene may be under way at a time. The worker gets its own copies.
LoadingTarget Loading::_tag = LoadingTarget::HomeWithPreload;
int Loading::_level = 0;
int Loading::_num = 0;

namespace {

constexpr int kProgressTag = 4;
constexpr int kLabelTag = 5;

// At launch only what the home screen shows (and its dialog sheet): every other page
// loads its own pictures, and they are released when no page holds them any more.
const char* const kHomePictures[] = {
    "home/home.png",        "toastlayer/image/toast.png", "home/home_bj.png",          "home/h_tocard.png",
    "home/h_toparents.png", "home/home_draw_locked.png",  "home/home_draw_shipin.png",
};

// Each sheet's picture must also stand in kHomePictures under the same path with .png, because
// registerParsedSheets leaves out a sheet whose picture is not in the cache.
const char* const kHomeSheets[] = {
    "home/home.plist",
    "toastlayer/image/toast.plist",
};

// sheetsOf derives the sheet names from this list, so a picture without a sheet does not belong
// here; the backgrounds below are loaded as plain pictures and kept apart.
const char* const kAchievePictures[] = {
    "memorycardachieve/image/c_s1_achieve.png", "memorycardachieve/image/c_s2_achieve.png",
    "memorycardachieve/image/c_s3_achieve.png", "memorycardachieve/image/c_s4_achieve.png",
    "memorycardachieve/image/c_s5_achieve.png",
};

const char* const kAchieveBackgrounds[] = {
    "memorycardachieve/image/c_bg_01.png", "memorycardachieve/image/c_bg_02.png",
    "memorycardachieve/image/c_bg_03.png", "memorycardachieve/image/c_bg_04.png",
    "memorycardachieve/image/c_bg_05.png",
};

// The puzzle shows one set (a level's ten objects) at a time: its picture sheets.
std::vector<std::string> puzzleSheetPictures(int level) {
    // level counts from 0 here, and anything outside 0 to 4 falls back to the first set. Level 2
    // gives public/pic/p_s3_0001.png and memorycard/image/c_s3_01.png.
    if (level < 0 || level > 4) level = 0;
    const std::string n = std::to_string(level + 1);
    return {"public/pic/p_s" + n + "_0001.png", "memorycard/image/c_s" + n + "_01.png"};
}

template <std::size_t N>
void append(std::vector<std::string>& out, const char* const (&paths)[N]) {
    for (const char* path : paths) out.emplace_back(path);
}

std::string withExtension(const std::string& path, const char* extension) {
    // The part from the last dot on is exchanged: home/home.plist with .png gives home/home.png.
    std::size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

}  // namespace

// startLoadingMainPlist compares its count with the length of this list, so the same target and
// level must give the same list on each call. Home returns nothing, and level matters to Puzzle
// alone.
std::vector<std::string> Loading::picturesOf(LoadingTarget target, int level) {
    std::vector<std::string> out;
    switch (target) {
        case LoadingTarget::HomeWithPreload:
            append(out, kHomePictures);
            break;
        case LoadingTarget::Home:
            break;
        case LoadingTarget::Puzzle:
            out = puzzleSheetPictures(level);
            out.emplace_back("memorycard/image/c_bg.jpg");
            break;
        case LoadingTarget::PuzzleAlbum:
            append(out, kAchievePictures);
            append(out, kAchieveBackgrounds);
            break;
    }
    return out;
}

std::vector<std::string> Loading::sheetsOf(LoadingTarget target, int level) {
    std::vector<std::string> out;
    switch (target) {
        case LoadingTarget::HomeWithPreload:
            append(out, kHomeSheets);
            break;
        case LoadingTarget::Home:
            break;
        case LoadingTarget::Puzzle:
            for (const std::string& picture : puzzleSheetPictures(level))
                out.push_back(withExtension(picture, ".plist"));
            break;
        case LoadingTarget::PuzzleAlbum:
            for (const char* picture : kAchievePictures) out.push_back(withExtension(picture, ".plist"));
            break;
    }
    return out;
}

// Levels count from 1 here, unlike in puzzleSheetPictures; outside 1 to 5 the list is empty. The
// scenery paths come from the resource list itself, so a picture added there under the level's
// folder is picked up without a change here.
std::vector<std::string> Loading::levelPictures(int level) {
    std::vector<std::string> out;
    if (level < 1 || level > 5) return out;
    const std::string scenery = "flygame/s" + std::to_string(level) + "/pic/";
    auto add = [&](const char* path) {
        const std::string p(path);
        if (p.compare(0, scenery.size(), scenery) == 0) out.push_back(p);
    };
// The included list is expanded with these macros: image entries become calls of add, while plist
// and audio entries expand to nothing.
#define RES_IMAGE(member, path) add(path);
#define RES_PLIST(member, path)
#define RES_AUDIO(member, path)
#include "game/app/ResoursesList.inc"
#undef RES_IMAGE
#undef RES_PLIST
#undef RES_AUDIO
    out.push_back("public/pic/p_s" + std::to_string(level) + "_0001.png");
    for (const char* shared :
         {"flygame/baozha.png", "flygame/tuppo_actions.png", "flygame/dangeres.png", "flygame/jinbi.png"})
        out.emplace_back(shared);
    return out;
}

void Loading::ensureSheets(LoadingTarget target, int level) {
    // The pictures that are not in yet decode side by side; the sheets then find them.
    eng::TextureCache::getInstance()->addImagesNow(picturesOf(target, level));
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    for (const std::string& sheet : sheetsOf(target, level))
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) frames->addSpriteFramesWithFile(sheet);
}

// Requests just the pictures missing from the cache and waits for none of them. The sheets are not
// parsed, so ensureSheets or a loading scene still has to follow.
void Loading::prefetch(LoadingTarget target, int level) {
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    for (const std::string& picture : picturesOf(target, level))
        if (!textures->getTextureForKey(picture)) textures->addImageAsync(picture, nullptr);
}

void Loading::releaseSheets(LoadingTarget target, int level) {
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    for (const std::string& sheet : sheetsOf(target, level)) {
        if (!frames->removeSpriteFramesFromFileIfUnused(sheet)) continue;
        eng::Texture2D* texture = textures->getTextureForKey(withExtension(sheet, ".png"));
        // A count of 1 means that the cache's own reference is the last one, so no sprite is
        // showing the texture.
        if (texture && texture->getReferenceCount() == 1) textures->removeTexture(texture);
    }
}

// Checks the number before the cast, so that createScene passes on a known target. On false, out
// keeps its old value, and createScene relies on this for its fallback to HomeWithPreload.
bool Loading::targetOf(int tag, LoadingTarget& out) {
    switch (tag) {
        case static_cast<int>(LoadingTarget::HomeWithPreload):
        case static_cast<int>(LoadingTarget::Home):
        case static_cast<int>(LoadingTarget::Puzzle):
        case static_cast<int>(LoadingTarget::PuzzleAlbum):
            out = static_cast<LoadingTarget>(tag);
            return true;
        default:
            return false;
    }
}

eng::Scene* Loading::createScene(int tag, int level, int num) {
    LoadingTarget target = LoadingTarget::HomeWithPreload;
    // Home with its pictures is safe from anywhere: a stray number must not leave
    // the child on a loading scene that waits for nothing.
    if (!targetOf(tag, target)) eng::log("Loading: unknown target %d, opening the home screen", tag);
    return createScene(target, level, num);
}

eng::Scene* Loading::createScene(LoadingTarget target, int level, int num) {
    _tag = target;
    _level = level;
    _num = num;
    eng::Scene* scene = eng::Scene::create();
    Loading* layer = Loading::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

Loading::Loading() = default;

Loading::~Loading() {
    // The queued callbacks hold weak copies of _alive and test them before touching this, so it is
    // dropped first. The join has to follow, as the worker reads members of the layer; it can wait
    // until the sheets have been parsed.
    _alive.reset();
    if (loadThread.joinable()) loadThread.join();
    nextScene = nullptr;
}

bool Loading::init() {
    if (!eng::Layer::init()) return false;
    imageCount = 0;
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(Resourses::getInstance()->plist.home_shizi);

    const Resourses* res = Resourses::getInstance();
    eng::Director* director = eng::Director::getInstance();
    eng::Size visible = director->getVisibleSize();
    eng::Vec2 origin = director->getVisibleOrigin();

    eng::LayerColor* background = eng::LayerColor::create(eng::Color4B(201, 223, 180, 255));
    addChild(background, 0);

    eng::Sprite* loading = eng::Sprite::create(res->image.L_loading1);
    if (loading) {
        loading->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        addChild(loading, 1);
        eng::Animation* animation = eng::Animation::create();
        char name[64];
        for (int i = 1; i <= 8; ++i) {
            std::snprintf(name, sizeof name, "%s%d%s", "loading/image/L_loading", i, ".png");
            animation->addSpriteFrameWithFile(name);
        }
        animation->setDelayPerUnit(0.15f);
        loading->runAction(eng::RepeatForever::create(eng::Animate::create(animation)));
    }

    if (eng::Sprite* ringBackground = eng::Sprite::create(res->image.L_progress_bg)) {
        ringBackground->setPosition(960, 200);
        ringBackground->setScale(1.2f);
        ringBackground->setVisible(false);
        addChild(ringBackground, 1);
    }
    if (eng::Sprite* ringSprite = eng::Sprite::create(res->image.L_progress)) {
        eng::ProgressTimer* ring = eng::ProgressTimer::create(ringSprite);
        ring->setType(eng::ProgressTimer::Type::RADIAL);
        ring->setPosition(960, 200);
        ring->setScale(1.2f);
        ring->setVisible(false);
        addChild(ring, 1, kProgressTag);
    }
    if (eng::Label* label = eng::Label::createWithTTF("0%", res->font, 30)) {
        label->setPosition(960, 200);
        label->setVisible(false);
        addChild(label, 1, kLabelTag);
    }

    if (eng::Sprite* left = eng::Sprite::create(res->image.logo_left)) {
        left->setAnchorPoint(eng::Vec2(0, 1));
        left->setPosition(origin.x + 20, origin.y + visible.height - 20);
        addChild(left);
    }
    if (eng::Sprite* right = eng::Sprite::create(res->image.logo_right)) {
        right->setAnchorPoint(eng::Vec2(1, 1));
        right->setPosition(origin.x + visible.width - 20, origin.y + visible.height - 20);
        addChild(right);
    }
    return true;
}

void Loading::onEnter() {
    eng::Layer::onEnter();
    // The short delay lets onEnter finish before the scene can be replaced, which for Home happens
    // straight in replace.
    scheduleOnce(schedule_selector(Loading::replace), 0.01f);
}

void Loading::replace(float /*dt*/) {
    loadedCount = 0;
    if (_tag == LoadingTarget::Home) {
        replaceSceneWithPlist();
        return;
    }
    // The property lists are read while the pictures decode, so that registering them
    // once the last picture is in costs no extra frame.
    startSheetParsing();
    std::vector<std::string> pictures = picturesOf(_tag, _level);
    if (_tag == LoadingTarget::HomeWithPreload) {
        for (const std::string& picture : pictures) addImageAsync(picture);
        return;
    }
    // Pictures may arrive after this layer is gone. The weak copy expires with the layer, and the
    // callback then leaves this alone.
    std::weak_ptr<char> alive = _alive;
    for (const std::string& picture : pictures) {
        eng::TextureCache::getInstance()->addImageAsync(picture, [this, alive](eng::Texture2D* texture) {
            if (!alive.expired()) startLoadingMainPlist(texture);
        });
    }
}

void Loading::addImageAsync(std::string path) {
    ++imageCount;
    std::weak_ptr<char> alive = _alive;
    eng::TextureCache::getInstance()->addImageAsync(path, [this, alive](eng::Texture2D* texture) {
        if (!alive.expired()) startLoadingMainPlist(texture);
    });
}

// Runs as each picture's request finishes. The texture is not looked at, so whatever came counts
// as arrived; registerParsedSheets tests later which pictures are really there.
void Loading::startLoadingMainPlist(eng::Texture2D* /*texture*/) {
    framesReady.store(false);
    ++loadedCount;
    if (_tag == LoadingTarget::HomeWithPreload && imageCount > 0) {
        // 128000 / 1920 is about 66.67, the value reached with the last picture. With 3 of 7 in,
        // percent is 28.57 and the label reads 28%.
        float percent = static_cast<float>(loadedCount * 128000.0 / imageCount / 1920.0);
        if (auto* ring = dynamic_cast<eng::ProgressTimer*>(getChildByTag(kProgressTag)))
            ring->runAction(eng::ProgressTo::create(0.1f, percent));
        if (auto* label = dynamic_cast<eng::Label*>(getChildByTag(kLabelTag))) {
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
            label->setString(text);
        }
    }
    // Home at once waits for no picture.
    const int expected = _tag == LoadingTarget::HomeWithPreload ? imageCount
                         : _tag == LoadingTarget::Home          ? -1
                                                       : static_cast<int>(picturesOf(_tag, _level).size());
    // The last arrival alone gets here: the seventh for HomeWithPreload, the third for Puzzle, the
    // tenth for PuzzleAlbum. The count is at least 1 by now, so the -1 for Home is not matched.
    if (loadedCount == expected) {
        _allArrived = true;
        // A layer that was never entered has not started reading its sheets yet.
        startSheetParsing();
        scheduleUpdate();
    }
}

void Loading::startSheetParsing() {
#ifdef __EMSCRIPTEN__
    // The browser build has one thread: the sheets are read on the main thread.
    if (_director) return;
    // Setting it also marks the parsing as begun, so a second call returns at once.
    _director = eng::Director::getInstance();
    _workerTarget = _tag;
    _workerLevel = _level;
    _workerAlive = _alive;
    updateInfo();
#else
    // The thread stays joinable until the destructor joins it, even after it has finished, so one
    // layer starts at most one worker although both replace and startLoadingMainPlist call this.
    if (loadThread.joinable()) return;
    // Taken here: the worker must not be the one to create a Director.
    _director = eng::Director::getInstance();
    // Copied because a later createScene may change the statics while the worker runs. These
    // members must be set before the thread starts, as it reads them without a lock.
    _workerTarget = _tag;
    _workerLevel = _level;
    _workerAlive = _alive;
    loadThread = std::thread(&Loading::updateInfo, this);
#endif
}

// The expensive half of registering frames, reading and parsing the sheets'
// property lists, runs on the worker; it touches neither the sprite-frame cache
// nor the object pool (neither is safe from two threads), so the animation goes
// on meanwhile. The result reaches the main thread through the Director's queue;
// the frames are added there, against the textures already in the cache, only
// once every picture has arrived.
void Loading::updateInfo() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    auto parsed = std::make_shared<std::vector<ParsedSheet>>();
    for (const std::string& sheet : sheetsOf(_workerTarget, _workerLevel)) {
        ParsedSheet entry;
        // The frame cache names a sheet by its resolved path, as when it loads the file itself.
        entry.plist = files->fullPathForFilename(sheet);
        // Left unresolved: the texture is looked up under the path by which picturesOf requested
        // it.
        entry.picture = withExtension(sheet, ".png");
        entry.frames = files->getValueMapFromFile(sheet);
        parsed->push_back(std::move(entry));
    }
    std::weak_ptr<char> alive = _workerAlive;
    // _parsed and _sheetsParsed are set on the main thread, here by way of the queue, and so need
    // no lock.
    _director->performFunctionInMainThread([this, alive, parsed] {
        if (alive.expired()) return;
        _parsed = std::move(*parsed);
        _sheetsParsed = true;
    });
}

void Loading::registerParsedSheets() {
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    for (const ParsedSheet& sheet : _parsed) {
        // A picture that failed to load leaves its sheet out.
        eng::Texture2D* texture = textures->getTextureForKey(sheet.picture);
        // An empty map means that the list gave no frames. The sheet is skipped and the loop goes
        // on, so one bad file does not hold up the others.
        if (!texture || sheet.frames.empty()) continue;
        frames->addSpriteFramesWithDictionary(sheet.frames, texture, sheet.plist);
    }
    _parsed.clear();
}

void Loading::update(float /*dt*/) {
    // Pictures and sheets may finish in either order, and the frames need both, since they are cut
    // from the textures. Clearing _sheetsParsed makes the registration happen once, and the code
    // below goes on in the same call.
    if (_allArrived && _sheetsParsed && !framesReady.load()) {
        registerParsedSheets();
        _sheetsParsed = false;
        framesReady.store(true);
    }
    if (!framesReady.load()) return;
    unscheduleUpdate();
    framesReady.store(false);
    runAction(eng::Sequence::create(eng::DelayTime::create(0.01f),
                                    eng::CallFunc::create([this] { replaceSceneWithPlist(); })));
}

// Without a scene the method returns and the loading scene stays up. A page that is registered but
// could not be built is logged below.
void Loading::replaceSceneWithPlist() {
    eng::Scene* scene = nullptr;
    switch (_tag) {
        case LoadingTarget::HomeWithPreload:
        case LoadingTarget::Home:
            scene = GameApp::createHomeScene();
            break;
        case LoadingTarget::Puzzle:
        case LoadingTarget::PuzzleAlbum: {
            const PageId page = _tag == LoadingTarget::Puzzle ? PageId::Puzzle : PageId::PuzzleAlbum;
            PageRegistry* pages = PageRegistry::getInstance();
            scene = pages->createPage(page, _level, _num);
            // An unregistered page has said so already.
            if (!scene && !pages->hasPage(page)) return;
            break;
        }
    }
    if (!scene) {
        eng::log("Loading: target %d has no scene yet", static_cast<int>(_tag));
        return;
    }
    nextScene = scene;
    eng::Director* director = eng::Director::getInstance();
    // replaceScene needs a running scene to replace; without one the page becomes the first scene.
    if (director->getRunningScene()) {
        director->replaceScene(nextScene);
    } else {
        director->runWithScene(nextScene);
    }
}
