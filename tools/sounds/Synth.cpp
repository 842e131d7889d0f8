/*
 * Supplies the signal-level pieces for building sounds: noise, a filter, a sawtooth, curves and
 * whole-buffer effects. The generators and the filter advance one sample per call and carry their
 * state between calls, so an instance belongs to one continuous voice. The buffer functions work
 * in place on finished samples. AddRoom draws its delay lengths from a seeded Rng, so equal
 * arguments give an equal tail.
 */
#include "tools/sounds/Synth.h"

#include <algorithm>
#include <array>

namespace sounds {

uint64_t Rng::Next() {
    // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The multiplication scrambles only the returned value; the stored state stays unmultiplied.
    return state_ * 0x2545F4914F6CDD1Dull;
}

void Svf::Tune(float cutoffHz, float q) {
    // The tangent below grows without bound towards kRate / 2, so the cutoff stops at 19845 Hz.
    const float fc = std::clamp(cutoffHz, 10.0f, 0.45f * kRate);
    const float g = std::tan(kPi * fc / kRate);
    k_ = 1.0f / std::max(q, 0.05f);
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

void Svf::Process(float x) {
    const float v3 = x - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // The integrator states move on only after v1 and v2 have been computed from their old values.
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    low_ = v2;
    band_ = v1;
    high_ = x - k_ * v1 - v2;
}

namespace {

/// The correction that removes the aliasing of a saw's jump (t in cycles, dt = cycles per sample).
float PolyBlep(float t, float dt) {
    // Just after the wrap the result runs from -1 to 0, just before it from 0 to 1. At t = 0 the
    // saw gives -1 - (-1) = 0, the middle of the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

} // namespace

float Saw::Next(float hz) {
    // At 0.5 the two correction windows of PolyBlep meet but don't overlap.
    const float dt = std::min(hz / kRate, 0.5f);
    const float out = 2.0f * phase_ - 1.0f - PolyBlep(phase_, dt);
    phase_ += dt;
    phase_ -= std::floor(phase_);
    return out;
}

float SmoothStep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Glide(float from, float to, float t, float seconds) {
    if (t >= seconds) return to;
    const float u = std::max(t, 0.0f) / seconds;
    // Equal times give equal ratios: 200 to 800 Hz passes 400 Hz halfway. Both ends must be
    // nonzero and share a sign.
    return from * std::pow(to / from, u);
}

void Normalize(Buffer& b, float peak) {
    float top = 0.0f;
    for (const float s : b)
        top = std::max(top, std::abs(s));
    // A silent or empty buffer stays as it is, which avoids dividing by zero.
    if (top <= 0.0f) return;
    const float scale = peak / top;
    for (float& s : b)
        s *= scale;
}

void FadeEdges(Buffer& b, float inSeconds, float outSeconds) {
    const size_t in = std::min(Samples(inSeconds), b.size());
    const size_t out = std::min(Samples(outSeconds), b.size());
    for (size_t i = 0; i < in; ++i)
        b[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i)
        b[b.size() - 1 - i] *= float(i) / float(out);
}

void MixInto(Buffer& dst, const Buffer& src, size_t at, float gain) {
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[at + i] += gain * src[i];
}

void Saturate(Buffer& b, float drive) {
    // Drive must not be zero, or this divides by zero.
    const float norm = 1.0f / std::tanh(drive);
    for (float& s : b)
        s = std::tanh(drive * s) * norm;
}

void AddRoom(Buffer& b, float seconds, float wet, float damping, uint64_t seed) {
    // Comb lengths spread around 30-45 ms (mutually prime in samples) so that the echoes blur.
    Rng rng(seed);
    std::array<size_t, 4> lengths{};
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = Samples(0.029 + 0.005 * double(i)) + size_t(rng.Range(0, 97));
    Buffer out(b.size(), 0.0f);
    for (const size_t length : lengths) {
        // Each comb loses 60 dB after `seconds`.
        const float feedback = std::pow(0.001f, float(length) / kRate / seconds);
        Buffer line(length, 0.0f);
        float lp = 0.0f;
        for (size_t i = 0, p = 0; i < b.size(); ++i, p = (p + 1) % length) {
            const float delayed = line[p];
            // Higher damping makes each pass duller; at 1 nothing is fed back.
            lp += (1.0f - damping) * (delayed - lp);
            line[p] = b[i] + feedback * lp;
            out[i] += delayed * 0.25f;
        }
    }
    // One all-pass smears the comb echoes into a denser tail.
    const size_t apLength = Samples(0.0051);
    Buffer ap(apLength, 0.0f);
    for (size_t i = 0, p = 0; i < out.size(); ++i, p = (p + 1) % apLength) {
        const float delayed = ap[p];
        const float v = out[i] + 0.5f * delayed;
        ap[p] = v;
        out[i] = delayed - 0.5f * v;
    }
    // The dry input is changed only now, after every comb has read it. The tail ends with the
    // buffer, so room to ring out must already be there.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] += wet * out[i];
}

} // namespace sounds
