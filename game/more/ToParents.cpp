/*
 * Builds the parents' page and the text on it. createScene wraps the layer from create, whose init
 * lets initSprites do the building and then looks for the scroll view to learn whether it got that
 * far. The text comes from textFor, which joins fixed passages, contact lines and the sentences
 * kept with each outbound request. initSprites measures the text and its background to set
 * _lowestPosition, and scrollViewDidScroll keeps the container between that value and 0.
 */
#include "game/more/ToParents.h"

#include <cmath>
#include <new>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/app/Resourses.h"
#include "game/more/HomeButtonTouch.h"

#ifndef TUPPO_CONTACT_MAIL
#define TUPPO_CONTACT_MAIL ""
#endif
#ifndef TUPPO_CONTACT_ACCOUNT
#define TUPPO_CONTACT_ACCOUNT ""
#endif
#ifndef TUPPO_CONTACT_GROUP
#define TUPPO_CONTACT_GROUP ""
#endif

namespace {

const char* const kPitch =
    "《Tuppo 宝宝学单词》——五十个动物和物品的英文启蒙\n"
    "射击闯关认知学英文，妈妈再也不用担心宝宝玩游戏！\n"
    "玩中学\n"
    ">>>情境学习：模拟自然场景，认知更准确；\n"
    ">>>射击闯关：将英文学习与认知，结合游戏反复练习；\n"
    ">>>趣味涂鸦和拼图：涂涂画画实现益智启蒙。\n";

const char* const kAbout =
    "关于我们\n"
    "Tuppo 是一个为二到八岁孩子制作启蒙游戏的小团队。\n"
    "我们相信孩子在玩耍中学得最快、记得最牢。\n"
    "每个游戏都没有限时关卡，也不会催促孩子。\n"
    "英文单词配有中英文两种读音，方便家长陪伴。\n"
    "我们的作品包括认知、拼图和涂鸦三类小游戏。\n"
    "除下面说的推广内容外，游戏都可以离线使用，不收集孩子的个人信息。\n"
    "推荐家长在应用商店搜索\"Tuppo\"查看更多作品。\n"
    "每次游戏建议不超过二十分钟，注意保护视力。\n";

}  // namespace

ToParents::Contact ToParents::releaseContact() {
    return Contact{TUPPO_CONTACT_MAIL, TUPPO_CONTACT_ACCOUNT, TUPPO_CONTACT_GROUP};
}

// The order matters: textFor joins the stated strings as they come, and the second entry finishes
// the sentence the first one begins. A new request needs its own line here, or the privacy
// statement leaves it out.
const std::vector<ToParents::OutboundRequest>& ToParents::outboundRequests() {
    static const std::vector<OutboundRequest> requests = {
        {"GET", "/goods/goodsinfo", When::LaunchOnline, "· 每次启动且联网时：向商品服务器取新品列表，\n"},
        {"GET", "", When::LaunchOnline, "  并下载列表里还没存下的应用图标；\n"},
        {"POST", "/advertise/fetchAdvertise", When::MorePage,
         "· 打开“更多应用”页时：为四个广告位各请求一次广告，\n"
         "  点一下没加载出来的广告会再请求一次。\n"},
    };
    return requests;
}

std::string ToParents::textFor(const Contact& contact) {
    std::string text = kPitch;
    text += "\n";
    text += "品牌：Tuppo 儿童启蒙\n";
    text += "出品：Tuppo 开源游戏项目组\n";
    // A parent sees real contact lines or none.
    if (!contact.mail.empty()) text += "联系邮箱：" + contact.mail + "\n";
    if (!contact.account.empty()) text += "公众号：" + contact.account + "\n";
    if (!contact.group.empty()) text += "家长交流群：" + contact.group + "\n";
    text += "欢迎联系我们，提出宝贵建议，共同为孩子设计更优秀的产品！\n";
    text += "\n";
    text += kAbout;
    text += "\n";
    text += "隐私说明\n";
    text += "游戏只在下面这些时候连网，请求里不带孩子和设备的任何信息：\n";
    // These lines stand between the sentence that introduces them and the one that says there is
    // no other traffic, so both depend on the list being complete.
    for (const OutboundRequest& request : outboundRequests()) text += request.stated;
    text += "除此以外游戏不连网。使用统计只记在本机，不会上传。\n";
    text += "照片和画作只存在本机；只有家长答对家长验证、亲自分享时，\n";
    text += "才会把那一幅画发出去。\n";
    text += "打开网页、商店页和视频页之前，也都要先通过家长验证。\n";
    return text;
}

eng::Scene* ToParents::createScene() {
    ToParents* layer = ToParents::create();
    if (!layer) return nullptr;
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    scene->addChild(layer);
    return scene;
}

