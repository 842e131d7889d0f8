#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

// Small building blocks of the sound synthesiser: a seeded noise source, oscillators, a filter and
// envelopes. Everything works on float samples at kRate, full scale ±1.

namespace sounds {

constexpr int kRate = 44100; // Hz
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

using Buffer = std::vector<float>;

/// Samples in `seconds` of sound.
inline size_t Samples(double seconds) {
    return size_t(std::lround(seconds * kRate));
}
/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
inline float NoteHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

/// Deterministic noise: the same seed gives the same sound on every build.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next();
    /// Uniform in [0, 1).
    float Uniform() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
    /// Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    /// White noise in [-1, 1).
    float Signed() { return 2.0f * Uniform() - 1.0f; }

private:
    uint64_t state_;
};

/// Topology-preserving state-variable filter: low-, band- and high-pass outputs of one 2-pole
/// section, cheap enough to retune every sample for sweeps.
class Svf {
public:
    void Tune(float cutoffHz, float q);
    /// Runs one sample; read the outputs below afterwards.
    void Process(float x);
    float low() const { return low_; }
    float band() const { return k_ * band_; } // unity gain at the centre frequency
    float high() const { return high_; }
    void Reset() { ic1_ = ic2_ = 0.0f; }

private:
    float k_ = 1.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f;
    float low_ = 0.0f, band_ = 0.0f, high_ = 0.0f;
};

/// One-pole low-pass (6 dB/octave), for smoothing control signals and gentle tone shaping.
class OnePole {
public:
    void Tune(float cutoffHz) { a_ = 1.0f - std::exp(-kTwoPi * cutoffHz / kRate); }
    float Process(float x) { return y_ += a_ * (x - y_); }

private:
    float a_ = 1.0f;
    float y_ = 0.0f;
};

/// Band-limited sawtooth (polyBLEP), phase in cycles.
class Saw {
public:
    explicit Saw(float phase = 0.0f) : phase_(phase) {}
    float Next(float hz);

private:
    float phase_;
};

/// Sine oscillator that follows a changing frequency smoothly.
class Sine {
public:
    explicit Sine(float phase = 0.0f) : phase_(phase) {}
    float Next(float hz) {
        const float out = std::sin(kTwoPi * phase_);
        phase_ += hz / kRate;
        phase_ -= std::floor(phase_);
        return out;
    }

private:
    float phase_;
};

/// exp(-t / tau): the decay of a struck or plucked thing.
inline float Decay(float t, float tau) {
    return t < 0.0f ? 0.0f : std::exp(-t / tau);
}
/// Linear rise over `attack` seconds then exponential decay with time constant `tau`.
inline float AttackDecay(float t, float attack, float tau) {
    if (t < 0.0f) return 0.0f;
    return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}
/// Smooth 0→1 step between a and b.
float SmoothStep(float a, float b, float x);
/// Exponential glide from `from` to `to` over `seconds` (held at `to` afterwards).
float Glide(float from, float to, float t, float seconds);

/// Scales the buffer so that its largest magnitude is `peak`.
void Normalize(Buffer& b, float peak);
/// Short fades at both ends so that a sound never starts or stops with a click.
void FadeEdges(Buffer& b, float inSeconds, float outSeconds);
/// Adds `src` × gain into `dst` starting at sample `at`, growing `dst` if needed.
void MixInto(Buffer& dst, const Buffer& src, size_t at, float gain = 1.0f);
/// Gentle saturation: tanh(drive·x)/tanh(drive), unity at full scale.
void Saturate(Buffer& b, float drive);
/// A small room: a few damped feedback combs and an all-pass, mixed under the dry sound.
void AddRoom(Buffer& b, float seconds, float wet, float damping, uint64_t seed);

} // namespace sounds
