#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class Texture2D;

// A particle emitter read from a property list in our particle format
// (gravity or radius mode), simulated on the Director's clock through
// scheduleUpdate and drawn as one batch of textured quads.
//
// Randomness comes from the system's own generator. Every system takes its
// seed from a global sequence (setGlobalSeed restarts it), so a test that
// sets the global seed and builds the same scene gets the same particles.
class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    // FREE: particles stay where they were emitted in the world; RELATIVE: they
    // follow the emitter's parent; GROUPED: they follow the emitter itself.
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr float DURATION_INFINITY = -1.0f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;

    struct Particle {
        Vec2 pos;       // relative to startPos
        Vec2 startPos;  // emitter position at birth (world, parent or zero by position type)
        Color4F color;
        Color4F deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    // Null (one log line) when the file is missing or is not a particle dict.
    static ParticleSystem* create(const std::string& plistFile);
    // From an already read dict; dirname is where textureFileName is looked up.
    static ParticleSystem* createWithDictionary(const ValueMap& dict, const std::string& dirname = "");
    // An empty system with room for n particles (set it up through the setters).
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);
    ~ParticleSystem() override;

    // --- deterministic randomness ---
    static void setGlobalSeed(uint32_t seed);
    void setSeed(uint32_t seed);

    // --- life cycle ---
    // Stops emitting; live particles run out their life.
    void stopSystem();
    // Kills every particle and starts emitting again from time 0.
    void resetSystem();
    bool isActive() const { return _active; }
    // As many particles alive as the system holds.
    bool isFull() const { return _particleCount >= _totalParticles; }
    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }
    int getParticleCount() const { return _particleCount; }
    const Particle& getParticle(int index) const { return _particles[static_cast<size_t>(index)]; }
    float getElapsed() const { return _elapsed; }

    // --- emitter properties ---
    Mode getEmitterMode() const { return _mode; }
    void setEmitterMode(Mode mode) { _mode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getTotalParticles() const { return _totalParticles; }
    void setTotalParticles(int count);
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float var) { _lifeVar = var; }
    float getAngle() const { return _angle; }
    void setAngle(float degrees) { _angle = degrees; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float degrees) { _angleVar = degrees; }
    // Offset of the emission point from the node's origin, and its variance.
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& variance) { _posVar = variance; }

    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float var) { _startSizeVar = var; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float var) { _endSizeVar = var; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float degrees) { _startSpin = degrees; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float degrees) { _startSpinVar = degrees; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float degrees) { _endSpin = degrees; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float degrees) { _endSpinVar = degrees; }

    // Gravity mode.
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity) { _gravity = gravity; }
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeedVar() const { return _speedVar; }
    void setSpeedVar(float var) { _speedVar = var; }
    float getRadialAccel() const { return _radialAccel; }
    void setRadialAccel(float accel) { _radialAccel = accel; }
    float getRadialAccelVar() const { return _radialAccelVar; }
    void setRadialAccelVar(float var) { _radialAccelVar = var; }
    float getTangentialAccel() const { return _tangentialAccel; }
    void setTangentialAccel(float accel) { _tangentialAccel = accel; }
    float getTangentialAccelVar() const { return _tangentialAccelVar; }
    void setTangentialAccelVar(float var) { _tangentialAccelVar = var; }

    // Radius mode (start radius = maxRadius, end radius = minRadius in the file).
    float getStartRadius() const { return _startRadius; }
    void setStartRadius(float radius) { _startRadius = radius; }
    float getStartRadiusVar() const { return _startRadiusVar; }
    void setStartRadiusVar(float var) { _startRadiusVar = var; }
    float getEndRadius() const { return _endRadius; }
    void setEndRadius(float radius) { _endRadius = radius; }
    float getEndRadiusVar() const { return _endRadiusVar; }
    void setEndRadiusVar(float var) { _endRadiusVar = var; }
    float getRotatePerSecond() const { return _rotatePerSecond; }
    void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    // --- drawing ---
    // Null falls back to the built-in soft dot.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // Blend as the file states it, for straight (not premultiplied) colours;
    // the renderer's premultiplied textures are accounted for when drawing.
    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setBlendAdditive(bool additive);
    bool isBlendAdditive() const;

    // Advances the simulation by dt (the scheduler calls it every frame).
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;
    std::string describe() const override;

protected:
    ParticleSystem();
    bool initWithTotalParticles(int numberOfParticles);
    bool initWithDictionary(const ValueMap& dict, const std::string& dirname);
    void addParticle();
    void initParticle(Particle& particle);
    // Uniform in [-1, 1).
    float random11();
    // The emitter's origin in the space particles live in (see PositionType).
    Vec2 emitterOrigin() const;

    // Seedable generator (xorshift128+ style); identical sequences everywhere.
    uint64_t _rngState[2] = {0, 0};

    std::vector<Particle> _particles;
    int _particleCount = 0;
    int _totalParticles = 0;
    bool _active = true;
    bool _autoRemoveOnFinish = false;
    float _elapsed = 0.0f;
    float _emitCounter = 0.0f;

    Mode _mode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    float _duration = DURATION_INFINITY;
    float _emissionRate = 0.0f;
    float _life = 1.0f, _lifeVar = 0.0f;
    float _angle = 0.0f, _angleVar = 0.0f;
    Vec2 _sourcePosition, _posVar;
    Color4F _startColor{1, 1, 1, 1}, _startColorVar{0, 0, 0, 0};
    Color4F _endColor{1, 1, 1, 0}, _endColorVar{0, 0, 0, 0};
    float _startSize = 16.0f, _startSizeVar = 0.0f;
    float _endSize = START_SIZE_EQUAL_TO_END_SIZE, _endSizeVar = 0.0f;
    float _startSpin = 0.0f, _startSpinVar = 0.0f, _endSpin = 0.0f, _endSpinVar = 0.0f;
    Vec2 _gravity;
    float _speed = 0.0f, _speedVar = 0.0f;
    float _radialAccel = 0.0f, _radialAccelVar = 0.0f;
    float _tangentialAccel = 0.0f, _tangentialAccelVar = 0.0f;
    float _startRadius = 0.0f, _startRadiusVar = 0.0f, _endRadius = 0.0f, _endRadiusVar = 0.0f;
    float _rotatePerSecond = 0.0f, _rotatePerSecondVar = 0.0f;

    RefPtr<Texture2D> _texture;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<V2F_C4B_T2F_Quad> _quads;
    TrianglesCommand _command;
};

}  // namespace eng
