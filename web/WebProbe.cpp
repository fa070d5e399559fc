/*
 * Answers text queries about the running game with JSON read straight from the live node tree, the
 * game's objects and the saved values. A query enters at tuppo_web_probe, goes through
 * WebProbe::answer, and either matches a whole-page report or is split by node() into a kind and a
 * number. The reports find their page through scene() and layer(), and write "null" when that page
 * is not on the stage. Nothing is cached between queries except the last answer's text, so each
 * reply describes the moment of the call.
 */
#include "web/WebProbe.h"

#include <cxxabi.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/WebRunner.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/draw/ChooseDraw.h"
#include "game/draw/Draw.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"
#include "game/flygame/TostLayer.h"
#include "game/flygame/WinLayer.h"
#include "game/memorycard/MemoryCard.h"

namespace {

// typeid on the dereferenced pointer gives the object's run-time class rather than eng::Node, so
// node must not be null. If demangling fails, the raw type name is returned instead.
std::string fullName(const eng::Node* node) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(*node).name();
    // __cxa_demangle allocates its result with malloc, so it is released here with free, after the
    // copy into out. Freeing null after a failure is harmless.
    std::free(name);
    return out;
}

// Keeps what follows the last "::", so "a::b::Card" becomes "Card"; a name without a scope is
// returned whole.
std::string shortName(const eng::Node* node) {
    const std::string full = fullName(node);
    const std::size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

// rfind with start 0 can match only at the very beginning, which makes it a prefix test:
// "eng::Scene" passes, "game::eng::Scene" does not.
bool isEngineClass(const eng::Node* node) {
    return fullName(node).rfind("eng::", 0) == 0;
}

eng::Scene* scene() {
    return eng::Director::getInstance()->getRunningScene();
}

// Finds the page of type T, or of a class derived from it: first the running scene itself, then
// its direct children in order. Deeper nodes are not searched, and null means that the page is not
// on the stage.
template <class T>
T* layer() {
    eng::Scene* running = scene();
    if (!running) return nullptr;
    if (auto* self = dynamic_cast<T*>(running)) return self;
    for (eng::Node* child : running->getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

std::string point(const eng::Vec2& p) {
    char text[64];
    std::snprintf(text, sizeof text, "[%.1f,%.1f]", p.x, p.y);
    return text;
}

// Takes the middle of the content box in the node's own space and converts it, so the transforms
// of the node and its parents are included. A missing node gives the bare JSON word null, which
// lets callers pass a failed lookup straight in.
std::string centreOf(const eng::Node* node) {
    if (!node) return "null";
    const eng::Size& size = node->getContentSize();
    return point(node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2)));
}

// A node's position is expressed in its parent's space, so the parent does the conversion; a node
// without a parent has its position printed unchanged.
std::string positionOf(const eng::Node* node) {
    if (!node) return "null";
    return point(node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                   : node->getPosition());
}

// Appends matches depth first, a parent before its descendants, and does not test the starting
// node itself. The order matters to the chooser query, which takes the last match.
void findByTag(eng::Node* node, int tag, std::vector<eng::Node*>& out) {
    for (eng::Node* child : node->getChildren()) {
        if (child->getTag() == tag) out.push_back(child);
        findByTag(child, tag, out);
    }
}

std::string state() {
    std::string page = "none", layers;
    if (eng::Scene* running = scene()) {
        page = shortName(running);
        // A scene with a class of the game's own names the page. For a plain engine scene the
        // first child that is not an engine class does: children HomeLayer and WinLayer give page
        // "HomeLayer" and both names in layers. With no such child the scene's own short name
        // stays.
        bool found = !isEngineClass(running);
        for (eng::Node* child : running->getChildren()) {
            if (isEngineClass(child)) continue;
            const std::string name = shortName(child);
            if (!found) {
                page = name;
                found = true;
            }
            layers += (layers.empty() ? "\"" : ",\"") + name + "\"";
        }
    }
    GameApp* app = GameApp::getInstance();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    std::string stars;
    // Reads "level_1_star" to "level_5_star" from the store; a level with no entry counts as 0, so
    // the array has five numbers in any case.
    for (int level = 1; level <= 5; ++level) {
        char key[32];
        std::snprintf(key, sizeof key, "level_%d_star", level);
        stars += (level > 1 ? "," : "") + std::to_string(store->getIntegerForKey(key, 0));
    }
    eng::WebRunner* runner = eng::WebRunner::current();
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    char numbers[256];
    // coins is the running app's total, or -1 without an app, while storedCoins is what the store
    // holds, or 100 when nothing is stored. The two can differ until the total is saved.
    std::snprintf(numbers, sizeof numbers,
                  "\"coins\":%d,\"storedCoins\":%d,\"boughtDraw\":%s,\"frames\":%lld,\"textures\":%zu,"
                  "\"textureBytes\":%zu",
                  app ? app->totalScore : -1, store->getIntegerForKey("total_score", 100),
                  store->getBoolForKey("userbuydraw", false) ? "true" : "false",
                  runner ? runner->getFramesRun() : 0LL, textures->getCachedTextureCount(),
                  textures->getTotalTextureBytes());
    return "{\"page\":\"" + page + "\",\"layers\":[" + layers + "],\"stars\":[" + stars + "]," + numbers +
           "}";
}

std::string level() {
    auto* running = dynamic_cast<FlyGameScene*>(scene());
    FlyGameLayer* play = running ? running->getGameLayer() : nullptr;
    // The checks run from the outside in: another scene, a scene without its game layer, or a
    // layer without its model all end in null before anything is dereferenced.
    if (!play || !play->model) return "null";
    Enemy* right = nullptr;
    for (Enemy* target : play->targets)
        if (target->getKey() == play->model->rightIndex && target->getIsEnable() && !target->isDying())
            right = target;
    Enemy* card = play->previewCard;
    // The card's place is given only while both the layer and the card accept a tap, so a non-null
    // card also tells the caller that it may tap now.
    const bool cardReady = card && play->getPreviewisClickenable() && card->getIsEnable();
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\"state\":%d,\"touchMode\":%d,\"won\":%s,\"waves\":%d",
                  static_cast<int>(play->model->playState), static_cast<int>(play->touchMode),
                  play->model->levelWon ? "true" : "false", play->model->waveCount);
    return std::string("{") + numbers + ",\"right\":" + positionOf(right) +
           ",\"card\":" + (cardReady ? positionOf(card) : "null") + "}";
}

