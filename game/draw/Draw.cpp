/*
 * Runs a page where a child either rubs colour onto a word picture or draws over a photo. init()
 * builds the nodes according to scene_type, so the mode must be set before create(). Touch
 * handlers turn one finger's moves into strokes on a DrawNode and strike nearby coverage points
 * off a list. Once less than a third remain, success() replaces the clipped painting with a
 * draggable picture on springs, and the arrows or replay lead back through leavePicture() to
 * initShape(). In photo mode loadPhoto() places the photo, and sharing saves a cropped screenshot
 * first.
 */
#include "game/draw/Draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <utility>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/GLView.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJointSpring.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"
#include "game/app/ParentsGateLayer.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/mengbanLayer.h"
#include "game/platform/share/ShareSDK.h"
#include "game/platform/share/ShareSettings.h"
#include "game/platform/umeng/MobClickCpp.h"

// Shared by the class rather than held per page: createScene() writes it before the layer exists,
// and the handlers read it again on each call.
DrawMode Draw::scene_type = DrawMode::Colouring;
// Copied into photoPath by init() in photo mode, so it has to be filled before the page is
// created. Later photos arrive through takePhotoEnd() and leave it unchanged.
std::string Draw::_path;
int Draw::_frame_index = 0;
// The page that static callbacks such as photoPicked() reach. It is a bare pointer that owns
// nothing; init() sets it and the destructor clears it.
Draw* Draw::_draw = nullptr;
// Colouring paint lands left of and above the finger, so the hand does not hide it. A touch at
// (1200, 460) paints at (960, 640), the centre of the picture.
const eng::Vec2 Draw::kPaintOffset(-240.0f, 180.0f);
// Spans x from 510 to 1410 and y from 240 to 1040, so its centre is (960, 640), the same as
// kPictureCentre. Moving one without the other would put the picture off centre in the shared
// image.
const eng::Rect Draw::kShotRect(510.0f, 240.0f, 900.0f, 800.0f);

namespace {

// All four spring anchors carry this one tag, which lets removeFinishedPicture() find them without
// keeping a list.
constexpr int kSpringAnchorTag = 1007;
constexpr int kPaletteZ = 123456;
constexpr int kMarkerZ = 123457;
constexpr int kMenuZ = 123456;
constexpr int kPenZ = 100000;
constexpr int kSparkleZ = 123466;
constexpr int kOverlayZ = 200000;
// Used for both the clipper and the finished picture, so the picture takes the painting's place in
// the drawing order.
constexpr int kClipperZ = 2;
constexpr float kBrushRadius = 35.0f;
constexpr float kInkRadius = 9.0f;
// Slightly more than the grid step of 50 and wider than the brush radius of 35: a point up to 16
// units beyond the edge of the paint still counts as covered.
constexpr float kCoverageReach = 51.0f;
constexpr int kCoverageStep = 50;
// A coverage point lies where the picture is solid; paint counts where the
// clipper shows it (its alpha threshold, 0.05).
constexpr int kCoveragePointAlpha = 128;
// 0.05 of the alpha range 0 to 255 is 12.75, so 13 is the first whole value above the threshold.
// Change it together with setAlphaThreshold() in init().
constexpr int kPaintAlpha = 13;
// How much of the picture a coverage point needs around it (design pixels, each way).
constexpr float kCoverageMargin = 15.0f;
constexpr std::size_t kMinCoveragePoints = 6;
constexpr float kSpringStiffness = 5000000.0f;
// Strokes are baked into the ink's texture when a touch ends, and during a long
// stroke once this many vertices (about 30 brush or 50 ink segments) are unbaked,
// so that a frame never draws more than that many however long the child paints.
constexpr std::size_t kBakeAfterVertices = 2500;

const char* const kMusic = "public/audio/tuya_bg_effect.mp3";
const char* const kBrushSound = "draw/audio/d_huahua_bshua.mp3";
const char* const kSuccessSound = "draw/audio/d_success.mp3";
const char* const kSparkleFile = "draw/image/d_texiaohuahua.plist";
const char* const kConfettiFile = "draw/image/d_zhixie2.plist";
const char* const kUnusablePhotoPicture = "draw/image/d_Camera0001.png";
const char* const kUnusablePhotoSound = "flygame/audio/s_error.wav";
// Photos are decoded at most this large on a side (the page shows them at 900 x 800).
constexpr int kPhotoMaxSide = 2048;
const char* const kSharedPrefix = "rewardHeadDrawed";
// Shared pictures kept in the writable directory and in the share folder.
constexpr std::size_t kKeptSharedPictures = 5;
const char* const kShareText = "《Tuppo学单词》太好玩了，快来和我一起玩吧！";

const eng::Vec2 kPictureCentre(960.0f, 640.0f);

// The voice id is dropped, so these sounds cannot be stopped later. brushDraw() calls the engine
// directly because it needs the id.
void playEffect(const std::string& path) {
    eng::AudioEngine::getInstance()->playEffect(path);
}

// The word pictures and the overlay's panel live in sheets the loading scene
// registers; a page opened without it (tools, tests) registers them itself.
eng::SpriteFrame* frameNamed(const std::string& name, const char* sheet) {
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    eng::SpriteFrame* frame = cache->getSpriteFrameByName(name);
    // Checking whether the sheet is already registered keeps a name that the sheet lacks from
    // causing the file to be read again on each request.
    if (!frame && sheet && !cache->isSpriteFramesWithFileLoaded(sheet)) {
        cache->addSpriteFramesWithFile(sheet);
        frame = cache->getSpriteFrameByName(name);
    }
    return frame;
}

// Ten pictures share a sheet: indexes 0 to 9 give p_s1_0001.plist, and index 23 gives
// p_s3_0001.plist.
std::string pictureSheet(int pictureIndex) {
    char sheet[64];
    std::snprintf(sheet, sizeof sheet, "public/pic/p_s%d_0001.plist", pictureIndex / 10 + 1);
    return sheet;
}

// Returns null when the frame cannot be found, and callers must handle that: initShape() puts a
// blank sprite in its place, while success() goes on without a picture.
eng::Sprite* pictureSprite(const std::string& frameName, int pictureIndex) {
    eng::SpriteFrame* frame = frameNamed(frameName, pictureSheet(pictureIndex).c_str());
    if (!frame) {
        eng::log("Draw: picture frame %s is missing", frameName.c_str());
        return nullptr;
    }
    return eng::Sprite::createWithSpriteFrame(frame);
}

// Paint and ink are baked over the screen (their parents fill it from (0, 0)): the
// design area, which the screenshot cuts from, and whatever more of it is visible.
void bakeOverTheScreen(eng::DrawNode* ink) {
    eng::Director* director = eng::Director::getInstance();
    const eng::Rect design(eng::Vec2::ZERO, director->getWinSize());
    ink->setBakeArea(
        design.unionWithRect(eng::Rect(director->getVisibleOrigin(), director->getVisibleSize())));
}

// Only the vertices added since the last bake count, so a long stroke is baked again each time
// another 2500 have gathered.
void bakeIfLong(eng::DrawNode* ink) {
    if (ink && ink->getVertexCount() - ink->getBakedVertexCount() >= kBakeAfterVertices) ink->bake();
}

// The bounding box is compared in the parent's coordinates, so the point is converted to the
// parent's space and not the node's own. Transparent corners of an image count as hits.
bool hitTest(const eng::Node* node, const eng::Vec2& worldPoint) {
    if (!node) return false;
    eng::Vec2 local = node->getParent() ? node->getParent()->convertToNodeSpace(worldPoint) : worldPoint;
    return node->getBoundingBox().containsPoint(local);
}

// The same image serves the normal and the pressed look. The tag matters, since item() has no
// other way to find the button again.
eng::MenuItemImage* imageItem(const std::string& file, const eng::MenuCallback& callback, int tag) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(file, file, callback);
    if (item) item->setTag(tag);
    return item;
}

