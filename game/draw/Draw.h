#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/core/Layer.h"
#include "game/draw/PictureShape.h"

namespace eng {
class ClippingNode;
class DrawNode;
class Event;
class LayerColor;
class Menu;
class MenuItem;
class MenuItemImage;
class Node;
class Ref;
class Scene;
class Sprite;
class Texture2D;
class Touch;
}  // namespace eng

// The two ways the drawing page opens; the numbers are the design's.
enum class DrawMode : int {
    Colouring = 0,
    Photo = 1,
};

// The drawing page. Mode 0 colours the 50 word pictures: each shows as its
// silhouette, the child paints inside it until fewer than a third of its
// coverage points are left, then the finished picture comes alive on four
// springs. Mode 1 draws thin lines over a photo from the host and shares a
// screenshot of it. Lives in a scene with a physics world. Main thread only.
class Draw : public eng::Layer {
public:
    // Node tags of the page.
    static constexpr int kPaperTag = 1000;
    static constexpr int kOverlayTag = 1000;
    static constexpr int kMarkerTag = 1001;
    static constexpr int kBackTag = 1002;
    static constexpr int kLeftTag = 1003;
    static constexpr int kRightTag = 1004;
    static constexpr int kReplayTag = 1005;
    static constexpr int kPictureTag = 1006;
    static constexpr int kColourWordTag = 1008;
    static constexpr int kPenTag = 1010;
    static constexpr int kPenTipTag = 1011;
    static constexpr int kPhotoInkTag = 1012;
    static constexpr int kShareTag = 1013;
    static constexpr int kPhotoTag = 11111;
    static constexpr int kPhotoExtraTag = 11112;
    static constexpr int kPictureCount = 50;
    // Where mode 0 paints relative to the finger (at the pen's tip).
    static const eng::Vec2 kPaintOffset;

    // Set by createScene.
    static DrawMode scene_type;
    // The latest photo the host reported, and the int that came with it.
    static std::string _path;
    static int _frame_index;
    // The page alive now (null when none): the host call-ins reach it here.
    static Draw* _draw;

    static eng::Scene* createScene(DrawMode mode);
    // 0 colouring, 1 photo; any other number opens the colouring page.
    static eng::Scene* createScene(int type);
    static Draw* create();
    ~Draw() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // A photo picked on the host for the page alive now; nothing without one.
    static void photoPicked(const std::string& path);

    // --- colouring ---
    void initShape();
    void brushDraw(eng::Vec2 point);
    void lizi(eng::Vec2 point);
    void addPen(eng::Vec2 point);
    void movePen(eng::Vec2 delta);
    void removePen();
    void setCurbrush(eng::Vec2 point);
    void getrectPoints();
    void moverectPoint(eng::Vec2 point);
    void success();
    void menuShowOrHide();
    void mengban(float dt);

    // --- menu actions ---
    void colorWord(eng::Ref* sender);
    void leftMenu(eng::Ref* sender);
    void rightMenu(eng::Ref* sender);
    void replay(eng::Ref* sender);
    void backHome(eng::Ref* sender);

    // --- photo, screenshot, share ---
    void takePhotoEnd(std::string path);
    void loadPhoto();
    // What the page shows when the photo cannot be used (tag kPhotoExtraTag).
    void showPhotoUnusable();
    void share_menu(eng::Ref* sender);
    // ".png" or ".jpg" names only; done gets the full path one frame after the shot.
    void saveScreenshot(const std::string& fileName, const std::function<void(const std::string&)>& done);
    void show_shareWindow(std::string imagePath);
    // Removes all but the `keep` newest shared pictures (and the notes beside them) in folder.
    static void pruneSharedPictures(const std::string& folder, std::size_t keep);

    // The rectangle of the window a screenshot holds.
    static const eng::Rect kShotRect;

    bool objClick = true;
    bool pictureDone = false;
    bool colorClick = true;
    int drawTouchId = -1;
    int wordTaps = 0;
    int colourIndex = 0;
    int pictureIndex = 0;
    std::vector<eng::Color3B> penColours;
    std::vector<std::string> pickSounds;
    std::vector<std::string> colourWordSounds;
    std::vector<std::string> brushImages;
    std::vector<std::string> penTips;
    std::vector<int> completedPictures;
    std::vector<std::string> pictureFrames;
    std::vector<eng::Color3B> pastels;
    eng::ClippingNode* clipper = nullptr;
    eng::LayerColor* paintLayer = nullptr;
    eng::DrawNode* brushNode = nullptr;
    eng::Sprite* stencil = nullptr;
    std::vector<eng::Vec2> coveragePoints;
    int coverageTotal = 0;
    bool coverageReached = false;
    std::vector<eng::Sprite*> palette;
    eng::Menu* menu = nullptr;
    bool brushSoundGate = false;
    eng::Vec2 lastBrushPoint;
    eng::Sprite* pen = nullptr;
    eng::Sprite* penTip = nullptr;
    bool photoReady = false;
    eng::Texture2D* photoTexture = nullptr;
    std::string photoPath;
    eng::DrawNode* photoInk = nullptr;
    eng::MenuItem* shareItem = nullptr;

protected:
    Draw() = default;

    void fillPathLists();
    void readPictureFrames();
    void buildPalette();
    void buildMenu();
    void placeColourWord();
    void addTouchListeners();
    void setUpPhysics();
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);
    int swatchAt(const eng::Vec2& point) const;
    // Picture frames of the finished picture's animation, empty when the level data has none.
    std::vector<std::string> animationFrames() const;
    void animatePicture(eng::Sprite* picture);
    void hangOnSprings(eng::Sprite* picture);
    void addWordListener(eng::Sprite* picture);
    std::string wordSound(bool chinese) const;
    void removeFinishedPicture();
    // Back to a picture of the series (shared part of the arrows and replay).
    void leavePicture();
    // flag becomes true again after 1 s (the debounce windows).
    void reopenAfter(bool* flag);
    void stopBrushSound();
    // The point (design space) lies on the current picture with at least this alpha.
    bool onPicture(const eng::Vec2& point, int minAlpha) const;

private:
    eng::MenuItem* item(int tag) const;
    eng::ValueMap _sparkle;
    std::string _sparkleDir;
    bool _physicsReady = false;
    PictureShape _shape;
    eng::Node* _paper = nullptr;
    eng::Node* _cover = nullptr;
    unsigned int _brushVoice = 0;
    // The stencil's scale as drawn, without its pulse.
    float _stencilScale = 1.0f;
};

// Result of a share, handed to the share SDK: only logged, the page does not change.
void shareCallback(int platform, int stCode, std::string& errorMsg);