// Returns null when allocation or init fails; a half-built layer is deleted here, before it has
// been autoreleased.
ToParents* ToParents::create() {
    auto* layer = new (std::nothrow) ToParents();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// initSprites returns nothing, so success is read from the scroll view, which it adds only after
// the frame, home button, text, paper and footer all exist. A missing title does not fail the
// page.
bool ToParents::init() {
    if (!eng::Layer::init()) return false;
    initSprites();
    return getChildByTag(kScrollViewTag) != nullptr;
}

void ToParents::initSprites() {
    const Resourses* res = Resourses::getInstance();

    eng::Sprite* frame = eng::Sprite::create(res->image.p_kuang);
    if (!frame) return;
    frame->setPosition(eng::Vec2(960, 1019));
    addChild(frame, 100);

    eng::Sprite* home = eng::Sprite::create(res->image.p_ui_button_home);
    if (!home) return;
    home->setPosition(eng::Vec2(106, 1025));
    addChild(home, 101, kHomeButtonTag);

    // An invisible touch area larger than the picture. It is placed by its lower left corner, half
    // its size from the button's centre: (106 - 75, 1025 - 75) = (31, 950).
    eng::LayerColor* hitArea = eng::LayerColor::create(eng::Color4B(100, 100, 100, 0), 150, 150);
    hitArea->setPosition(home->getPosition() - eng::Vec2(75, 75));
    addChild(hitArea, 102, kHitAreaTag);

    eng::Sprite* title = eng::Sprite::create(res->image.t_aboutus);
    if (title) {
        title->setPosition(eng::Vec2(960, 1019));
        addChild(title, 101);
    }

    const float frameHeight = frame->getContentSize().height;
    // The view is 40 units taller than the space a frame of this height leaves: a frame of 120
    // gives 1000.
    eng::ScrollView* view = eng::ScrollView::create(eng::Size(1920, 1080 - frameHeight + 40));
    if (!view) return;
    view->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    view->setPosition(eng::Vec2::ZERO);
    view->setDelegate(this);

    eng::Label* text = eng::Label::createWithTTF(pageText(), res->font, 46, eng::Size::ZERO,
                                                 eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
    eng::Sprite* paper = eng::Sprite::create(res->image.t_wordbg);
    eng::Sprite* footer = eng::Sprite::create(res->image.t_words);
    if (!text || !paper || !footer) return;
    // Dark brown ink: the paper is light.
    text->setTextColor(eng::Color4B(92, 58, 30, 255));
    // The paper is stretched to the text height plus 100, which leaves 50 above and below because
    // both share one centre. A text of 1900 on a paper of 1000 gives scale 2 and P = 2000.
    paper->setScaleY((text->getContentSize().height + 100) / paper->getContentSize().height);
    const float P = paper->getContentSize().height * paper->getScaleY();
    const float F = footer->getContentSize().height;

    view->setContentSize(eng::Size(view->getViewSize().width, P + F));
    const float contentHeight = P + F;
    // Positions count from the bottom of the content, with the paper on top and the footer below
    // it. With P = 2000 and F = 300 the content is 2300 high, the paper's centre is at 1300 and
    // the footer's at 150.
    footer->setPosition(eng::Vec2(960, contentHeight - P - F * 0.5f));
    text->setPosition(eng::Vec2(960, contentHeight - P * 0.5f));
    paper->setPosition(eng::Vec2(960, contentHeight - P * 0.5f));
    view->addChild(text, 3);
    view->addChild(paper, 2, kPaperTag);
    view->addChild(footer, 1, kFooterTag);

    // The container's y when the top of the content is in view; scrolling down the text raises it
    // towards 0. With P = 2000 and F = 300 it is 997 - 2000 - 300 = -1303.
    _lowestPosition = 997 - static_cast<int>(std::floor(P)) - static_cast<int>(std::floor(F));
    // Placed before the delegate hears anything: the first view shows the top of the text.
    view->getContainer()->setPosition(eng::Vec2(0, static_cast<float>(_lowestPosition)));
    // Added last, since init takes this child as the sign that the page is complete.
    addChild(view, 0, kScrollViewTag);

    HomeButtonTouch::attach(hitArea, [this] { delayCallback(); });

    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [](eng::EventKeyboard::KeyCode key, eng::Event*) {
        if (key == eng::EventKeyboard::KeyCode::KEY_BACK) HomeButtonTouch::goHome();
    };
    // The listener is tied to this layer in the scene graph, and its lambda captures nothing, so
    // it does not depend on the layer's state.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

// Holds the container to vertical movement within the content. With _lowestPosition at -1303, a
// drag to -1400 is put back to -1303 and one to 25 is put back to 0. The position is written only
// when it has to change.
void ToParents::scrollViewDidScroll(eng::ScrollView* view) {
    eng::Node* container = view->getContainer();
    if (!container) return;
    eng::Vec2 position = container->getPosition();
    position.x = 0;
    if (position.y < _lowestPosition) position.y = static_cast<float>(_lowestPosition);
    if (position.y > 0) position.y = 0;
    if (position != container->getPosition()) container->setPosition(position);
}

void ToParents::delayCallback() {
    HomeButtonTouch::goHome();
}