// What the share SDK needs before it shares at all: without it the button
// would only ever lead to an error, so it never shows.
bool sharingOn() {
    return !ShareSettings::appKey().empty() && ShareSettings::isWeixinOn();
}

}  // namespace

// Only writes to the log; the page does not change with the outcome. Any code other than start and
// success is logged as an error.
void shareCallback(int /*platform*/, int stCode, std::string& /*errorMsg*/) {
    if (stCode == umeng::social::kShareStart) {
        eng::log("#### HelloWorld 开始分享");
    } else if (stCode == umeng::social::kShareSuccess) {
        eng::log("#### HelloWorld 分享成功");
    } else {
        eng::log("#### HelloWorld 分享出错");
    }
}

// ---------------------------------------------------------------- creation

eng::Scene* Draw::createScene(int type) {
    // A plain number may match no mode, and casting it unchecked would leave scene_type with a
    // value that the mode tests in this class do not expect.
    if (type != static_cast<int>(DrawMode::Colouring) && type != static_cast<int>(DrawMode::Photo)) {
        eng::log("Draw: no drawing mode %d, opening the colouring page", type);
        return createScene(DrawMode::Colouring);
    }
    return createScene(static_cast<DrawMode>(type));
}

eng::Scene* Draw::createScene(DrawMode mode) {
    // Has to come before Draw::create(), because init() chooses which nodes to build from it.
    scene_type = mode;
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    // setUpPhysics() and hangOnSprings() look the world up through the page and quietly do nothing
    // when there is none.
    eng::PhysicsWorld::attachTo(scene);
    Draw* layer = Draw::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 0);
    return scene;
}

Draw* Draw::create() {
    auto* layer = new (std::nothrow) Draw();
    // If init() fails the layer is deleted at once, and its destructor also takes back the _draw
    // pointer that init() may already have set.
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Draw::~Draw() {
    // When one drawing page replaces another, the new page may have registered itself before the
    // old one is destroyed. The test keeps the old page from wiping the new one's pointer.
    if (_draw == this) _draw = nullptr;
}

bool Draw::init() {
    if (!eng::Layer::init()) return false;

    if (scene_type == DrawMode::Photo) {
        photoPath = _path;
        photoInk = eng::DrawNode::create();
        if (photoInk) {
            bakeOverTheScreen(photoInk);
            // One above the photo's 499, so the ink stays on top of whichever photo loadPhoto()
            // puts in.
            addChild(photoInk, 500, kPhotoInkTag);
        }
    }

    _draw = this;
    photoReady = true;
    // An x of zero means that no stroke is under way; brushDraw() and onTouchesMoved() test for it
    // before they draw a segment.
    lastBrushPoint = eng::Vec2::ZERO;
    // -1 means that no finger owns the stroke. Otherwise this holds the id of the one touch that
    // draws.
    drawTouchId = -1;
    colorClick = true;
    objClick = true;
    // Has to run before buildMenu(), which takes the first brush image for the colour word button.
    fillPathLists();

    eng::LayerColor* paper = eng::LayerColor::create(eng::Color4B(255, 254, 250, 255));
    clipper = eng::ClippingNode::create();
    paintLayer = eng::LayerColor::create(eng::Color4B(255, 204, 204, 255));
    brushNode = eng::DrawNode::create();
    if (!paper || !clipper || !paintLayer || !brushNode || (scene_type == DrawMode::Photo && !photoInk))
        return false;
    addChild(paper, 0, kPaperTag);
    _paper = paper;
    clipper->setAlphaThreshold(0.05f);
    addChild(clipper, kClipperZ);
    clipper->addChild(paintLayer, 2);
    if (scene_type == DrawMode::Photo) {
        // In photo mode initShape() does not run and the clipper gets no stencil. This white sheet
        // at 3 hides the clipper at 2 and gives the photo a plain ground.
        if (eng::LayerColor* cover = eng::LayerColor::create(eng::Color4B(255, 255, 255, 255))) {
            addChild(cover, 3);
            _cover = cover;
        }
    }

    pictureIndex = 0;
    readPictureFrames();
    pastels = {eng::Color3B(202, 224, 135), eng::Color3B(255, 140, 140), eng::Color3B(255, 230, 111),
               eng::Color3B(153, 222, 249), eng::Color3B(196, 140, 190), eng::Color3B(255, 185, 89)};

    colourIndex = 0;
    // The order is a contract: colourIndex selects from this list and from the sound, image and
    // pen tip lists in fillPathLists().
    penColours = {eng::Color3B(255, 0, 0),  eng::Color3B(255, 97, 0),  eng::Color3B(255, 255, 0),
                  eng::Color3B(0, 255, 0),  eng::Color3B(0, 255, 255), eng::Color3B(0, 0, 255),
                  eng::Color3B(139, 0, 255)};
    buildPalette();
    buildMenu();
    bakeOverTheScreen(brushNode);
    // As a child of paintLayer, which is itself inside the clipper, the brush is cut to the
    // picture's outline along with the pastel ground beneath it.
    paintLayer->addChild(brushNode, 10);
    completedPictures.clear();
    if (scene_type == DrawMode::Colouring) initShape();
    // At index 0 with nothing completed this hides both arrows. In photo mode they stay hidden,
    // since nothing there shows them again.
    menuShowOrHide();

    // One sparkle per brush move: read its description once.
    const std::string sparklePath = eng::FileUtils::getInstance()->fullPathForFilename(kSparkleFile);
    _sparkle = eng::FileUtils::getInstance()->getValueMapFromFile(kSparkleFile);
    _sparkleDir = eng::FileUtils::getDirectoryOfPath(sparklePath);

    addTouchListeners();
    return true;
}

// The lists run parallel to penColours. Index 3, for example, is green throughout:
// d_huahua_lv.mp3, d_green.mp3, d_green.png and d_penpoint_0004.png. A new colour needs an entry
// in each of them and a larger count in buildPalette().
void Draw::fillPathLists() {
    pickSounds = {"draw/audio/d_huahua_hong.mp3",  "draw/audio/d_huahua_cheng.mp3",
                  "draw/audio/d_huahua_huang.mp3", "draw/audio/d_huahua_lv.mp3",
                  "draw/audio/d_huahua_qing.mp3",  "draw/audio/d_huahua_lan.mp3",
                  "draw/audio/d_huahua_zi.mp3"};
    colourWordSounds = {"draw/audio/d_red.mp3",   "draw/audio/d_orange.mp3", "draw/audio/d_yellow.mp3",
                        "draw/audio/d_green.mp3", "draw/audio/d_cyan.mp3",   "draw/audio/d_blue.mp3",
                        "draw/audio/d_purple.mp3"};
    brushImages = {"draw/image/d_red.png",   "draw/image/d_orange.png", "draw/image/d_yellow.png",
                   "draw/image/d_green.png", "draw/image/d_cyan.png",   "draw/image/d_blue.png",
                   "draw/image/d_purple.png"};
    penTips.clear();
    for (int i = 1; i <= 7; ++i) {
        char path[48];
        std::snprintf(path, sizeof path, "draw/image/d_penpoint_%04d.png", i);
        penTips.push_back(path);
    }
}

void Draw::readPictureFrames() {
    // Each slot starts as an empty string, so a picture whose word is missing leaves a gap and
    // does not shift those after it. kPictureCount must be at least 50, as the loops below write
    // up to index 49.
    pictureFrames.assign(kPictureCount, std::string());
    eng::FileUtils* files = eng::FileUtils::getInstance();
    for (int level = 0; level < 5; ++level) {
        char file[64];
        std::snprintf(file, sizeof file, "memorycard/image/c_objectinfo%d.plist", level);
        eng::ValueMap info = files->getValueMapFromFile(file);
        for (int num = 0; num < 10; ++num) {
            char key[16];
            std::snprintf(key, sizeof key, "obj%d", num);
            auto entries = info.find(key);
            std::string word;
            // The entry must be a list whose second element is a map holding the word. The type
            // checks let a badly formed file end in a log line and an empty slot.
            if (entries != info.end() && entries->second.getType() == eng::Value::Type::VECTOR &&
                entries->second.asValueVector().size() > 1) {
                const eng::Value& entry = entries->second.asValueVector()[1];
                if (entry.getType() == eng::Value::Type::MAP) {
                    auto found = entry.asValueMap().find("word");
                    if (found != entry.asValueMap().end()) word = found->second.asString();
                }
            }
            if (word.empty()) {
                eng::log("Draw: %s has no word for %s", file, key);
                continue;
            }
            // Level 2 and obj3 fill slot 23; the word "cat" would be stored as "cat_0001.png".
            // animationFrames() and wordSound() rely on the word standing first in this name.
            pictureFrames[static_cast<std::size_t>(level * 10 + num)] = word + "_0001.png";
        }
    }
}

void Draw::buildPalette() {
    palette.clear();
    for (int i = 0; i < 7; ++i) {
        eng::Sprite* swatch = eng::Sprite::create("draw/image/d_white.png");
        // A blank sprite stands in for an image that fails to load, so palette keeps seven entries
        // and its indexes still match the colours.
        if (!swatch) swatch = eng::Sprite::create();
        swatch->setColor(penColours[static_cast<std::size_t>(i)]);
        swatch->setAnchorPoint(eng::Vec2(0, 1));
        // The swatches stand 265 apart by their left edges: the first at x 65, the last at 65 + 6
        // * 265 = 1655.
        swatch->setPosition(eng::Vec2(65.0f + 265.0f * i, 200.0f));
        addChild(swatch, kPaletteZ, i);
        palette.push_back(swatch);
    }
    eng::Sprite* marker = eng::Sprite::create("draw/image/d_hover.png");
    if (!marker) marker = eng::Sprite::create();
    marker->setAnchorPoint(eng::Vec2(0, 1));
    // Starts on the first swatch to agree with colourIndex, which init() has just set to 0.
    marker->setPosition(palette[0]->getPosition());
    addChild(marker, kMarkerZ, kMarkerTag);
}

void Draw::buildMenu() {
    menu = eng::Menu::create();
    if (!menu) return;
    menu->setPosition(eng::Vec2::ZERO);
    addChild(menu, kMenuZ);
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();

    auto add = [this](eng::MenuItem* item, const eng::Vec2& position, const eng::Vec2& anchor, float scale) {
        if (!item) return;
        item->setAnchorPoint(anchor);
        item->setPosition(position);
        item->setScale(scale);
        menu->addChild(item);
    };
    const eng::Vec2 topLeft(0, 1);
    const eng::Vec2 centre(0.5f, 0.5f);
    add(imageItem(
            "public/ui/p_ui_back1.png", [this](eng::Ref* s) { backHome(s); }, kBackTag),
        eng::Vec2(65, 1056), topLeft, 1.1f);
    eng::MenuItem* share = imageItem(
        "draw/image/d_wxshare.png", [this](eng::Ref* s) { share_menu(s); }, kShareTag);
    add(share, eng::Vec2(origin.x + visible.width - 125, origin.y + visible.height / 2), centre, 1.5f);
    if (share) {
        // Stays hidden until onTouchesMoved() has put the first ink on a photo, and then appears
        // only if sharing is set up.
        share->setVisible(false);
        share->setEnabled(false);
    }
    shareItem = share;
    add(imageItem(
            "flygame/gui/w_replay.png", [this](eng::Ref* s) { replay(s); }, kReplayTag),
        eng::Vec2(1747, 1066), topLeft, 1.0f);
    add(imageItem(
            "draw/image/d_left_icon.png", [this](eng::Ref* s) { leftMenu(s); }, kLeftTag),
        eng::Vec2(-150, 550), topLeft, 1.0f);
    add(imageItem(
            "draw/image/d_right_icon.png", [this](eng::Ref* s) { rightMenu(s); }, kRightTag),
        eng::Vec2(1772, 550), topLeft, 1.0f);
    eng::MenuItem* word = imageItem(
        brushImages[0], [this](eng::Ref* s) { colorWord(s); }, kColourWordTag);
    add(word, eng::Vec2::ZERO, centre, 0.9f);
    // Called after both buttons are in the menu, because it finds them by tag and returns without
    // moving anything if either is absent.
    placeColourWord();
    if (word && scene_type == DrawMode::Photo) {
        word->setVisible(false);
        word->setEnabled(false);
    }
}

// Gives null when there is no menu, no child with the tag, or a child that is not a menu item, so
// callers have to test the result.
eng::MenuItem* Draw::item(int tag) const {
    return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(tag)) : nullptr;
}

