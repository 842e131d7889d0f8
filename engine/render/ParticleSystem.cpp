/*
 * Simulates and draws a particle emitter, and converts its value ranges to and from JSON. On each
 * update Simulate ages and moves the live particles, then advances the emission cycle, which calls
 * Emit for the steady rate and for bursts; Draw turns the visible survivors into one batch of
 * quads. Play resets the cycle's clock, debt and burst flags, while Stop only ends the cycle's
 * emission. Emit draws its random numbers from the system's own generator, so reordering those
 * draws changes what a given seed produces.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(ParticleSystem);

bool Codec<FloatRange>::Read(const Json& j, FloatRange& v, const ReadContext& ctx) {
    if (j.is_number()) {
        float f = 0;
        if (!Codec<float>::Read(j, f, ctx)) return false;
        v = FloatRange(f);
        return true;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        float a = 0, b = 0;
        if (!Codec<float>::Read(j[0], a, ctx) || !Codec<float>::Read(j[1], b, ctx)) return false;
        v = FloatRange(a, b);
        // Reversed bounds are accepted: [3, 1] becomes 1 to 3.
        if (v.max < v.min) std::swap(v.min, v.max);
        return true;
    }
    ctx.Error("expected a number or [min, max]");
    return false;
}

Json Codec<FloatRange>::Write(const FloatRange& v, const WriteContext&) {
    if (v.min == v.max) return double(v.min);
    return Json::array({double(v.min), double(v.max)});
}

std::string Codec<FloatRange>::Text(const FloatRange& v) {
    if (v.min == v.max) return FloatText(v.min);
    return "[" + FloatText(v.min) + ", " + FloatText(v.max) + "]";
}

namespace {

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

float Sample(Random& random, const FloatRange& range) {
    // A fixed value takes no number from the generator, so turning a range into a single value
    // shifts the later draws of the same seed.
    return range.min == range.max ? range.min : random.Range(range.min, range.max);
}

} // namespace

void ParticleSystem::OnCreate() {
    SetSeed(seed);
}

void ParticleSystem::SetSeed(int value) {
    seed = value;
    // Going through uint32_t stops a negative seed from being sign-extended: -1 seeds with
    // 4294967295.
    random_.Seed(seed != 0 ? uint64_t(uint32_t(seed)) : uint64_t(Random::Global().NextU32()));
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    cycleTime_ = 0.0f;
    emissionDebt_ = 0.0f;
    burstFired_.assign(bursts.size(), false);
}

void ParticleSystem::Stop() {
    playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::OnUpdate() {
    Simulate(engine().time().deltaTime());
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    const Transform& t = transform();
    const Vec2 origin = t.position().xy();
    const float up = t.angle() + 90.0f; // the emitter's up, degrees from +x
    // A negative maximum would become a huge size_t without the clamp.
    const size_t limit = size_t(std::max(maxParticles, 0));
    for (int i = 0; i < count && particles_.size() < limit; ++i) {
        Particle p;
        float direction = up;
        Vec2 start = origin;
        if (shape == ParticleShape::Cone) {
            direction += random_.Range(-shapeAngle, shapeAngle);
            // `up` less 90 degrees is the emitter's own angle, so `across` is its local x axis and
            // the starts spread along the cone's base.
            const Vec2 across = Rotate({1.0f, 0.0f}, up - 90.0f);
            start += across * random_.Range(-shapeRadius, shapeRadius);
        } else {
            // Here shapeAngle is the whole arc: 360 allows 180 degrees to either side of up.
            direction += random_.Range(-0.5f, 0.5f) * shapeAngle;
        }
        const Vec2 heading = Rotate({1.0f, 0.0f}, direction);
        if (shape == ParticleShape::Circle) start += heading * (shapeRadius * random_.Value());
        p.position = start;
        p.velocity = heading * Sample(random_, startSpeed);
        // The floor keeps Draw's age / lifetime from dividing by zero.
        p.lifetime = std::max(Sample(random_, startLifetime), 1e-3f);
        p.size = Sample(random_, startSize);
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    // Age and move what is alive first, so new particles start at the emitter this frame.
    const Vec2 gravity = CurrentSceneSettings().gravity * gravityModifier;
    // Survivors are packed towards the front in their old order; `kept` never passes the particle
    // being read, so nothing unread is overwritten.
    size_t kept = 0;
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        particles_[kept++] = p;
    }
    particles_.resize(kept);

    if (!playing_) return;
    // The burst list may have changed size since Play, and the loop below indexes the flags by
    // burst.
    if (burstFired_.size() != bursts.size()) burstFired_.assign(bursts.size(), false);
    float remaining = dt;
    // A frame may cross the end of a cycle: finish this one, then go on in the next.
    while (playing_) {
        const float cycle = std::max(duration, 1e-3f);
        // With a 5 s cycle at 4.9 s and 0.3 s remaining, the step is 0.1 s and 0.2 s carries into
        // the next cycle.
        const float step = std::clamp(cycle - cycleTime_, 0.0f, remaining);
        cycleTime_ += step;
        remaining -= step;
        emissionDebt_ += emissionRate * step;
        // Only whole particles are emitted and the fraction is carried over: 10 per second at
        // 0.016 s a frame owes 0.16, so the seventh frame reaches 1.12, emits one and keeps 0.12.
        const int owed = int(emissionDebt_);
        emissionDebt_ -= float(owed);
        Emit(owed);
        for (size_t i = 0; i < bursts.size(); ++i)
            if (!burstFired_[i] && cycleTime_ >= bursts[i].time) {
                burstFired_[i] = true;
                Emit(bursts[i].count);
            }
        if (cycleTime_ < cycle) break;
        if (!looping) {
            playing_ = false;
            break;
        }
        cycleTime_ = 0.0f;
        burstFired_.assign(bursts.size(), false);
        // When the frame ends exactly with the cycle, the new cycle's bursts at time 0 wait for
        // the next call.
        if (remaining <= 0.0f) break;
    }
}

void ParticleSystem::Draw(RenderSystem& render, const CameraView& view) {
    if (particles_.empty()) return;
    const Texture* texture = render.GetTexture(sprite);
    vertices_.clear();
    indices_.clear();
    const Vec2 lo = view.origin;
    const Vec2 hi = view.origin + view.screenSize;
    for (const Particle& p : particles_) {
        // Stays below 1, since Simulate drops a particle once its age reaches its lifetime.
        const float t = p.age / p.lifetime;
        const Color color = Multiply(p.color, colorOverLifetime.Evaluate(t));
        if (color.a <= 0.0f) continue;
        const float half = p.size * Lerp(1.0f, endSizeScale, t) * view.pixelsPerUnit * 0.5f;
        const Vec2 c = view.WorldToScreen(p.position);
        if (half <= 0.0f || c.x + half < lo.x || c.y + half < lo.y || c.x - half > hi.x || c.y - half > hi.y)
            continue;
        // Indices count from the start of the whole batch, so the third quad kept uses vertices 8
        // to 11.
        const int base = int(vertices_.size());
        vertices_.push_back({c + Vec2{-half, -half}, color, {0.0f, 0.0f}});
        vertices_.push_back({c + Vec2{half, -half}, color, {1.0f, 0.0f}});
        vertices_.push_back({c + Vec2{half, half}, color, {1.0f, 1.0f}});
        vertices_.push_back({c + Vec2{-half, half}, color, {0.0f, 1.0f}});
        for (int k : {0, 1, 2, 0, 2, 3})
            indices_.push_back(base + k);
    }
    render.DrawTriangles(texture, vertices_, indices_);
}

} // namespace eng