std::string paint() {
    Draw* page = layer<Draw>();
    if (!page) return "null";
    std::string rows, swatches;
    // Starting values beyond any real coordinate, so the first point replaces both. With no points
    // left they stay as they are, and left greater than right marks the empty case.
    float left = 1e9f, right = -1e9f;
    std::vector<float> ys;
    for (const eng::Vec2& p : page->coveragePoints) {
        bool seen = false;
        // Collects each distinct y once, in the order first met. The comparison is exact, so
        // points form one row only when their y values are identical floats.
        for (float y : ys) seen = seen || y == p.y;
        if (!seen) ys.push_back(p.y);
        left = p.x < left ? p.x : left;
        right = p.x > right ? p.x : right;
    }
    for (float y : ys) rows += (rows.empty() ? "" : ",") + std::to_string(y);
    for (eng::Sprite* swatch : page->palette) {
        // The box is printed as getBoundingBox returns it: left, bottom, width and height, without
        // the conversion to world space that centreOf makes.
        const eng::Rect box = swatch->getBoundingBox();
        char text[96];
        std::snprintf(text, sizeof text, "[%.1f,%.1f,%.1f,%.1f]", box.origin.x, box.origin.y, box.size.width,
                      box.size.height);
        swatches += (swatches.empty() ? "" : ",") + std::string(text);
    }
    std::vector<eng::Node*> photo;
    findByTag(page, Draw::kPhotoTag, photo);
    char numbers[260];
    std::snprintf(numbers, sizeof numbers,
                  "\"mode\":%d,\"photo\":%s,\"left\":%.1f,\"right\":%.1f,\"offset\":[%.1f,%.1f],\"left_"
                  "points\":%zu,\"reached\":%s,"
                  "\"done\":%s,\"colour\":%d",
                  static_cast<int>(Draw::scene_type), photo.empty() ? "false" : "true", left, right,
                  Draw::kPaintOffset.x, Draw::kPaintOffset.y, page->coveragePoints.size(),
                  page->coverageReached ? "true" : "false", page->pictureDone ? "true" : "false",
                  page->colourIndex);
    return std::string("{") + numbers + ",\"rows\":[" + rows + "],\"palette\":[" + swatches + "]}";
}