void Draw::placeColourWord() {
    eng::MenuItem* word = item(kColourWordTag);
    eng::MenuItem* replayItem = item(kReplayTag);
    if (!word || !replayItem) return;
    const eng::Size size = word->getContentSize();
    // With a replay image 100 wide at scale 1 and a word image 200 wide and 100 high, x is 1747 -
    // 20 - 100 - 50 = 1577 and y is 1080 - 50 - 20 = 1010. The word images may differ in size, so
    // setCurbrush() repeats this after each swap.
    const float x = replayItem->getPositionX() - 20 - size.width / 2 -
                    replayItem->getContentSize().width * replayItem->getScale() / 2;
    word->setPosition(eng::Vec2(x, 1080 - size.height / 2 - 20));
}

void Draw::addTouchListeners() {
    auto* touches = eng::EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<eng::Touch*>& t, eng::Event*) { onTouchesBegan(t); };
    touches->onTouchesMoved = [this](const std::vector<eng::Touch*>& t, eng::Event*) { onTouchesMoved(t); };
    touches->onTouchesEnded = [this](const std::vector<eng::Touch*>& t, eng::Event*) { onTouchesEnded(t); };
    // A cancelled touch must end the stroke too; otherwise drawTouchId would keep its old value
    // and onTouchesBegan() would refuse the next stroke.
    touches->onTouchesCancelled = [this](const std::vector<eng::Touch*>& t, eng::Event*) {
        onTouchesEnded(t);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::EventKeyboard::KeyCode key, eng::Event*) {
        if (key == eng::EventKeyboard::KeyCode::KEY_BACK) backHome(nullptr);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void Draw::onEnter() {
    eng::Layer::onEnter();
    umeng::MobClickCpp::startLevel("tuya");
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    if (audio->isBackgroundMusicPlaying()) audio->stopBackgroundMusic();
    audio->playBackgroundMusic(kMusic, true);
    setUpPhysics();
    // The first photo loads a second after the page enters, through the same loadPhoto() that
    // later picks use.
    if (scene_type == DrawMode::Photo)
        runAction(eng::Sequence::create(eng::DelayTime::create(1.0f),
                                        eng::CallFunc::create([this] { loadPhoto(); })));
}

void Draw::onExit() {
    umeng::MobClickCpp::finishLevel("tuya");
    eng::Layer::onExit();
}

void Draw::setUpPhysics() {
    eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(this);
    // The flag is set only once a world has been found, so entering without one leaves the setup
    // to be tried on the next entry.
    if (!world || _physicsReady) return;
    _physicsReady = true;  // the edge box is built once, however often the page enters
    // Without gravity, only the springs and the child's finger move the finished picture.
    world->setGravity(eng::Vec2(0, 0));
    world->setSpeed(1.0f);
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    eng::PhysicsBody* edge = eng::PhysicsBody::createEdgeBox(eng::Size(visible.width - 5, visible.height - 5),
                                                             eng::PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
    edge->setGroup(1);
    eng::Node* edgeNode = eng::Node::create();
    edgeNode->setPosition(origin + eng::Vec2(visible.width / 2, visible.height / 2));
    edge->attachTo(edgeNode);
    addChild(edgeNode);
}

// ---------------------------------------------------------------- touches

int Draw::swatchAt(const eng::Vec2& point) const {
    for (std::size_t i = 0; i < palette.size(); ++i)
        if (hitTest(palette[i], point)) return static_cast<int>(i);
    return -1;
}

// The flag is set through a bare pointer by an action that runs on this page, so it has to be a
// member of the page and not a local variable.
void Draw::reopenAfter(bool* flag) {
    runAction(
        eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([flag] { *flag = true; })));
}

void Draw::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    eng::Touch* touch = touches.front();
    const eng::Vec2 at = touch->getLocation();
    // colorWord() uses the same gate. A colour's pick sound and its spoken word therefore cannot
    // start within a second of each other.
    if (colorClick) {
        setCurbrush(at);
        colorClick = false;
        reopenAfter(&colorClick);
    }
    // A touch that begins on a swatch only picks a colour; it does not start a stroke, even if the
    // finger then slides onto the picture.
    if (swatchAt(at) >= 0) return;
    // One finger draws at a time. Others are ignored until the owner lifts, which keeps lines from
    // jumping between two fingers.
    if (drawTouchId != -1) return;
    drawTouchId = touch->getID();
    if (!pictureDone) addPen(at);
    // Stored with the same offset that onTouchesMoved() adds, so the first segment starts where
    // the paint belongs and not under the finger.
    lastBrushPoint = scene_type == DrawMode::Colouring ? at + kPaintOffset : at;
}

