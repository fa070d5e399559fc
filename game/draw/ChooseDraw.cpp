/*
 * Shows the two ways into drawing and carries the photo request to the host and back.
 * createScene() records the live chooser and whether the camera should open; onEnter() acts on
 * that flag once the page is on stage. The host's answer comes in through photoTaken(), which
 * stores it in Draw's statics and then lets the live chooser switch to the photo page. Colouring,
 * home and Back replace the scene directly.
 */
#include "game/draw/ChooseDraw.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/GameApp.h"
#include "game/draw/Draw.h"
#include "game/platform/JNItools.h"

bool ChooseDraw::_toTakePhoto = false;
// Does not own the chooser; the destructor clears it, so it never points to a deleted layer.
ChooseDraw* ChooseDraw::_chooseDraw = nullptr;

namespace {

const char* const kTakePhoto = "sendMSG_TakePhoto";

// The same picture for both states, the pressed one at 0.9.
eng::MenuItemSprite* pressableItem(const char* file, const eng::MenuCallback& callback) {
    // Two sprites from one file, because only the pressed one is scaled. A null result makes
    // init() fail for the two choices, but merely leaves out the home button.
    eng::Sprite* normal = eng::Sprite::create(file);
    eng::Sprite* pressed = eng::Sprite::create(file);
    if (!normal || !pressed) {
        eng::log("ChooseDraw: cannot load %s", file);
        return nullptr;
    }
    pressed->setScale(0.9f);
    return eng::MenuItemSprite::create(normal, pressed, callback);
}

// A scene that could not be built leaves the present page showing.
void show(eng::Scene* scene) {
    if (scene) eng::Director::getInstance()->replaceScene(scene);
}

}  // namespace

eng::Scene* ChooseDraw::createScene(bool takePhoto) {
    eng::Scene* scene = eng::Scene::create();
    ChooseDraw* layer = ChooseDraw::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    // Set only after both objects exist, so a failed build leaves the previous chooser and flag
    // untouched. The flag has to be in place before the scene enters, since onEnter() reads it.
    _chooseDraw = layer;
    _toTakePhoto = takePhoto;
    return scene;
}

ChooseDraw* ChooseDraw::create() {
    auto* layer = new (std::nothrow) ChooseDraw();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

ChooseDraw::~ChooseDraw() {
    // A newer chooser may be registered before this one is destroyed; the check keeps its entry.
    if (_chooseDraw == this) _chooseDraw = nullptr;
}

bool ChooseDraw::init() {
    if (!eng::LayerColor::initWithColor(eng::Color4B(255, 255, 255, 255))) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const eng::Size visible = director->getVisibleSize();

    eng::MenuItemSprite* colouring =
        pressableItem("draw/image/d_choose_draw.png", [this](eng::Ref* s) { toDrawScene(s); });
    eng::MenuItemSprite* camera =
        pressableItem("draw/image/d_choose_camera.png", [this](eng::Ref* s) { toDrawScene(s); });
    if (!colouring || !camera) return false;
    colouring->setTag(kColouringTag);
    camera->setTag(kCameraTag);
    // Scale 2, unless the pictures are too tall for two of them and the padding on the screen.
    const float heights = colouring->getContentSize().height + camera->getContentSize().height;
    const float room = visible.height - 80.0f - kItemPadding;
    // With a visible height of 1080 the room is 1080 - 80 - 250 = 750. Pictures of 250 each would
    // need 1000 at scale 2, so they get 750 / 500 = 1.5; pictures of 150 need 600 and keep 2. The
    // test for heights above 0 guards the division.
    const float scale = heights * kItemScale > room && heights > 0 ? room / heights : kItemScale;
    colouring->setScale(scale);
    camera->setScale(scale);
    eng::Menu* choices = eng::Menu::create({colouring, camera});
    choices->setPosition(origin + eng::Vec2(visible.width / 2, visible.height / 2));
    choices->alignItemsVerticallyWithPadding(kItemPadding);
    addChild(choices);

    if (eng::MenuItemSprite* home =
            pressableItem("public/ui/p_ui_button_home.png", [this](eng::Ref* s) { toHome(s); })) {
        const eng::Size size = home->getContentSize();
        // Half the button's size plus 30 places its centre so that its edges keep 30 from the left
        // and top of the visible area.
        home->setPosition(origin + eng::Vec2(size.width / 2 + 30, visible.height - 30 - size.height / 2));
        eng::Menu* homeMenu = eng::Menu::create({home});
        homeMenu->setPosition(eng::Vec2::ZERO);
        addChild(homeMenu);
    }
    return true;
}

void ChooseDraw::onEnter() {
    eng::LayerColor::onEnter();
    // onEnter() can run again for the same layer; a second listener would handle each Back press
    // twice.
    if (!_keyListenerAdded) {
        _keyListenerAdded = true;
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyReleased = [](eng::EventKeyboard::KeyCode key, eng::Event*) {
            if (key != eng::EventKeyboard::KeyCode::KEY_BACK) return;
            eng::log("ChooseDraw back clicked = -----------------");
            show(GameApp::createHomeScene());
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
    // Coming back from photo mode opens the camera again, once. The flag is still
    // set while the host takes the request, so a host can tell it from a tap.
    if (_toTakePhoto) {
        JNItools::callJavaStaticVoidMathod(kTakePhoto);
        _toTakePhoto = false;
    }
}

// Serves both choices and tells them apart by the tags set in init(); a sender that is no node is
// ignored.
void ChooseDraw::toDrawScene(eng::Ref* item) {
    auto* node = dynamic_cast<eng::Node*>(item);
    if (!node) return;
    if (node->getTag() == kColouringTag) {
        show(Draw::createScene(DrawMode::Colouring));
    } else if (node->getTag() == kCameraTag) {
        // The chooser stays until the host reports the photo.
        JNItools::callJavaStaticVoidMathod(kTakePhoto);
    }
}

void ChooseDraw::toHome(eng::Ref* /*sender*/) {
    show(GameApp::createHomeScene());
}

void ChooseDraw::takePhotoEnd() {
    show(Draw::createScene(DrawMode::Photo));
}

void ChooseDraw::photoTaken(const std::string& path, int frameIndex) {
    if (path.empty()) return;
    // Stored before the hand-over, because takePhotoEnd() builds the drawing scene at once. With
    // no chooser alive the values are kept and the page does not change.
    Draw::_frame_index = frameIndex;
    Draw::_path = path;
    if (_chooseDraw) _chooseDraw->takePhotoEnd();
}
