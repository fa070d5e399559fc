/*
 * Builds and answers the question whether to quit the game, shown as a dialog over the running
 * scene. show() is the way in: it keeps a question that is already up, found by tag through
 * current(), or creates one and puts it on the scene. The buttons all end in answer(), which
 * either closes the dialog or asks for the app to be closed and then takes the dialog away.
 */
#include "game/app/ExitDialog.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/platform/JNItools.h"
#include "game/platform/NativeCallIns.h"

using namespace eng;

ExitDialog* ExitDialog::create() {
    auto* dialog = new (std::nothrow) ExitDialog();
    if (dialog && dialog->init()) {
        dialog->autorelease();
        return dialog;
    }
    delete dialog;
    return nullptr;
}

bool ExitDialog::show() {
    if (current()) return true;
    ExitDialog* dialog = create();
    if (!dialog) {
        log("exit question: the dialog could not be built; the game goes on");
        return false;
    }
    return dialog->showOnRunningScene("the exit question is not asked");
}

// A dialog that is already closing counts as absent, so show() can ask again while the old one is
// on its way out. The cast rejects an unrelated child that carries the same tag.
ExitDialog* ExitDialog::current() {
    Scene* scene = Director::getInstance()->getRunningScene();
    auto* dialog = scene ? dynamic_cast<ExitDialog*>(scene->getChildByTag(kTag)) : nullptr;
    return dialog && !dialog->isClosing() ? dialog : nullptr;
}

// The panel, both labels and the yes and no buttons are required, and failing to get one makes
// create() return null. The mascot and the corner button are optional, so closeItem can stay null.
bool ExitDialog::init() {
    if (!initDialog(kTag)) return false;
    Node* box = content();
    Sprite* panel = Sprite::createWithSpriteFrameName("tost_bg.png");
    if (!panel) return false;
    box->addChild(panel, 0);

    if (Sprite* mascot = Sprite::create("loading/image/L_loading1.png")) {
        // Scales to a height of 150 whatever the picture's size: one 600 high gets 0.25.
        mascot->setScale(150.0f / mascot->getContentSize().height);
        mascot->setPosition(Vec2(-330, 170));
        box->addChild(mascot, 1);
    }
    Label* title = makeLabel("要退出游戏吗？", 66, kInk);
    Label* note = makeLabel("金币和星星都会保存好，下次接着玩。", 36, kInk);
    if (!title || !note) return false;
    title->setPosition(Vec2(40, 170));
    box->addChild(title, 1);
    note->setPosition(Vec2(0, 40));
    box->addChild(note, 1);

    MenuItemSprite* yes =
        makeButton("退出", Size(300, 130), Color3B(255, 178, 110), 54, [this](Ref*) { answer(true); });
    MenuItemSprite* no =
        makeButton("继续玩", Size(300, 130), Color3B(150, 225, 140), 54, [this](Ref*) { answer(false); });
    if (!yes || !no) return false;
    yes->setPosition(Vec2(-190, -160));
    no->setPosition(Vec2(190, -160));
    yesItem = yes;
    noItem = no;
    std::vector<MenuItem*> items = {yes, no};
    if (Sprite* normal = Sprite::createWithSpriteFrameName("tost_exit_nomal.png")) {
        Sprite* focus = Sprite::createWithSpriteFrameName("tost_exit_focus.png");
        if (MenuItemSprite* x = MenuItemSprite::create(normal, focus, [this](Ref*) { answer(false); })) {
            x->setPosition(Vec2(443, 317));
            closeItem = x;
            items.push_back(x);
        }
    }
    Menu* menu = Menu::createWithArray(items);
    menu->setPosition(Vec2::ZERO);
    box->addChild(menu, 2);
    return true;
}

// The first answer wins; a second tap while the dialog is closing does nothing.
void ExitDialog::answer(bool quit) {
    if (isClosing()) return;
    log("exit question answered %s", quit ? "yes" : "no");
    if (!quit) {
        close();
        return;
    }
    // The host closes the app its own way; one that does not know the
    // message leaves it to the game.
    if (!JNItools::callJavaCloseApp()) NativeCallIns::closeApp();
    vanishThen([] {});
}