void Draw::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    for (eng::Touch* touch : touches) {
        if (touch->getID() != drawTouchId) continue;
        const eng::Vec2 point =
            touch->getLocation() + (scene_type == DrawMode::Colouring ? kPaintOffset : eng::Vec2::ZERO);
        // The pen follows the finger itself, without the paint offset, which is why it moves by
        // the touch's delta and not to the point computed above.
        movePen(touch->getDelta());
        // After success() the finger may still be down; the rest of its moves leave no paint and
        // no sparkles.
        if (!pictureDone) {
            if (scene_type == DrawMode::Colouring) brushDraw(point);
            lizi(point);
        }
        if (scene_type == DrawMode::Photo && photoReady && photoInk && lastBrushPoint.x != 0) {
            photoInk->drawSegment(lastBrushPoint, point, kInkRadius,
                                  eng::Color4F(penColours[static_cast<std::size_t>(colourIndex)], 1.0f));
            lastBrushPoint = point;
            bakeIfLong(photoInk);
            if (shareItem && !shareItem->isVisible() && sharingOn()) {
                shareItem->setVisible(true);
                shareItem->setEnabled(true);
            }
        }
        // Receives the painted point, not the finger's, because coverage has to be measured where
        // the colour lands.
        moverectPoint(point);
    }
}

void Draw::onTouchesEnded(const std::vector<eng::Touch*>& touches) {
    for (eng::Touch* touch : touches) {
        if (touch->getID() != drawTouchId) continue;
        // Clears the start point, so that no segment can join the end of this stroke to the next
        // one.
        lastBrushPoint = eng::Vec2::ZERO;
        stopBrushSound();
        removePen();
        drawTouchId = -1;
        if (brushNode) brushNode->bake();
        if (photoInk) photoInk->bake();
    }
}

// ---------------------------------------------------------------- pen and brush

void Draw::addPen(eng::Vec2 point) {
    // An existing pen is kept: creating a second would overwrite the pointers and leave the first
    // pair on the page, out of removePen()'s reach.
    if (swatchAt(point) >= 0 || pen) return;
    pen = eng::Sprite::create("draw/image/d_pen.png");
    penTip = eng::Sprite::create(penTips[static_cast<std::size_t>(colourIndex)]);
    for (eng::Sprite* part : {pen, penTip}) {
        if (!part) continue;
        part->setAnchorPoint(eng::Vec2(0.8f, 0.2f));
        part->setPosition(point);
        if (scene_type == DrawMode::Photo) part->setVisible(false);
    }
    if (pen) addChild(pen, kPenZ, kPenTag);
    if (penTip) addChild(penTip, kPenZ + 1, kPenTipTag);
}

void Draw::movePen(eng::Vec2 delta) {
    // Worked out on each move, so the pen disappears on the first move after success() has set
    // pictureDone, even in the middle of a stroke.
    const bool shown = !pictureDone && scene_type == DrawMode::Colouring;
    for (eng::Sprite* part : {pen, penTip}) {
        if (!part) continue;
        part->setPosition(part->getPosition() + delta);
        part->setVisible(shown);
    }
}

void Draw::removePen() {
    if (pen) pen->removeFromParentAndCleanup(true);
    if (penTip) penTip->removeFromParentAndCleanup(true);
    // addPen() does nothing while pen is set, and movePen() uses both pointers, so they must not
    // go on naming sprites that have left the page.
    pen = nullptr;
    penTip = nullptr;
}

void Draw::brushDraw(eng::Vec2 point) {
    // The gate stays closed for 0.2 seconds, so the sound restarts at most five times a second
    // however quickly moves arrive.
    if (!brushSoundGate) {
        brushSoundGate = true;
        // One brush voice at a time: the next stroke sound replaces the last.
        stopBrushSound();
        _brushVoice = eng::AudioEngine::getInstance()->playEffect(kBrushSound);
        runAction(eng::Sequence::create(eng::DelayTime::create(0.2f),
                                        eng::CallFunc::create([this] { brushSoundGate = false; })));
    }
    // Each segment joins the previous point to this one, so a fast finger leaves a continuous line
    // and not separate dots.
    if (lastBrushPoint.x != 0 && brushNode) {
        brushNode->drawSegment(lastBrushPoint, point, kBrushRadius,
                               eng::Color4F(penColours[static_cast<std::size_t>(colourIndex)], 1.0f));
        lastBrushPoint = point;
        bakeIfLong(brushNode);
    }
}

void Draw::stopBrushSound() {
    // Zero stands for no voice, which makes a repeated call harmless: brushDraw() and
    // onTouchesEnded() both call this without checking.
    if (_brushVoice) eng::AudioEngine::getInstance()->stopEffect(_brushVoice);
    _brushVoice = 0;
}

