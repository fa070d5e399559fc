#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/Sprite.h"

namespace eng {
class FiniteTimeAction;
class Label;
class ProgressTimer;
class Texture2D;
}  // namespace eng

class FlyGameLayer;

// What hit a target; the numbers are the design's.
enum class HitKind : int {
    Normal = 1,  // a normal shell
    Guided = 2,  // a guided shell (the target bursts its own way)
};

// A word target: a tinted bubble with the word's picture inside, floating
// along a lane. The node itself is invisible (opacity 0) and only gives the
// target its size; what the child sees are its children. Only the target
// whose key equals the model's rightIndex can be damaged. Also serves as a
// preview card.
class Enemy : public eng::Sprite {
public:
    // Child tags.
    enum Tag {
        kNameLabelTag = 10010,
    };
    // Action tags.
    enum ActionTag {
        kPictureSpinTag = 1,
        kShakeTag = 2,
    };

    static Enemy* createWithTexture(eng::Texture2D* texture);
    ~Enemy() override;

    virtual int getHp() const { return hp; }
    virtual void setHp(int value) { hp = value; }
    virtual std::string getNameCH() const { return nameCH; }
    virtual void setNameCH(const std::string& value) { nameCH = value; }
    virtual std::string getNameEN() const { return nameEN; }
    virtual void setNameEN(const std::string& value) { nameEN = value; }
    virtual int getKey() const { return key; }
    virtual void setKey(int value) { key = value; }
    virtual int getFrame() const { return frame; }
    virtual void setFrame(int value) { frame = value; }
    virtual eng::Vec2 getInitPos() const { return initPos; }
    virtual void setInitPos(const eng::Vec2& value) { initPos = value; }
    virtual bool getIsEnable() const { return isEnable; }
    virtual void setIsEnable(bool value) { isEnable = value; }
    virtual void enterAnime();
    virtual void exitAnime();
    virtual void hitedAnime();
    virtual void diedAnime();
    virtual void diedAnime1();
    virtual void showAnime();
    virtual void safeRangOutAnime();
    virtual void previewInAnime();
    virtual void previewOutAnime();
    virtual void previewClickOutAnime();
    virtual void previewShowAnime();

    bool initWithTexture(eng::Texture2D* texture) override;
    void onEnter() override;

    // The picture (z 0) and the bubble (z 2) are added by the model.
    void setPicture(eng::Sprite* sprite) { picture = sprite; }
    eng::Sprite* getPicture() const { return picture; }
    void setBubble(eng::Sprite* sprite) { bubble = sprite; }
    eng::Sprite* getBubble() const { return bubble; }
    int getFullHp() const { return fullHp; }
    bool isDying() const { return dying; }
    // How long the float-in of enterAnime takes.
    float getEnterSeconds() const { return enterSeconds; }

    void changeSafeRangColor();
    // True for the right target (or a target outside a controller).
    bool hitTest() const;
    // One hit. False when already dying.
    bool hited(HitKind kind);
    void springAnime(const eng::Vec2& direction);
    void showName();
    void hideName();
    void NameAnimation(int index);
    void playNameWorlds();
    void previewPlayWords();
    void safeRangBreak();
    void updateHpBarValue();
    void hideHP();
    void udpateHpBarVisible(float dt);

    int hp = 0;
    std::string nameCH;
    std::string nameEN;
    int key = 0;
    int frame = 0;
    eng::Vec2 initPos;
    bool isEnable = false;
    int fullHp = 0;
    bool dying = false;
    eng::Sprite* picture = nullptr;
    eng::Sprite* bubble = nullptr;
    eng::Label* nameLabel = nullptr;
    eng::ProgressTimer* hpBar = nullptr;
    eng::Sprite* hpBarFrame = nullptr;
    eng::Label* hpLabel = nullptr;
    bool hpBarShown = false;
    int hpBarSeconds = 0;
    bool entered = false;
    float enterSeconds = 0.0f;

protected:
    Enemy() = default;
    // The parent when it is the game controller, else null.
    FlyGameLayer* controller() const;
    // The bubble pop: five burst frames, then the whole bubble again.
    eng::FiniteTimeAction* popAnimation() const;
    // The idle life on screen: bob up and down, the bubble breathing.
    void bobAndBreathe();
    // Where the dying target shows its name: the spot of the design, lowered
    // so that the whole name stays below the HUD board.
    eng::Vec2 namingSpot() const;
};
