/*
 * Shows a board with one tappable icon and keeps it cycling by chained actions. init builds the
 * board, puts the menu and its item on it, then picks a first icon and starts two chains: the
 * board's own drop and swing, and a 16 s timer on the layer. When the timer fires and icon names
 * are known, the board is raised, the icon is changed, and both chains start again. The place in
 * the icon list is kept in VNHttpSingleton, not here, so a new layer carries on where the last one
 * stopped.
 */
#include "game/more/VNMoreIconLayer.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/ImageResize.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/ParentsGateLayer.h"
#include "game/app/Resourses.h"
#include "game/more/VNHttpSingleton.h"
#include "game/platform/JNItools.h"

namespace {
const char* const kBoardPicture = "moreapp/more_board.png";
const char* const kDefaultIcon = "moreapp/more_icon_default.png";
const eng::Color3B kPressedTint(166, 166, 166);
}  // namespace

// The layer comes back autoreleased, so the caller has to add it to a parent or retain it. If init
// fails at any step the half-built layer is deleted and the caller gets null.
VNMoreIconLayer* VNMoreIconLayer::createTheMoreIcon() {
    auto* layer = new (std::nothrow) VNMoreIconLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool VNMoreIconLayer::init() {
    if (!eng::Layer::init()) return false;
    _boardX = 150.0f;
    _winSize = eng::Director::getInstance()->getWinSize();
    _factor = 0.5f;

    _board = eng::Sprite::create(kBoardPicture);
    if (!_board) return false;
    _board->setAnchorPoint(eng::Vec2(0.52f, 0.67f));
    // Starts with the anchor 0.5 * 400 = 200 above the top edge, from where actionTheBoardDown
    // lowers it to 30 above.
    _board->setPosition(eng::Vec2(_boardX, _winSize.height + _factor * 400.0f));
    _board->setScale(0.8f);
    addChild(_board, 1, kBoardTag);

    eng::Sprite* normal = eng::Sprite::create(kDefaultIcon);
    eng::Sprite* selected = eng::Sprite::create(kDefaultIcon);
    if (!normal || !selected) return false;
    selected->setColor(kPressedTint);
    // Measured while the item still has the default picture; setTheIconImage fits later pictures
    // into this size.
    _iconSlot = normal->getContentSize();
    _iconItem =
        eng::MenuItemSprite::create(normal, selected, this, menu_selector(VNMoreIconLayer::menuItemSelected));
    if (!_iconItem) return false;
    _iconItem->setTag(kIconItemTag);
    _iconItem->setPosition(eng::Vec2(120.0f, 130.0f));
    eng::Menu* menu = eng::Menu::createWithItem(_iconItem);
    if (!menu) return false;
    // With the menu at the board's origin, the item's position counts in board coordinates, and
    // the icon moves and swings with the board.
    menu->setPosition(eng::Vec2::ZERO);
    menu->setAnchorPoint(eng::Vec2::ZERO);
    _board->addChild(menu, 1, kMenuTag);

    // Needs _iconItem and _iconSlot, so it can run only after the item is built.
    changeTheIconImage();
    actionTheBoardDown();
    actionTheBoardUp();
    return true;
}

void VNMoreIconLayer::menuItemSelected(eng::Ref* sender) {
    auto* node = dynamic_cast<eng::Node*>(sender);
    if (node && node->getTag() == kIconItemTag)
        ParentsGateLayer::ask("更多应用", [] { JNItools::callJavaToMore(); });
}

// Looks from the shared index onwards for an icon whose file exists, shows it and leaves the index
// on the one after. With three icons, index 2 and only icon 0 on disk, icon 2 is skipped, the
// index wraps to 0, icon 0 is shown and the index becomes 1.
void VNMoreIconLayer::changeTheIconImage() {
    eng::log("---------->  void VNMoreIconLayer::changeTheIconImage()  <--");
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    std::vector<std::string> icons = downloader->getIconsArray();
    eng::log("icons count:%d", static_cast<int>(icons.size()));
    if (icons.empty()) {
        // Only asks for the download; the present icon stays until a later round finds names in
        // the list.
        downloader->downloadTheIcons();
        return;
    }
    const unsigned int count = static_cast<unsigned int>(icons.size());
    // A reference, so each step below moves the shared position itself.
    unsigned int& index = downloader->rotationIndex;
    // The list may be shorter than when the index was last moved. The count is not zero here, so 0
    // is a valid index.
    if (index >= count) index = 0;
    // Ends the search after the list has wrapped once; without it a list with no file on disk
    // would loop forever.
    bool wrapped = false;
    for (;;) {
        const std::string& name = icons[index];
        eng::log("changeIcon:%s", name.c_str());
        if (downloader->isFileExist(name)) {
            index = index + 1 >= count ? 0 : index + 1;
            setTheIconImage(downloader->getImageIconFullPath(name));
            return;
        }
        if (wrapped) return;
        index = index + 1;
        if (index >= count) {
            index = 0;
            wrapped = true;
        }
    }
}

void VNMoreIconLayer::setTheIconImage(const std::string& path) {
    eng::log("setTheIconImage:%s", path.c_str());
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(path);
    // A picture that cannot be loaded leaves the current icon in place.
    if (!texture || !_iconItem) return;
    if (auto* normal = dynamic_cast<eng::Sprite*>(_iconItem->getNormalImage())) normal->setTexture(texture);
    if (auto* selected = dynamic_cast<eng::Sprite*>(_iconItem->getSelectedImage()))
        selected->setTexture(texture);
    // Whatever size the server sent, the icon is drawn in the default
    // icon's slot, as large as its aspect allows, and the slot is what a tap hits.
    const eng::Size size = texture->getContentSize();
    const float scale =
        eng::ImageResize::fitScale(size.width, size.height, _iconSlot.width, _iconSlot.height);
    _iconItem->setContentSize(_iconSlot);
    for (eng::Node* image : {_iconItem->getNormalImage(), _iconItem->getSelectedImage()}) {
        if (!image) continue;
        image->setScale(scale);
        image->setPosition(eng::Vec2(_iconSlot.width * 0.5f, _iconSlot.height * 0.5f));
    }
}

// The drop takes 0.3 + 0.6 + 0.3 = 1.2 s and rests at 0.5 * 60 = 30 above the top edge. The swing
// has no end, so it is started by the closing callback instead of being a step of this sequence.
void VNMoreIconLayer::actionTheBoardDown() {
    _board->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.3f),
        eng::EaseBackOut::create(
            eng::MoveTo::create(0.6f, eng::Vec2(_boardX, _winSize.height + _factor * 60.0f))),
        eng::DelayTime::create(0.3f),
        eng::CallFunc::create(this, callfunc_selector(VNMoreIconLayer::actionTheBoardRepeat))));
}