// Makes a new particle system for each move from the description init() has read. Each one removes
// itself when finished, so no list of them is kept.
void Draw::lizi(eng::Vec2 point) {
    if (_sparkle.empty()) return;
    eng::ParticleSystem* sparkle = eng::ParticleSystem::createWithDictionary(_sparkle, _sparkleDir);
    if (!sparkle) return;
    const eng::Color4F colour(penColours[static_cast<std::size_t>(colourIndex)], 1.0f);
    // Start and end get the same colour, which replaces the file's own colours and keeps the
    // sparkles in the pen's colour throughout.
    sparkle->setStartColor(colour);
    sparkle->setEndColor(colour);
    sparkle->setBlendFunc(eng::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    sparkle->setAutoRemoveOnFinish(true);
    sparkle->setPosition(point);
    addChild(sparkle, kSparkleZ);
}

void Draw::setCurbrush(eng::Vec2 point) {
    const int i = swatchAt(point);
    if (i < 0) return;
    if (auto* word = dynamic_cast<eng::MenuItemImage*>(item(kColourWordTag))) {
        word->setNormalImageFile(brushImages[static_cast<std::size_t>(i)]);
        word->setSelectedImageFile(brushImages[static_cast<std::size_t>(i)]);
        // The new image may have a different size, so the button is placed again to keep its gap
        // from the replay button and the top edge.
        placeColourWord();
        // Ends on 0.9, the scale buildMenu() gave the button, so repeated picks do not make it
        // grow.
        word->runAction(
            eng::Sequence::create(eng::ScaleTo::create(0.3f, 0.99f), eng::ScaleTo::create(0.3f, 0.9f)));
    }
    playEffect(pickSounds[static_cast<std::size_t>(i)]);
    colourIndex = i;
    if (eng::Node* marker = getChildByTag(kMarkerTag))
        marker->setPosition(palette[static_cast<std::size_t>(i)]->getPosition());
}

void Draw::colorWord(eng::Ref* /*sender*/) {
    if (!colorClick) return;
    playEffect(colourWordSounds[static_cast<std::size_t>(colourIndex)]);
    colorClick = false;
    reopenAfter(&colorClick);
}

// ---------------------------------------------------------------- pictures and coverage

void Draw::initShape() {
    pictureDone = false;
    wordTaps = 0;
    const std::string& frameName = pictureFrames[static_cast<std::size_t>(pictureIndex)];
    eng::Sprite* shape = pictureSprite(frameName, pictureIndex);
    // A blank sprite keeps the code below free of null checks and still gives the clipper a
    // stencil.
    if (!shape) shape = eng::Sprite::create();
    shape->setPosition(kPictureCentre);
    shape->setScale(1.4f);
    stencil = shape;
    // Must run before the pulse starts, as it records the resting scale of 1.4 that onPicture()
    // goes on using.
    getrectPoints();
    // Grows from 1.4 to 1.54 and shrinks by the inverse factor, which brings the stencil back to
    // the size the coverage grid was laid for.
    stencil->runAction(
        eng::Sequence::create(eng::ScaleBy::create(0.3f, 1.1f), eng::ScaleBy::create(0.3f, 1.0f / 1.1f)));
    clipper->setStencil(stencil);
    // Six ground colours repeat over the pictures: picture 7 uses entry 1, the same as picture 1.
    paintLayer->setColor(pastels[static_cast<std::size_t>(pictureIndex % 6)]);
}

void Draw::getrectPoints() {
    coveragePoints.clear();
    if (stencil) {
        _stencilScale = stencil->getScaleX();
        // A stencil without a picture (a bare rectangle) counts as a whole.
        _shape.load(stencil->getSpriteFrame());
        // The grid lies over the picture as it is drawn (its scale before the pulse),
        // and keeps only the points where the picture is.
        const eng::Size size = stencil->getContentSize();
        const float scale = stencil->getScaleX();
        const eng::Size drawn(size.width * scale, size.height * scale);
        // The lower left corner of the drawn picture. For a 400 x 300 image at scale 1.4, drawn is
        // 560 x 420 and origin is (680, 430), which gives 12 columns by 9 rows, or 108 candidate
        // points.
        const eng::Vec2 origin = stencil->getPosition() - eng::Vec2(drawn.width / 2, drawn.height / 2);
        // A point counts where a brush laid inside the lines reaches it: on the
        // picture with some of it around; slivers count only if nothing else does.
        std::vector<eng::Vec2> slivers;
        for (int i = 0; i < drawn.width; i += kCoverageStep) {
            for (int j = 0; j < drawn.height; j += kCoverageStep) {
                const eng::Vec2 point = origin + eng::Vec2(static_cast<float>(i), static_cast<float>(j));
                if (!onPicture(point, kCoveragePointAlpha)) continue;
                bool inside = true;  // (a bare rectangle has no slivers)
                for (const eng::Vec2& d : {eng::Vec2(kCoverageMargin, 0), eng::Vec2(-kCoverageMargin, 0),
                                           eng::Vec2(0, kCoverageMargin), eng::Vec2(0, -kCoverageMargin)})
                    inside = inside && (!_shape.isLoaded() || onPicture(point + d, kCoveragePointAlpha));
                (inside ? coveragePoints : slivers).push_back(point);
            }
        }
        // Guards against thin pictures with hardly any solid middle. Four inner points and nine
        // slivers make a list of 13; with six inner points the slivers are left out.
        if (coveragePoints.size() < kMinCoveragePoints)
            coveragePoints.insert(coveragePoints.end(), slivers.begin(), slivers.end());
    }
    // The starting count is kept because moverectPoint() shrinks the list. With a total of 0 it
    // does not call success().
    coverageTotal = static_cast<int>(coveragePoints.size());
    coverageReached = false;
}

bool Draw::onPicture(const eng::Vec2& point, int minAlpha) const {
    if (!stencil) return false;
    const eng::Size size = stencil->getContentSize();
    // Uses the recorded resting scale, not the stencil's current one, so that the opening pulse
    // does not shift the answer.
    const float scale = _stencilScale > 0 ? _stencilScale : 1.0f;
    // Turns a page position into the image's own units. For a 400 x 300 image at scale 1.4, the
    // point (1100, 640) is 140 right of centre, so 140 / 1.4 + 200 = 300 across and 150 up.
    const eng::Vec2 local =
        (point - stencil->getPosition()) / scale + eng::Vec2(size.width / 2, size.height / 2);
    // A shape whose pixels cannot be read counts as its whole rectangle.
    if (!_shape.isLoaded())
        return local.x >= 0 && local.y >= 0 && local.x < size.width && local.y < size.height;
    return _shape.alphaAt(local) >= minAlpha;
}

// Takes at most one point off the list per move, then compares what is left with the total. Of 30
// points, 10 left is not enough, since 3 * 10 is not below 30, but 9 left ends the picture.
void Draw::moverectPoint(eng::Vec2 point) {
    // Paint beside the picture is clipped away: it covers nothing.
    if (onPicture(point, kPaintAlpha)) {
        for (auto it = coveragePoints.begin(); it != coveragePoints.end(); ++it) {
            if (it->distance(point) < kCoverageReach) {
                // Erasing invalidates the iterator, so the loop has to stop here and cannot go on
                // to a second point.
                coveragePoints.erase(it);
                break;
            }
        }
    }
    // remaining / total < 1/3, in integers so that exactly a third does not count.
    if (!coverageReached && coverageTotal > 0 &&
        3 * static_cast<int>(coveragePoints.size()) < coverageTotal) {
        // Set before success() runs, so later moves cannot start it again for the same picture.
        // getrectPoints() resets it.
        coverageReached = true;
        success();
    }
}

void Draw::success() {
    if (scene_type != DrawMode::Colouring) return;
    playEffect(kSuccessSound);
    pictureDone = true;
    // A replayed picture can be finished more than once, and the search keeps its index from being
    // listed twice. menuShowOrHide() reads this list to decide on the right arrow.
    if (std::find(completedPictures.begin(), completedPictures.end(), pictureIndex) ==
        completedPictures.end())
        completedPictures.push_back(pictureIndex);
    // Hides the stencil's cut-out and the paint together, leaving room for the full picture added
    // below. leavePicture() shows the clipper again.
    clipper->setVisible(false);

    if (eng::Sprite* picture =
            pictureSprite(pictureFrames[static_cast<std::size_t>(pictureIndex)], pictureIndex)) {
        picture->setPosition(kPictureCentre);
        picture->setScale(1.4f);
        const eng::Size size = picture->getContentSize();
        // The body covers 80 percent of the drawn picture: an image 400 wide gets a box of 0.8 *
        // 400 * 1.4 = 448.
        eng::PhysicsBody* body =
            eng::PhysicsBody::createBox(eng::Size(0.8f * size.width * 1.4f, 0.8f * size.height * 1.4f));
        body->setTag(kPictureTag);
        body->setGroup(0);
        body->setCategoryBitmask(1);
        body->setContactTestBitmask(2);
        body->setCollisionBitmask(2);
        // The springs pull at points away from the centre and could turn the picture; with
        // rotation off it stays upright.
        body->setRotationEnable(false);
        // Damping takes speed out of the swing, so the picture settles and does not bounce on its
        // springs indefinitely.
        body->setLinearDamping(2.0f);
        body->attachTo(picture);
        // Has to come before hangOnSprings(), which gives up unless the body already belongs to a
        // world.
        addChild(picture, kClipperZ, kPictureTag);
        animatePicture(picture);
        hangOnSprings(picture);
        addWordListener(picture);
    }

    if (eng::ParticleSystem* confetti = eng::ParticleSystem::create(kConfettiFile)) {
        confetti->setDuration(3.0f);
        confetti->setPosVar(eng::Vec2(400, 0));
        confetti->setPosition(eng::Vec2(960, 1200));
        confetti->setAutoRemoveOnFinish(true);
        addChild(confetti, 20);
    }

    // Both delayed steps run on the right arrow, so the arrows and replay,
    // which stop its actions, cancel them.
    eng::MenuItem* right = item(kRightTag);
    if (!right) return;
    // The last picture has no successor, so after five seconds the overlay appears in place of a
    // move to the next one.
    if (pictureIndex == kPictureCount - 1) {
        right->runAction(eng::Sequence::create(eng::DelayTime::create(5.0f),
                                               eng::CallFunc::create([this] { mengban(0); })));
        return;
    }
    // The child can move on at once; if nobody taps, the page moves on by itself after ten
    // seconds.
    right->setVisible(true);
    right->runAction(
        eng::Sequence::create(eng::DelayTime::create(10.0f), eng::CallFunc::create([this, right] {
                                  removeFinishedPicture();
                                  rightMenu(right);
                              })));
}

std::vector<std::string> Draw::animationFrames() const {
    std::vector<std::string> names;
    const std::string& frameName = pictureFrames[static_cast<std::size_t>(pictureIndex)];
    char file[64];
    std::snprintf(file, sizeof file, "flygame/flygamelevel%d.plist", pictureIndex / 10 + 1);
    eng::ValueMap level = eng::FileUtils::getInstance()->getValueMapFromFile(file);
    auto enemys = level.find("enemys");
    if (enemys == level.end() || enemys->second.getType() != eng::Value::Type::VECTOR) return names;
    for (const eng::Value& entry : enemys->second.asValueVector()) {
        if (entry.getType() != eng::Value::Type::MAP) continue;
        const eng::ValueMap& record = entry.asValueMap();
        auto name = record.find("name_en");
        if (name == record.end()) continue;
        const std::string word = name->second.asString();
        // Accepts the first record whose word begins the frame name, so "cat" matches
        // "cat_0001.png". An empty word would match anything and is skipped.
        if (word.empty() || frameName.compare(0, word.size(), word) != 0) continue;
        auto frames = record.find("frame");
        int n = frames == record.end() ? 0 : frames->second.asInt();
        // No picture has more than a handful of frames; a damaged count would drive the loop below.
        constexpr int kMaxPictureFrames = 32;
        if (n > kMaxPictureFrames) {
            eng::log("Draw: invalid frame count %d for %s in %s; using %d", n, word.c_str(), file,
                     kMaxPictureFrames);
            n = kMaxPictureFrames;
        }
        for (int i = 0; i < n; ++i) {
            // With three or more frames the still picture is left out. For "cat", a count of 3
            // gives cat_0001_2.png and cat_0001_3.png, a count of 2 gives cat_0001.png and
            // cat_0001_2.png, and a count of 0 gives nothing.
            if (i == 0 && n >= 3) continue;
            char frame[96];
            if (i == 0)
                std::snprintf(frame, sizeof frame, "%s_0001.png", word.c_str());
            else
                std::snprintf(frame, sizeof frame, "%s_0001_%d.png", word.c_str(), i + 1);
            names.push_back(frame);
        }
        break;
    }
    return names;
}

void Draw::animatePicture(eng::Sprite* picture) {
    std::vector<eng::SpriteFrame*> frames;
    const std::string sheet = pictureSheet(pictureIndex);
    for (const std::string& name : animationFrames()) {
        if (eng::SpriteFrame* frame = frameNamed(name, sheet.c_str()))
            frames.push_back(frame);
        else
            eng::log("Draw: animation frame %s is missing", name.c_str());
    }
    // Without usable frames the picture simply stays still; the sound and the springs work
    // regardless.
    if (frames.empty()) return;
    eng::Animation* animation = eng::Animation::createWithSpriteFrames(frames, 0.2f);
    // Two frames take 2 * 0.2 + 0.1 = 0.5 seconds a round, so 16 rounds last 8 seconds.
    picture->runAction(eng::Repeat::create(
        eng::Sequence::create(eng::Animate::create(animation), eng::DelayTime::create(0.1f)), 16));
}

void Draw::hangOnSprings(eng::Sprite* picture) {
    eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(this);
    eng::PhysicsBody* body = eng::PhysicsBody::getBody(picture);
    if (!world || !body || !body->getWorld()) return;
    const float w = picture->getContentSize().width;
    const float h = picture->getContentSize().height;
    const float cx = kPictureCentre.x, cy = kPictureCentre.y;
    // The anchors sit well outside the picture, mirrored about its centre, so four equal springs
    // balance there and draw a dragged picture back. For a 400 x 300 image the upper left one is
    // at (580, 970).
    const eng::Vec2 corners[4] = {eng::Vec2(cx - w / 2 + 20 - 200, cy + h / 2 - 20 + 200),
                                  eng::Vec2(cx + w / 2 - 20 + 200, cy + h / 2 - 20 + 200),
                                  eng::Vec2(cx - w / 2 + 20 - 200, cy - h / 2 + 20 - 200),
                                  eng::Vec2(cx + w / 2 - 20 + 200, cy - h / 2 + 20 - 200)};
    const eng::Vec2 onPicture[4] = {eng::Vec2(-50, 50), eng::Vec2(50, 50), eng::Vec2(-50, -50),
                                    eng::Vec2(50, -50)};
    for (int c = 0; c < 4; ++c) {
        eng::Node* anchor = eng::Node::create();
        anchor->setPosition(corners[c]);
        eng::PhysicsBody* fixed = eng::PhysicsBody::create(eng::PHYSICS_INFINITY, eng::PHYSICS_INFINITY);
        // The anchors must hold still; only the picture's end of each spring may move.
        fixed->setDynamic(false);
        fixed->attachTo(anchor);
        addChild(anchor, 0, kSpringAnchorTag);
        auto* spring = eng::PhysicsJointSpring::construct(fixed, body, eng::Vec2::ZERO, onPicture[c],
                                                          kSpringStiffness, 1.0f);
        if (spring) world->addJoint(spring);
    }
}

// Builds the path from the word before the first underscore and the picture's group of ten.
// Picture 12 with "cat_0001.png" gives public/audio/s2/p_cat_ch.mp3, or p_cat_en.mp3 for English.
std::string Draw::wordSound(bool chinese) const {
    const std::string& frameName = pictureFrames[static_cast<std::size_t>(pictureIndex)];
    const std::string word = frameName.substr(0, frameName.find('_'));
    char path[256];
    std::snprintf(path, sizeof path, "%s%d%s%s%s", "public/audio/s", pictureIndex / 10 + 1, "/p_",
                  word.c_str(), chinese ? "_ch.mp3" : "_en.mp3");
    return path;
}

void Draw::addWordListener(eng::Sprite* picture) {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, picture](eng::Touch* touch, eng::Event*) {
        if (objClick) {
            objClick = false;
            reopenAfter(&objClick);
            // Even taps speak Chinese and odd ones English. initShape() sets wordTaps back to 0,
            // so each picture begins with Chinese.
            playEffect(wordSound(wordTaps % 2 == 0));
            ++wordTaps;
        }
        // The result decides who gets the touch: with true this listener claims it and receives
        // the moves that drag the picture.
        return hitTest(picture, touch->getLocation());
    };
    listener->onTouchMoved = [picture](eng::Touch* touch, eng::Event*) {
        const eng::Vec2 next = picture->getPosition() + touch->getDelta();
        // A step that would take the centre out of bounds is refused as a whole, not clamped. From
        // (1715, 500) a move by (10, 3) changes neither coordinate.
        if (next.x > 200 && next.x < 1720 && next.y > 200 && next.y < 880) picture->setPosition(next);
    };
    listener->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    // Tied to the picture and not to the page, because the handlers hold a bare pointer to the
    // picture and must not outlive it.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, picture);
}