// A point inside the element where it is the topmost body, as a finger must find it.
bool grabPoint(eng::Node* element, eng::Vec2& out) {
    eng::PhysicsBody* body = eng::PhysicsBody::getBody(element);
    eng::PhysicsWorld* world = eng::PhysicsWorld::getWorld(element);
    // Without a body there is nothing to grab, and without a world no way to ask what lies on top.
    // out is written only on success, so callers must check the result first.
    if (!body || !world) return false;
    std::vector<eng::Vec2> candidates;
    // The shape centres are tried first, being furthest from the edges.
    for (eng::PhysicsShape* shape : body->getShapes()) candidates.push_back(shape->getCenter());
    // Then come points part of the way from each centre to its corners, for pieces whose centre is
    // covered by another. With centre (10,10) and corner (20,10), 0.5 gives (15,10) and 0.8 gives
    // (18,10), still short of the edge.
    for (float t : {0.5f, 0.8f})
        for (eng::PhysicsShape* shape : body->getShapes())
            for (const eng::Vec2& corner : shape->getPoints())
                candidates.push_back(shape->getCenter() + (corner - shape->getCenter()) * t);
    for (const eng::Vec2& local : candidates) {
        // Candidates are in the body's local space, but the world is queried in world coordinates.
        const eng::Vec2 at = body->local2World(local);
        eng::Node* top = nullptr;
        for (eng::PhysicsShape* hit : world->getShapes(at)) {
            eng::PhysicsBody* other = hit->getBody();
            // Bodies tagged 0 are passed over and so cannot cover a piece.
            if (!other || other->getTag() == 0) continue;
            // The highest z order wins. The comparison is strict, so among equals the shape
            // reported first stays on top, and the candidate is dropped if that is another node.
            if (!top || other->getNode()->getLocalZOrder() > top->getLocalZOrder()) top = other->getNode();
        }
        if (top == element) {
            out = at;
            return true;
        }
    }
    return false;
}

// The puzzle: whether it can be played, and for piece i where a finger takes it and where it must go.
std::string puzzle(int index) {
    MemoryCard* card = layer<MemoryCard>();
    if (!card) return "null";
    bool playable = card->playEnabled && !card->pieces.empty() && !card->solved;
    // A single piece without a physics body makes the whole puzzle unplayable, as grabPoint could
    // not find it.
    for (eng::Node* element : card->pieces) playable = playable && eng::PhysicsBody::getBody(element);
    char head[160];
    std::snprintf(head, sizeof head, "{\"playable\":%s,\"solved\":%s,\"snapped\":%d,\"pieces\":%zu",
                  playable ? "true" : "false", card->solved ? "true" : "false", card->snappedCount,
                  card->pieces.size());
    std::string out = head;
    // With an index of -1 or past the last piece the reply is only the summary, which is how the
    // puzzle can be polled without choosing a piece.
    if (playable && index >= 0 && index < static_cast<int>(card->pieces.size())) {
        const std::size_t at = static_cast<std::size_t>(index);
        eng::Node* element = card->pieces[at];
        const int tag = element->getTag();
        out += std::string(",\"inPlace\":") +
               (at < card->snapped.size() && card->snapped[at] ? "true" : "false");
        // The node to align with is the outline for tags below 1200, otherwise the child tagged
        // one lower: piece 1203 looks for 1202. If it is absent, the reply has no grab, via or
        // place.
        eng::Node* anchor = card->getChildByTag(tag < 1200 ? MemoryCard::kOutlineTag : tag - 1);
        eng::Vec2 finger;
        if (anchor && grabPoint(element, finger)) {
            // The finger keeps its distance from the piece's position during the drag. Piece at
            // (100,50), finger at (110,55) and anchor at (300,200) give offset (10,5), so via is
            // (110,205) and place is (310,205): first vertically, then across.
            const eng::Vec2 offset = finger - element->getPosition();
            out += ",\"grab\":" + point(finger) +
                   ",\"via\":" + point(eng::Vec2(element->getPositionX(), anchor->getPositionY()) + offset) +
                   ",\"place\":" + point(anchor->getPosition() + offset);
        }
    }
    return out + "}";
}

