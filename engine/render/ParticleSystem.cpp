/*
 * Simulates a fixed-capacity pool of short-lived particles and draws them as one batch of textured
 * quads. Settings come from a plist dictionary or from setters, and initParticle() turns them,
 * with random variance, into starting values and per-second rates. update() emits first, then ages
 * and moves the particles, keeping the live ones in the first _particleCount slots. draw() reads
 * just those slots and maps them to world space according to the position type. Randomness comes
 * from a generator held by the system, seeded from a global seed and a creation counter.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Plist.h"
#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {

uint32_t g_globalSeed = 0x5eed1234u;
// Counts the systems constructed since the last setGlobalSeed(), so that their seeds differ.
uint32_t g_seedSequence = 0;

Texture2D* g_softDot = nullptr;

// The soft round dot used when a file names no (readable) texture.
Texture2D* softDotTexture() {
    // Built on first use and shared by the systems that need it. The global holds its own
    // reference, which the purge hook releases.
    if (g_softDot) return g_softDot;
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    const float centre = (kSize - 1) * 0.5f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance from the centre in units of half the texture size. Corners come out near
            // 1.37, so the max() below makes them fully transparent.
            float d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / (kSize * 0.5f);
            float a = std::max(0.0f, 1.0f - d);
            // Smoothstep flattens the falloff at both ends: 0.25 becomes about 0.16 while 0.5
            // stays 0.5.
            a = a * a * (3.0f - 2.0f * a);
            auto v = static_cast<uint8_t>(std::lround(a * 255.0f));
            uint8_t* p = &pixels[static_cast<size_t>(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = p[3] = v;  // premultiplied white
        }
    }
    g_softDot = Texture2D::create();
    if (!g_softDot) return nullptr;
    g_softDot->retain();
    g_softDot->initWithData(pixels.data(), Texture2D::PixelFormat::RGBA8888, kSize, kSize, true);
    Director::getInstance()->addPurgeHook([] { safeRelease(g_softDot); });
    return g_softDot;
}

// Advances x through the reference, so consecutive calls with the same variable give different
// words.
uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A missing key and a NaN or infinite value both give the fallback, so callers can rely on a
// finite number if their fallback is finite.
float number(const ValueMap& dict, const char* key, float fallback = 0.0f) {
    auto found = dict.find(key);
    if (found == dict.end()) return fallback;
    float v = found->second.asFloat();
    return std::isfinite(v) ? v : fallback;
}

// A blend factor is a small GL enum; anything else (negative, fractional, huge) keeps the default.
GLenum blendFactor(const ValueMap& dict, const char* key, GLenum fallback) {
    const float v = number(dict, key, static_cast<float>(fallback));
    // The range test comes before the cast below, because converting an out-of-range float to an
    // integer is undefined.
    if (v < 0.0f || v > 65535.0f || v != std::floor(v)) {
        log("ParticleSystem: invalid %s %g, using %u", key, static_cast<double>(v), fallback);
        return fallback;
    }
    return static_cast<GLenum>(v);
}

// The prefix "startColor" reads "startColorRed" and its siblings. A missing component counts as 0,
// alpha included, so a dictionary without colours gives invisible particles.
Color4F colorFrom(const ValueMap& dict, const char* prefix) {
    std::string p(prefix);
    return Color4F(number(dict, (p + "Red").c_str()), number(dict, (p + "Green").c_str()),
                   number(dict, (p + "Blue").c_str()), number(dict, (p + "Alpha").c_str()));
}

// The argument order matters for NaN: max(0, NaN) returns its first argument, so NaN becomes 0.
float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

}  // namespace

// Restarting the sequence makes systems created from here on receive the same seeds in the same
// creation order. Existing systems keep their state.
void ParticleSystem::setGlobalSeed(uint32_t seed) {
    g_globalSeed = seed;
    g_seedSequence = 0;
}

// Stretches 32 bits into the two state words. The generator would be stuck at zero if both were
// zero; splitmix64 maps distinct inputs to distinct outputs, so at most one of them can be.
void ParticleSystem::setSeed(uint32_t seed) {
    uint64_t x = seed;
    _rngState[0] = splitmix64(x);
    _rngState[1] = splitmix64(x);
}

// A xorshift128+ step that returns a value in [-1, 1). The 24 bits taken range from 0 to 16777215:
// 0 gives -1, 8388608 gives 0, and the largest stays just below 1.
float ParticleSystem::random11() {
    uint64_t s1 = _rngState[0];
    const uint64_t s0 = _rngState[1];
    _rngState[0] = s0;
    s1 ^= s1 << 23;
    _rngState[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    uint64_t bits = (_rngState[1] + s0) >> 40;  // 24 bits: exact in a float
    return static_cast<float>(bits) * (2.0f / 16777216.0f) - 1.0f;
}

ParticleSystem::ParticleSystem() {
    // Unsigned wrap-around is intended here; the odd multiplier spreads consecutive counters over
    // the whole 32-bit range.
    setSeed(g_globalSeed + 0x9E3779B9u * g_seedSequence++);
}

ParticleSystem::~ParticleSystem() {
    _texture = nullptr;
}

// Returns null when the file is missing, unreadable, malformed or not a dict at its root. The
// directory of the resolved path is passed on so that a texture name is looked up next to the
// plist.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (fullPath.empty()) {
        log("ParticleSystem: particle file '%s' not found", plistFile.c_str());
        return nullptr;
    }
    std::string bytes;
    if (!FileUtils::getInstance()->getContents(fullPath, bytes)) return nullptr;  // logged by FileUtils
    Value root;
    if (!Plist::parse(bytes.data(), bytes.size(), root, fullPath)) return nullptr;  // logged by Plist
    if (root.getType() != Value::Type::MAP) {
        log("ParticleSystem: invalid particle file '%s': the root is not a dict", plistFile.c_str());
        return nullptr;
    }
    return createWithDictionary(root.asValueMap(), FileUtils::getDirectoryOfPath(fullPath));
}

ParticleSystem* ParticleSystem::createWithDictionary(const ValueMap& dict, const std::string& dirname) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system && system->initWithDictionary(dict, dirname)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system && system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

// The count is checked before the pool is allocated. Setting a null texture installs the soft dot,
// which stays unless a later setTexture() replaces it.
bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    if (!Node::init()) return false;
    if (numberOfParticles <= 0 || numberOfParticles > 100000) {
        log("ParticleSystem: invalid particle count %d", numberOfParticles);
        return false;
    }
    setTotalParticles(numberOfParticles);
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
    setTexture(nullptr);
    return true;
}

bool ParticleSystem::initWithDictionary(const ValueMap& dict, const std::string& dirname) {
    auto maxParticles = dict.find("maxParticles");
    if (maxParticles == dict.end()) {
        log("ParticleSystem: invalid particle dict: maxParticles missing");
        return false;
    }
    // Must come before the rest, since the default emission rate below divides _totalParticles.
    if (!initWithTotalParticles(maxParticles->second.asInt())) return false;

    _duration = number(dict, "duration", DURATION_INFINITY);
    // Any negative duration means endless, whichever negative number the file used.
    if (_duration < 0.0f) _duration = DURATION_INFINITY;
    _mode = number(dict, "emitterType") == 1.0f ? Mode::RADIUS : Mode::GRAVITY;
    _life = number(dict, "particleLifespan");
    _lifeVar = number(dict, "particleLifespanVariance");
    // Without an explicit rate, emission is set to keep the pool about full: 100 particles living
    // 2 seconds give 50 per second. A life of zero would divide by zero, so the pool size itself
    // is used.
    if (dict.count("emissionRate"))
        _emissionRate = std::max(0.0f, number(dict, "emissionRate"));
    else
        _emissionRate =
            _life > 0.0f ? static_cast<float>(_totalParticles) / _life : static_cast<float>(_totalParticles);
    _angle = number(dict, "angle");
    _angleVar = number(dict, "angleVariance");
    _sourcePosition = Vec2(number(dict, "sourcePositionx"), number(dict, "sourcePositiony"));
    _posVar = Vec2(number(dict, "sourcePositionVariancex"), number(dict, "sourcePositionVariancey"));
    _startColor = colorFrom(dict, "startColor");
    _startColorVar = colorFrom(dict, "startColorVariance");
    _endColor = colorFrom(dict, "finishColor");
    _endColorVar = colorFrom(dict, "finishColorVariance");
    _startSize = number(dict, "startParticleSize");
    _startSizeVar = number(dict, "startParticleSizeVariance");
    // A missing end size selects the marker that makes initParticle() keep the size constant.
    _endSize = number(dict, "finishParticleSize", START_SIZE_EQUAL_TO_END_SIZE);
    _endSizeVar = number(dict, "finishParticleSizeVariance");
    _startSpin = number(dict, "rotationStart");
    _startSpinVar = number(dict, "rotationStartVariance");
    _endSpin = number(dict, "rotationEnd");
    _endSpinVar = number(dict, "rotationEndVariance");

    _gravity = Vec2(number(dict, "gravityx"), number(dict, "gravityy"));
    _speed = number(dict, "speed");
    _speedVar = number(dict, "speedVariance");
    _radialAccel = number(dict, "radialAcceleration");
    _radialAccelVar = number(dict, "radialAccelVariance");
    _tangentialAccel = number(dict, "tangentialAcceleration");
    _tangentialAccelVar = number(dict, "tangentialAccelVariance");

    // The file's maxRadius is where a particle starts and minRadius where it ends, so typical
    // values spiral inwards.
    _startRadius = number(dict, "maxRadius");
    _startRadiusVar = number(dict, "maxRadiusVariance");
    _endRadius = number(dict, "minRadius");
    _endRadiusVar = number(dict, "minRadiusVariance");
    _rotatePerSecond = number(dict, "rotatePerSecond");
    _rotatePerSecondVar = number(dict, "rotatePerSecondVariance");

    _blend.src = blendFactor(dict, "blendFuncSource", GL_SRC_ALPHA);
    _blend.dst = blendFactor(dict, "blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA);

    auto textureName = dict.find("textureFileName");
    if (textureName != dict.end() && !textureName->second.asString().empty()) {
        std::string name = textureName->second.asString();
        // Joined without a separator, so a dirname that is not empty has to end in one.
        std::string path = FileUtils::isAbsolutePath(name) ? name : dirname + name;
        // A name that does not resolve leaves the soft dot in place; a null result from addImage()
        // leads back to it through setTexture().
        if (!FileUtils::getInstance()->fullPathForFilename(path).empty()) {
            setTexture(TextureCache::getInstance()->addImage(path));
        }
    }
    return true;
}

// Shrinking cuts off the particles at the end of the pool, and the live count has to follow, or
// update() and draw() would index past the vector.
void ParticleSystem::setTotalParticles(int count) {
    _totalParticles = std::max(0, count);
    _particles.resize(static_cast<size_t>(_totalParticles));
    _particleCount = std::min(_particleCount, _totalParticles);
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (!texture) texture = softDotTexture();
    _texture = texture;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    _blend = additive ? BlendFunc{GL_SRC_ALPHA, GL_ONE} : BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

bool ParticleSystem::isBlendAdditive() const {
    // Looks at the destination factor alone, so pairs other than the one set by setBlendAdditive()
    // count as additive too.
    return _blend.dst == GL_ONE;
}

// Ends emission but leaves live particles to finish. Clearing the counter drops any partly
// accumulated interval.
void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

// Discards live particles by zeroing the count; their slots are overwritten as new ones are
// emitted.
void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0.0f;
    _emitCounter = 0.0f;
    _particleCount = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Gives the birth point in the space draw() expects for the position type: world for FREE, parent
// for RELATIVE, and the node's own space for GROUPED, where the origin is zero. The two switches
// on the type must agree.
Vec2 ParticleSystem::emitterOrigin() const {
    switch (_positionType) {
        case PositionType::FREE:
            return convertToWorldSpace(Vec2::ZERO);
        case PositionType::RELATIVE:
            return _position;
        case PositionType::GROUPED:
            break;
    }
    return Vec2::ZERO;
}

void ParticleSystem::addParticle() {
    if (_particleCount >= _totalParticles) return;
    initParticle(_particles[static_cast<size_t>(_particleCount)]);
    ++_particleCount;
}

// Fills in a slot completely enough for the current mode, leaving the other mode's fields stale.
// Reordering or adding random11() calls changes what a given seed produces.
void ParticleSystem::initParticle(Particle& p) {
    p.timeToLive = std::max(0.0f, _life + _lifeVar * random11());
    p.pos.x = _sourcePosition.x + _posVar.x * random11();
    p.pos.y = _sourcePosition.y + _posVar.y * random11();
    // The origin is kept apart from pos, which stays an offset that draw() adds to it. Moving the
    // emitter later does not change startPos.
    p.startPos = emitterOrigin();

    Color4F start(clamp01(_startColor.r + _startColorVar.r * random11()),
                  clamp01(_startColor.g + _startColorVar.g * random11()),
                  clamp01(_startColor.b + _startColorVar.b * random11()),
                  clamp01(_startColor.a + _startColorVar.a * random11()));
    Color4F end(clamp01(_endColor.r + _endColorVar.r * random11()),
                clamp01(_endColor.g + _endColorVar.g * random11()),
                clamp01(_endColor.b + _endColorVar.b * random11()),
                clamp01(_endColor.a + _endColorVar.a * random11()));
    p.color = start;
    // Stands in for a zero lifetime in the divisions below. Such a particle is removed in the same
    // update() that emitted it.
    float ttl = p.timeToLive > 0.0f ? p.timeToLive : 1.0f;
    // Rates are per second: red going from 0.2 to 1.0 over 2 seconds changes by 0.4 per second.
    p.deltaColor = Color4F((end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                           (end.a - start.a) / ttl);

    float startSize = std::max(0.0f, _startSize + _startSizeVar * random11());
    p.size = startSize;
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0.0f;
    } else {
        float endSize = std::max(0.0f, _endSize + _endSizeVar * random11());
        p.deltaSize = (endSize - startSize) / ttl;
    }

    float startSpin = _startSpin + _startSpinVar * random11();
    float endSpin = _endSpin + _endSpinVar * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / ttl;

    float angle = degreesToRadians(_angle + _angleVar * random11());
    if (_mode == Mode::GRAVITY) {
        float speed = _speed + _speedVar * random11();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = _radialAccel + _radialAccelVar * random11();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * random11();
    } else {
        float startRadius = _startRadius + _startRadiusVar * random11();
        float endRadius = _endRadius + _endRadiusVar * random11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / ttl;
        p.angle = angle;
        // Despite its name the field holds radians per second, which update() adds straight to
        // p.angle.
        p.degreesPerSecond = degreesToRadians(_rotatePerSecond + _rotatePerSecondVar * random11());
        // Replaces the position drawn above, so the position variance has no effect in radius
        // mode.
        p.pos = _sourcePosition + Vec2(std::cos(angle), std::sin(angle)) * startRadius;
    }
}

void ParticleSystem::update(float dt) {
    if (_active && _emissionRate > 0.0f) {
        float interval = 1.0f / _emissionRate;
        // Time is not added while the pool is full, so a long full spell does not build up a burst
        // for when slots free up.
        if (_particleCount < _totalParticles) _emitCounter += dt;
        // At 50 per second the interval is 0.02, so a dt of 0.05 emits two particles and carries
        // 0.01 over to the next update.
        while (_particleCount < _totalParticles && _emitCounter > interval) {
            addParticle();
            _emitCounter -= interval;
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _elapsed > _duration) stopSystem();
    }

    int i = 0;
    while (i < _particleCount) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        // The last live particle fills the gap and i is not advanced, so that particle gets its
        // own step on the next pass. Drawing order can change as a result.
        if (p.timeToLive <= 0.0f) {
            // Keep the live ones packed at the front.
            p = _particles[static_cast<size_t>(_particleCount - 1)];
            --_particleCount;
            continue;
        }
        if (_mode == Mode::GRAVITY) {
            // Radial and tangential pulls are measured from the birth origin, since pos is an
            // offset from startPos.
            Vec2 radial = p.pos.getNormalized();
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + _gravity;
            // Velocity is updated before position, so this frame's acceleration already affects
            // the move.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = _sourcePosition + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // Runs after the loop, so the system goes in the same update that removes its last particle.
    // An endless one gets here only once it has been stopped.
    if (!_active && _particleCount == 0 && _autoRemoveOnFinish && _parent) {
        // The pool keeps us alive until the frame ends, past the scheduler's call.
        retain();
        autorelease();
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

// Builds one quad per live particle on the CPU, with the corners already transformed, so the whole
// system goes out as a single command.
void ParticleSystem::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    if (_particleCount == 0 || !_texture) return;
    _quads.resize(static_cast<size_t>(_particleCount));

    // Where particle positions live, and how they reach the design space.
    AffineTransform toWorld = transform;
    // FREE positions are already in world space. RELATIVE ones are in the parent's space, so the
    // node's own transform is cancelled. GROUPED ones use the full transform and follow the node.
    if (_positionType == PositionType::FREE) {
        toWorld = AffineTransform::IDENTITY;
    } else if (_positionType == PositionType::RELATIVE) {
        toWorld = transform * getNodeToParentTransform().inverse();
    }
    // Free particles keep world positions but still scale with the emitter.
    float sizeScale = 1.0f;
    // The root of the determinant is the mean scale: factors 2 and 8 give 4. The other types get
    // their scale through toWorld.
    if (_positionType == PositionType::FREE)
        sizeScale = std::sqrt(std::fabs(transform.a * transform.d - transform.b * transform.c));

    const Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;
    for (int i = 0; i < _particleCount; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        Vec2 centre = p.startPos + p.pos;
        float half = p.size * 0.5f * sizeScale;
        // Negated so that positive rotation turns the sprite clockwise with y up.
        float r = -degreesToRadians(p.rotation);
        // Half the size is folded into c and s, so corner() takes unit signs. For size 10,
        // unrotated and unscaled, corner(-1, 1) is (-5, 5) from the centre.
        float c = std::cos(r) * half;
        float s = std::sin(r) * half;
        auto corner = [&](float x, float y) {
            return toWorld.apply(centre + Vec2(x * c - y * s, x * s + y * c));
        };
        float a = clamp01(p.color.a) * opacity;
        auto channel = [a](float v, uint8_t t) {
            // Premultiplies by alpha: red 1.0 at alpha 0.5 with tint 200 gives 100. The clamps are
            // needed because stepping by dt can carry a colour slightly outside 0..1, which would
            // wrap in the byte cast.
            return static_cast<uint8_t>(std::lround(clamp01(v) * a * static_cast<float>(t)));
        };
        Color4B color(channel(p.color.r, tint.r), channel(p.color.g, tint.g), channel(p.color.b, tint.b),
                      static_cast<uint8_t>(std::lround(a * 255.0f)));
        V2F_C4B_T2F_Quad& q = _quads[static_cast<size_t>(i)];
        q.tl = {corner(-1, 1), color, {0, 0}};
        q.bl = {corner(-1, -1), color, {0, 1}};
        q.tr = {corner(1, 1), color, {1, 0}};
        q.br = {corner(1, -1), color, {1, 1}};
    }

    // Colours go out premultiplied, so a straight-alpha source factor becomes ONE.
    BlendFunc blend = _blend;
    // Additive blending thus goes out as GL_ONE, GL_ONE. The change is made on a copy, so _blend
    // still reports what was set.
    if (blend.src == GL_SRC_ALPHA) blend.src = GL_ONE;
    GLProgram* program = nullptr;
    // _quads is a member, so the pointer remains valid after draw() returns, until the vector is
    // refilled.
    _command.initQuads(_globalZOrder, _texture, program, blend, _quads.data(), _quads.size());
    renderer->addCommand(&_command);
}

std::string ParticleSystem::describe() const {
    return "ParticleSystem particles=" + std::to_string(_particleCount) + (_active ? " active" : " stopped");
}

}  // namespace eng