// Loops because getChildByTag() returns one child at a time and four anchors share a tag. With
// nothing to remove it does nothing, so it may be called for an unfinished picture.
void Draw::removeFinishedPicture() {
    while (eng::Node* picture = getChildByTag(kPictureTag)) picture->removeFromParentAndCleanup(true);
    while (eng::Node* anchor = getChildByTag(kSpringAnchorTag)) anchor->removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- navigation

void Draw::menuShowOrHide() {
    eng::MenuItem* left = item(kLeftTag);
    eng::MenuItem* right = item(kRightTag);
    if (!left || !right) return;
    // The right arrow has to be earned: it shows only for a picture that has been completed since
    // the page opened.
    const bool finished = std::find(completedPictures.begin(), completedPictures.end(), pictureIndex) !=
                          completedPictures.end();
    if (pictureIndex == 0) {
        left->setVisible(false);
        right->setVisible(finished);
    } else if (pictureIndex == kPictureCount - 1) {
        left->setVisible(true);
        right->setVisible(false);
    } else {
        left->setVisible(true);
        right->setVisible(finished);
    }
}

// Undoes what success() and the strokes left behind. Stopping the right arrow's actions is
// essential, or a pending automatic step would skip a picture later on.
void Draw::leavePicture() {
    removeFinishedPicture();
    if (eng::MenuItem* right = item(kRightTag)) right->stopAllActions();
    clipper->setVisible(true);
    brushNode->clear();
}

void Draw::rightMenu(eng::Ref* /*sender*/) {
    if (scene_type != DrawMode::Colouring) return;
    leavePicture();
    ++pictureIndex;
    menuShowOrHide();
    pictureIndex %= kPictureCount;
    initShape();
}

void Draw::leftMenu(eng::Ref* /*sender*/) {
    if (scene_type != DrawMode::Colouring) return;
    leavePicture();
    --pictureIndex;
    menuShowOrHide();
    if (pictureIndex < 0) pictureIndex += kPictureCount;
    initShape();
}

void Draw::replay(eng::Ref* /*sender*/) {
    if (scene_type == DrawMode::Photo) {
        // Only the ink goes; the photo stays in place for a new drawing.
        if (photoInk) photoInk->clear();
        return;
    }
    leavePicture();
    // The picture remains in completedPictures during a replay, so an earned right arrow stays
    // available.
    menuShowOrHide();
    initShape();
}

void Draw::backHome(eng::Ref* /*sender*/) {
    // The chooser opens in the mode this page was in. If it cannot be created, the child stays on
    // the current page.
    if (eng::Scene* chooser = ChooseDraw::createScene(scene_type == DrawMode::Photo))
        eng::Director::getInstance()->replaceScene(chooser);
}

void Draw::mengban(float /*dt*/) {
    mengbanLayer* overlay = mengbanLayer::createLayer(eng::Color4B(0, 0, 0, 175), 1920, 1080);
    if (!overlay) return;
    // Above the palette, the menu and the sparkles, which it dims; its own replay
    // and home are the only buttons left.
    addChild(overlay, kOverlayZ, kOverlayTag);
    if (menu) menu->setEnabled(false);
    if (eng::MenuItem* pageReplay = item(kReplayTag)) pageReplay->setVisible(false);
    // A finger may still be down when the overlay opens. Dropping its pen and id makes
    // onTouchesMoved() ignore the rest of that stroke.
    removePen();
    drawTouchId = -1;
}

// ---------------------------------------------------------------- photo, screenshot, share

void Draw::photoPicked(const std::string& path) {
    // A colouring page has no photo to replace.
    if (!_draw || scene_type != DrawMode::Photo) {
        eng::log("nativePhotoPicked: no photo page is open");
        return;
    }
    _draw->takePhotoEnd(path);
}

void Draw::takePhotoEnd(std::string path) {
    // An empty path leaves the current photo and its drawing untouched.
    if (path.empty()) return;
    photoPath = path;
    // The delayed step reads photoPath, not the argument, so if two photos arrive within a second
    // both loads use the later one.
    runAction(
        eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this] { loadPhoto(); })));
}

