/*
 * Makes sprites from file names and hands them to MenuItemSprite, which does the showing. The
 * create() forms meet in the one with three files, and a missing normal picture makes them return
 * null. After creation the setters swap single pictures.
 */
#include "engine/ui/MenuItemImage.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {
Sprite* spriteFromFile(const std::string& file) {
    // An empty name means no picture, so it returns before Sprite can report it as a failed load.
    if (file.empty()) return nullptr;
    // Sprite reports a file it cannot load.
    return Sprite::create(file);
}
}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile) {
    return create(normalFile, selectedFile, std::string(), MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const MenuCallback& callback) {
    return create(normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item && item->initWithFiles(normalFile, selectedFile, disabledFile, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Ref* target, SEL_MenuHandler selector) {
    // Built with an empty callback, which setTarget() then fills in.
    MenuItemImage* item = create(normalFile, selectedFile, std::string(), MenuCallback());
    if (item) item->setTarget(target, selector);
    return item;
}

bool MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile, const MenuCallback& callback) {
    // The normal picture is loaded first, so that a failure ends here before the other two files
    // are touched.
    Sprite* normal = spriteFromFile(normalFile);
    if (!normal) {
        // Logs just the empty name, since a file that fails to load has been reported already.
        if (normalFile.empty()) log("menu: image item without a normal image");
        return false;
    }
    return initWithNormalSprite(normal, spriteFromFile(selectedFile), spriteFromFile(disabledFile), callback);
}

void MenuItemImage::setNormalImageFile(const std::string& file) {
    // A failed load keeps the present picture, because the item takes its size from it.
    if (Sprite* sprite = spriteFromFile(file)) setNormalImage(sprite);
}

void MenuItemImage::setSelectedImageFile(const std::string& file) {
    // Here a failed load or an empty name takes the present picture away, and a pressed item then
    // shows the normal one.
    setSelectedImage(spriteFromFile(file));
}

void MenuItemImage::setDisabledImageFile(const std::string& file) {
    // Null is passed on here too: a disabled item falls back to its normal picture.
    setDisabledImage(spriteFromFile(file));
}

}  // namespace eng
