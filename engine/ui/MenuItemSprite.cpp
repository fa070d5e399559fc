/*
 * Shows one of up to three child nodes, chosen from the enabled and selected flags that MenuItem
 * keeps. A new picture goes through replaceImage(), which swaps the child, lays the pictures out
 * again and picks the visible one. The state methods let the base change its flag first and then
 * redo just the choice.
 */
#include "engine/ui/MenuItemSprite.h"

#include <cmath>
#include <new>

namespace eng {

namespace {
// These tags mark the pictures among the item's children; the code here finds them by their slots.
constexpr int kNormalTag = 0x1001;
constexpr int kSelectedTag = 0x1002;
constexpr int kDisabledTag = 0x1003;
}  // namespace

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item && item->initWithNormalSprite(normal, selected, disabled, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector) {
    MenuItemSprite* item = create(normal, selected, nullptr, MenuCallback());
    if (item) item->setTarget(target, selector);
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const MenuCallback& callback) {
    // initWithCallback() comes before the pictures: it sets up the node they are added to and the
    // flags that choose between them.
    if (!normal || !initWithCallback(callback)) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
    // Without this, setting the same picture again would add it a second time and then remove it
    // as the old one.
    if (slot == image) return;
    if (image) addChild(image, 0, tag);
    if (slot) removeChild(slot, true);
    // The slot has to hold the new picture before the two calls below, which read the slots.
    slot = image;
    layoutImages();
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(_normalImage, image, kNormalTag);
}
void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(_selectedImage, image, kSelectedTag);
}
void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(_disabledImage, image, kDisabledTag);
}

void MenuItemSprite::layoutImages() {
    // Without a normal picture the item keeps its last size. A 200 x 100 picture at scale 0.5
    // gives an item of 100 x 50, with the pictures centred at (50, 25).
    if (_normalImage) {
        const Size& size = _normalImage->getContentSize();
        setContentSize(Size(size.width * std::fabs(_normalImage->getScaleX()),
                            size.height * std::fabs(_normalImage->getScaleY())));
    }
    Vec2 centre(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
    for (Node* image : {_normalImage, _selectedImage, _disabledImage}) {
        if (!image) continue;
        // A picture that ignored its anchor would be placed by its corner and sit off centre.
        image->setIgnoreAnchorPointForPosition(false);
        image->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        image->setPosition(centre);
    }
}

void MenuItemSprite::updateImagesVisibility() {
    // The normal picture stands in for a missing one. Disabled is tested before selected, so a
    // disabled item does not look pressed.
    Node* shown = _normalImage;
    if (!_enabled) {
        if (_disabledImage) shown = _disabledImage;
    } else if (_selected && _selectedImage) {
        shown = _selectedImage;
    }
    for (Node* image : {_normalImage, _selectedImage, _disabledImage}) {
        if (image) image->setVisible(image == shown);
    }
}

void MenuItemSprite::selected() {
    // The base goes first, as the choice of picture reads the flag it sets.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    // Disabling also clears the selected flag in the base, so the pressed picture is gone when the
    // item is enabled again.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

std::string MenuItemSprite::describe() const {
    return "MenuItemSprite tag=" + std::to_string(getTag()) + (_enabled ? "" : " disabled") +
           (_selected ? " selected" : "");
}

}  // namespace eng