void Draw::loadPhoto() {
    // Lines drawn over the previous photo would make no sense on the new one.
    if (photoInk) photoInk->clear();
    photoReady = true;
    photoTexture =
        photoPath.empty() ? nullptr : eng::TextureCache::getInstance()->addImage(photoPath, kPhotoMaxSide);
    eng::log("%s", photoPath.c_str());
    removeChildByTag(kPhotoTag);
    if (getChildByTag(kPhotoExtraTag)) removeChildByTag(kPhotoExtraTag);
    eng::Sprite* photo = photoTexture ? eng::Sprite::createWithTexture(photoTexture) : nullptr;
    const eng::Size size = photo ? photo->getContentSize() : eng::Size();
    // An image without width or height is treated like one that failed to load, which also
    // protects the divisions in the scale below.
    if (!photo || size.width <= 0 || size.height <= 0) {
        photoTexture = nullptr;
        // Having no path at all is not an error: the page stays empty and no warning picture
        // appears.
        if (!photoPath.empty()) showPhotoUnusable();
        return;
    }
    // The whole photo, as large as the shared picture's frame holds it.
    photo->setPosition(kPictureCentre);
    // The smaller ratio wins, so nothing is cut off. A 2048 x 1536 photo has ratios of about 0.44
    // and 0.52, and at 0.44 it fills 900 x 675.
    photo->setScale(std::min(kShotRect.size.width / size.width, kShotRect.size.height / size.height));
    addChild(photo, 499, kPhotoTag);
}