// Every sprite on the screen drawn from a whole picture file (not a sheet's frame, not
// turned): the file, where it lands (design pixels: left, bottom, width, height) and the
// part of the picture it shows (texture pixels from the top left), so that a test can
// compare the screen with the file itself.
void collectPictures(eng::Node* node, std::string& out) {
    // Returning here also leaves out the whole subtree, since the children of a hidden node are
    // not drawn either.
    if (!node->isVisible()) return;
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    eng::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    // An empty path means there is no file to compare with. Less than full opacity would blend the
    // sprite with what lies behind it, so its pixels would not match the file.
    if (sprite && texture && !texture->getPath().empty() && !sprite->isTextureRectRotated() &&
        sprite->getDisplayedOpacity() == 255) {
        const eng::Size& size = sprite->getContentSize();
        const eng::Vec2 a = sprite->convertToWorldSpace(eng::Vec2(0, 0));
        const eng::Vec2 b = sprite->convertToWorldSpace(eng::Vec2(size.width, 0));
        const eng::Vec2 c = sprite->convertToWorldSpace(eng::Vec2(size.width, size.height));
        // Only upright, unflipped sprites: the test draws the file into a plain rectangle.
        if (b.y == a.y && c.x == b.x && b.x > a.x && c.y > b.y) {
            const eng::Rect& rect = sprite->getTextureRect();
            std::string path = texture->getPath();
            const std::size_t assets = path.find("/assets/");
            // Keeps the path relative to the asset folder; 8 is the length of "/assets/", so
            // "/x/assets/img/a.png" becomes "img/a.png".
            if (assets != std::string::npos) path = path.substr(assets + 8);
            char text[200];
            std::snprintf(
                text, sizeof text,
                "\"at\":[%.1f,%.1f,%.1f,%.1f],\"part\":[%.1f,%.1f,%.1f,%.1f],\"size\":[%d,%d],\"z\":%d", a.x,
                a.y, b.x - a.x, c.y - b.y, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height,
                texture->getPixelsWide(), texture->getPixelsHigh(), sprite->getLocalZOrder());
            out += std::string(out.empty() ? "" : ",") + "{\"file\":\"" + path + "\"," + text + "}";
        }
    }
    // Children are visited even when their parent was not listed, and come after it in the output.
    for (eng::Node* child : node->getChildren()) collectPictures(child, out);
}

std::string pictures() {
    std::string out;
    if (eng::Scene* running = scene()) collectPictures(running, out);
    return "[" + out + "]";
}

std::string node(const std::string& query) {
    const std::size_t colon = query.find(':');
    const std::string kind = query.substr(0, colon);
    // "home:12" gives kind "home" and tag 12. Without a colon the whole query is the kind and the
    // tag is 0.
    const int tag = colon == std::string::npos ? 0 : std::atoi(query.c_str() + colon + 1);
    if (kind == "home") {
        HomeLayer* home = layer<HomeLayer>();
        return centreOf(home ? home->getChildByTag(tag) : nullptr);
    }
    if (kind == "win") {
        WinLayer* win = layer<WinLayer>();
        return centreOf(win ? win->getChildByTag(tag) : nullptr);
    }
    if (kind == "buy") {
        TostLayer* price = layer<TostLayer>();
        return centreOf(price ? price->buyItem : nullptr);
    }
    if (kind == "chooser") {
        ChooseDraw* chooser = layer<ChooseDraw>();
        if (!chooser) return "null";
        std::vector<eng::Node*> found;
        // Any tag but the camera's is taken as the colouring button, so the answer is limited to
        // these two.
        findByTag(chooser, tag == ChooseDraw::kCameraTag ? ChooseDraw::kCameraTag : ChooseDraw::kColouringTag,
                  found);
        return found.empty() ? "null" : centreOf(found.back());
    }
    // A bare "puzzle" must pass -1, because the default tag 0 would select the first piece.
    if (kind == "puzzle") return puzzle(colon == std::string::npos ? -1 : tag);
    if (kind == "puzzle-medal") {
        MemoryCard* card = layer<MemoryCard>();
        return centreOf(card ? card->getChildByTag(MemoryCard::kMedalHitTag) : nullptr);
    }
    if (kind == "palette") {
        Draw* page = layer<Draw>();
        // The index is checked against both ends before the cast, as a negative number would turn
        // into a huge size_t.
        if (!page || tag < 0 || tag >= static_cast<int>(page->palette.size())) return "null";
        return centreOf(page->palette[static_cast<std::size_t>(tag)]);
    }
    return "null";
}

}  // namespace

std::string WebProbe::answer(const std::string& query) {
    if (query.empty() || query == "state") return state();
    if (query == "level") return level();
    if (query == "paint") return paint();
    if (query == "pictures") return pictures();
    return node(query);
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tuppo_web_probe(const char* query) {
    // Static, so that the returned pointer stays valid after the return. The next call overwrites
    // the text, so the caller must copy it before asking again and must not free it. A null query
    // reads as the state query.
    static std::string out;
    out = WebProbe::answer(query ? query : "");
    return out.c_str();
}
