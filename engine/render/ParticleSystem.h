#pragma once

#include "engine/animation/Gradient.h"
#include "engine/core/Random.h"
#include "engine/render/Draw.h"
#include "engine/render/Renderer.h"

#include <string>
#include <vector>

namespace eng {

/// A value drawn uniformly between two bounds for each new particle. Data gives a number (both
/// bounds) or [min, max].
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;

    constexpr FloatRange() = default;
    constexpr FloatRange(float value) : min(value), max(value) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
    constexpr FloatRange operator*(float s) const { return {min * s, max * s}; }
    constexpr bool operator==(const FloatRange&) const = default;
    /// The middle of the range.
    constexpr float mean() const { return (min + max) * 0.5f; }
};

template <> struct Codec<FloatRange> {
    static bool Read(const Json& j, FloatRange& v, const ReadContext& ctx);
    static Json Write(const FloatRange& v, const WriteContext&);
    static std::string Text(const FloatRange& v);
};

/// A number of particles emitted at once, `time` seconds into every cycle.
struct ParticleBurst {
    float time = 0.0f; // s from the start of the cycle
    int count = 10;    // particles

    static void Describe(StructBuilder<ParticleBurst>& b) {
        b.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count, FieldBound::nonNegative);
    }
};

/// Where particles start and which way they fly.
enum class ParticleShape {
    Cone,   // along the emitter's up, spread by up to shapeAngle to either side; starts across shapeRadius
    Circle, // outwards within an arc of shapeAngle centred on the emitter's up; starts within shapeRadius
};

template <> struct EnumNames<ParticleShape> {
    static constexpr std::array<std::pair<ParticleShape, const char*>, 2> entries{
        {{ParticleShape::Cone, "Cone"}, {ParticleShape::Circle, "Circle"}}};
};

/// One live particle, in world metres.
struct Particle {
    Vec2 position;         // m
    Vec2 velocity;         // m/s
    float age = 0.0f;      // s
    float lifetime = 1.0f; // s
    float size = 0.1f;     // m at birth
    Color color;           // at birth
};

/// Emits, moves and draws small round sprites: bursts, a steady rate, gravity and colour over life.
/// Particles live in world space (they stay where they were emitted when the emitter moves) and run
/// in scaled time, so slow motion slows them. Each system draws from its own seeded generator.
class ParticleSystem : public Renderer {
    FLIPFALL_COMPONENT(ParticleSystem, Renderer)
public:
    bool playOnAwake = true;        // play whenever the component becomes enabled
    bool looping = true;            // start a new cycle after `duration`
    float duration = 5.0f;          // s per cycle
    FloatRange startLifetime{1.0f}; // s
    FloatRange startSpeed{5.0f};    // m/s
    FloatRange startSize{0.2f};     // m
    Color startColor;
    float gravityModifier = 0.0f; // times the scene's gravity
    float emissionRate = 10.0f;   // particles per second while playing
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.0f;   // degrees: cone half-angle, or the circle's arc
    float shapeRadius = 0.0f;   // m
    Gradient colorOverLifetime; // multiplies the start colour over 0-1 of each life
    float endSizeScale = 1.0f;  // size at the end of a life as a fraction of the start size
    int maxParticles = 1000;
    std::string sprite = "particle";
    int seed = 0; // generator seed; 0 takes one from the global generator

    static void Describe(TypeBuilder<ParticleSystem>& t) {
        t.Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("looping", &ParticleSystem::looping)
            .Field("duration", &ParticleSystem::duration, FieldBound::positive)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field("startSize", &ParticleSystem::startSize)
            .Field("startColor", &ParticleSystem::startColor)
            .Field("gravityModifier", &ParticleSystem::gravityModifier)
            .Field("emissionRate", &ParticleSystem::emissionRate)
            .Field("bursts", &ParticleSystem::bursts)
            .Field("shape", &ParticleSystem::shape)
            .Field("shapeAngle", &ParticleSystem::shapeAngle)
            .Field("shapeRadius", &ParticleSystem::shapeRadius)
            .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
            .Field("endSizeScale", &ParticleSystem::endSizeScale)
            .Field("maxParticles", &ParticleSystem::maxParticles, FieldBound::nonNegative)
            .Field("sprite", &ParticleSystem::sprite)
            .Field("seed", &ParticleSystem::seed)
            .Operation("Play", &ParticleSystem::Play)
            .Operation("Stop", &ParticleSystem::Stop)
            .Operation("Clear", &ParticleSystem::Clear);
    }

    /// Starts a new cycle from its beginning (bursts fire again).
    void Play();
    /// Stops emitting; live particles finish their lives.
    void Stop();
    /// Removes every live particle.
    void Clear();
    bool isPlaying() const { return playing_; }
    /// Sets `seed` and restarts the generator from it.
    void SetSeed(int value);
    /// Emits `count` particles now (up to maxParticles).
    void Emit(int count);
    /// Advances the simulation by `dt` scaled seconds (the frame does this itself).
    void Simulate(float dt);

    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Seconds into the current cycle.
    float cycleTime() const { return cycleTime_; }

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void Draw(RenderSystem& render, const CameraView& view) override;

private:
    std::vector<Particle> particles_;
    std::vector<bool> burstFired_; // per burst, in the current cycle
    std::vector<Vertex> vertices_; // drawing scratch, kept to avoid allocating every frame
    std::vector<int> indices_;
    Random random_;
    float cycleTime_ = 0.0f;
    float emissionDebt_ = 0.0f; // particles owed by the rate, fractional
    bool playing_ = false;
};

} // namespace eng