void Draw::showPhotoUnusable() {
    // A child who cannot read is shown it: the camera, crossed out, with a shake and the error sound.
    eng::Sprite* camera = eng::Sprite::create(kUnusablePhotoPicture);
    if (!camera) return;
    camera->setPosition(kPictureCentre);
    camera->setScale(2.0f);
    eng::DrawNode* cross = eng::DrawNode::create();
    if (cross) {
        const eng::Size c = camera->getContentSize();
        const eng::Color4F red(0.9f, 0.1f, 0.1f, 1.0f);
        // Measured in the camera image's own units, since the cross is its child and is scaled
        // with it. An image 200 wide gets an inset of 36 and a segment radius of 12.
        const float inset = c.width * 0.18f;
        cross->drawSegment(eng::Vec2(inset, inset), eng::Vec2(c.width - inset, c.height - inset),
                           c.width * 0.06f, red);
        cross->drawSegment(eng::Vec2(inset, c.height - inset), eng::Vec2(c.width - inset, inset),
                           c.width * 0.06f, red);
        camera->addChild(cross, 1);
    }
    addChild(camera, 499, kPhotoExtraTag);
    // One shake takes 0.06 + 0.12 + 0.06 = 0.24 seconds and ends upright, so three of them leave
    // the camera straight after 0.72 seconds.
    camera->runAction(eng::Repeat::create(
        eng::Sequence::create(eng::RotateTo::create(0.06f, 8.0f), eng::RotateTo::create(0.12f, -8.0f),
                              eng::RotateTo::create(0.06f, 0.0f)),
        3));
    playEffect(kUnusablePhotoSound);
}

void Draw::share_menu(eng::Ref* /*sender*/) {
    // The gate is gone before the shot is taken; the page may be too.
    ParentsGateLayer::ask("分享这幅画", [] {
        // The page is looked up when the gate is answered, not captured when the button is tapped,
        // because it may have closed in between.
        Draw* page = Draw::_draw;
        if (!page) return;
        // Older shared pictures and their copies go; the new one makes kKeptSharedPictures.
        pruneSharedPictures(eng::FileUtils::getInstance()->getWritablePath(), kKeptSharedPictures - 1);
        pruneSharedPictures(umeng::social::ShareSDK::sharedFolder(), kKeptSharedPictures - 1);
        char name[64];
        std::snprintf(name, sizeof name, "%s%ld.png", kSharedPrefix, static_cast<long>(std::time(nullptr)));
        page->saveScreenshot(name, [page](const std::string& path) { page->show_shareWindow(path); });
    });
}

void Draw::pruneSharedPictures(const std::string& folder, std::size_t keep) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return;
    // Shots are named by the second they were taken: the newest sort last.
    std::vector<std::pair<long long, std::string>> shots;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t prefix = std::strlen(kSharedPrefix);
        if (name.compare(0, prefix, kSharedPrefix) != 0 || it->path().extension() != ".png") continue;
        const std::string stem = it->path().stem().string().substr(prefix);
        // Only names made of the prefix and digits are touched. The limit of 18 digits keeps
        // std::stoll() within long long, so it cannot throw here.
        if (stem.empty() || stem.size() > 18 || stem.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Sorting by number and not by text puts 9 before 10, so the oldest shots come first.
        shots.emplace_back(std::stoll(stem), it->path().string());
    }
    if (shots.size() <= keep) return;
    std::sort(shots.begin(), shots.end());
    // Adding keep to i avoids an unsigned subtraction. With 7 shots and keep 4, indexes 0 to 2 are
    // removed, the three oldest.
    for (std::size_t i = 0; i + keep < shots.size(); ++i) {
        fs::path png(shots[i].second);
        fs::path note = png;
        note.replace_extension(".txt");
        // remove() also returns false when the file is already gone; only a real error is worth a
        // log line.
        if (!fs::remove(png, error) && error) eng::log("Draw: cannot remove %s", png.c_str());
        // A text file with the same stem goes along with the picture. Many shots may have none,
        // and that is not an error.
        fs::remove(note, error);
    }
}

// Draws the running scene into a texture the size of kShotRect and saves it. Failures on the way
// return without calling done, so callers must not count on it.
void Draw::saveScreenshot(const std::string& fileName, const std::function<void(const std::string&)>& done) {
    const std::size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    eng::RenderTexture::ImageFormat format;
    if (extension == ".png") {
        format = eng::RenderTexture::ImageFormat::PNG;
    } else if (extension == ".jpg") {
        format = eng::RenderTexture::ImageFormat::JPEG;
    } else {
        eng::log("Draw: cannot save a screenshot as %s (only .png and .jpg)", fileName.c_str());
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = director->getRunningScene();
    eng::RenderTexture* target = eng::RenderTexture::create(static_cast<int>(kShotRect.size.width),
                                                            static_cast<int>(kShotRect.size.height));
    if (!scene || !target) return;
    const eng::Size win = director->getWinSize();
    eng::Size pixels = win;
    if (eng::GLView* view = director->getOpenGLView()) pixels = view->getFrameSize();
    target->setKeepMatrix(true);
    // Maps the design window onto the target so that kShotRect's lower left corner falls on the
    // texture's origin; only the 900 x 800 area is captured.
    target->setVirtualViewport(kShotRect.origin, eng::Rect(0, 0, win.width, win.height),
                               eng::Rect(0, 0, pixels.width, pixels.height));
    // The shared picture holds the drawing only: no sparkles, pen, buttons or palette.
    std::vector<eng::Node*> hidden;
    for (eng::Node* child : getChildren()) {
        const bool drawing = child == _paper || child == _cover || child == clipper || child == photoInk ||
                             child->getTag() == kPhotoTag || child->getTag() == kPictureTag;
        // Only children that were visible are noted, so restoring them afterwards does not reveal
        // one that was hidden on purpose.
        if (!drawing && child->isVisible()) {
            child->setVisible(false);
            hidden.push_back(child);
        }
    }
    target->beginWithClear(0, 0, 0, 0);
    target->visitNode(scene);
    target->end();
    // Must come before the early return below, or a failed save would leave the page without its
    // buttons and palette.
    for (eng::Node* child : hidden) child->setVisible(true);
    if (!target->saveToFile(fileName, format, true)) return;
    const std::string fullPath = eng::RenderTexture::fullPathFor(fileName);
    // The callback runs later from the page's scheduler, when the locals here are gone, so it
    // holds its own copies of done and the path.
    scheduleOnce(
        [done, fullPath](float) {
            if (done) done(fullPath);
        },
        0.0f, "screenshot");
}

void Draw::show_shareWindow(std::string imagePath) {
    umeng::social::ShareSDK* sdk = umeng::social::ShareSDK::create(ShareSettings::appKey());
    sdk->setTargetUrl(ShareSettings::targetUrl());
    sdk->setWeiXinAppInfo(ShareSettings::weixinAppId(), ShareSettings::weixinAppSecret());
    sdk->setPlatforms({umeng::social::WEIXIN, umeng::social::WEIXIN_CIRCLE});
    // The link, the app details and the platforms are all set before this call, which posts
    // straight to WEIXIN_CIRCLE and leaves the result to shareCallback().
    sdk->directShare(umeng::social::WEIXIN_CIRCLE, kShareText, imagePath, shareCallback);
}