// The angles are absolute: the first turn goes from 0 to 12 degrees, and from then on each 2 s
// turn covers 24 degrees, a full swing taking 4 s.
void VNMoreIconLayer::actionTheBoardRepeat() {
    _board->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::EaseSineInOut::create(eng::RotateTo::create(2.0f, 12.0f)),
                              eng::EaseSineInOut::create(eng::RotateTo::create(2.0f, -12.0f)))));
}

// Fires once, so callbacks have to arm it again. It runs on the layer, where the board's
// stopAllActions cannot cancel it.
void VNMoreIconLayer::actionTheBoardUp() {
    runAction(eng::Sequence::create(
        eng::DelayTime::create(16.0f),
        eng::CallFunc::create(this, callfunc_selector(VNMoreIconLayer::callBackTheBoardUp))));
}

void VNMoreIconLayer::callBackTheBoardUp() {
    // With no icon names there is nothing to change to, so the board goes on swinging and the list
    // is looked at again 16 s later.
    if (VNHttpSingleton::getInstance()->getIconsArray().empty()) {
        actionTheBoardUp();
        return;
    }
    // The endless swing has to stop first, or it would go on turning the board against the
    // RotateTo below.
    _board->stopAllActions();
    _board->runAction(eng::Sequence::create(
        eng::RotateTo::create(0.3f, 0.0f), eng::DelayTime::create(0.2f),
        eng::EaseBackIn::create(
            eng::MoveTo::create(0.6f, eng::Vec2(_boardX, _winSize.height + _factor * 600.0f))),
        eng::CallFunc::create(this, callfunc_selector(VNMoreIconLayer::callBackTheBoardUpFinished))));
}

// Runs once the board is raised, so the icon changes before the next drop. Timer and drop start
// together: the board swings for about 16 - 1.2 = 14.8 s before it is raised again.
void VNMoreIconLayer::callBackTheBoardUpFinished() {
    changeTheIconImage();
    actionTheBoardUp();
    actionTheBoardDown();
}
