#include "tools/sounds/Sounds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sounds {

namespace {

// Peak level of the effects: just under full scale, so that 16-bit rounding never clips.
constexpr float kEffectPeak = 0.89f; // -1 dBFS

// ---------------------------------------------------------------------------------------------
// Screams: a voiced source (band-limited saw with jitter, vibrato and a period-doubling roughness)
// shaped by the formants of a vowel, with breath noise and a strained, saturated edge.

struct Vowel {
    std::array<float, 4> hz;        // formant centres
    std::array<float, 4> bandwidth; // Hz
    std::array<float, 4> gain;
};

constexpr Vowel kAh{{900, 1400, 2750, 3700}, {110, 130, 180, 260}, {1.0f, 0.75f, 0.4f, 0.2f}};
constexpr Vowel kOh{{650, 1050, 2600, 3500}, {100, 120, 170, 240}, {1.0f, 0.6f, 0.3f, 0.15f}};
constexpr Vowel kEh{{560, 1950, 2700, 3800}, {90, 140, 190, 260}, {1.0f, 0.7f, 0.45f, 0.25f}};

struct ScreamShape {
    float seconds;
    std::array<std::pair<float, float>, 4> pitch; // (fraction of the scream, Hz), in time order
    Vowel from, to;                               // the vowel opens or closes over the scream
    float vibratoHz;
    float vibratoCents;
    float roughness; // 0-1, depth of the half-pitch modulation that makes the voice rasp
    float breath;    // aspiration noise level
    float drive;     // strain
    uint64_t seed;
};

float PitchAt(const ScreamShape& s, float u) {
    const auto& p = s.pitch;
    if (u <= p.front().first) return p.front().second;
    for (size_t k = 1; k < p.size(); ++k)
        if (u <= p[k].first) {
            const float w = SmoothStep(p[k - 1].first, p[k].first, u);
            return p[k - 1].second * std::pow(p[k].second / p[k - 1].second, w);
        }
    return p.back().second;
}

Buffer Scream(const ScreamShape& s) {
    Rng rng(s.seed);
    Buffer out(Samples(s.seconds), 0.0f);
    Saw glottis(rng.Uniform());
    std::array<Svf, 4> formants;
    OnePole jitter, shimmer, body;
    jitter.Tune(18.0f);
    shimmer.Tune(25.0f);
    body.Tune(1200.0f);
    float subPhase = 0.0f;
    float lowest = 1e9f, highest = 0.0f;
    for (const auto& [u, hz] : s.pitch)
        lowest = std::min(lowest, hz), highest = std::max(highest, hz);

    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float u = t / s.seconds;
        const float base = PitchAt(s, u);
        // A lowpassed white noise of about unit spread: the small wander of a real voice.
        const float wander = jitter.Process(rng.Signed()) * 46.0f;
        const float vibrato =
            s.vibratoCents * SmoothStep(0.08f, 0.35f, t) * std::sin(kTwoPi * s.vibratoHz * t);
        const float hz = base * std::exp2((vibrato + 10.0f * wander) / 1200.0f);

        float voice = glottis.Next(hz);
        subPhase += 0.5f * hz / kRate;
        subPhase -= std::floor(subPhase);
        voice *= 1.0f - s.roughness * 0.5f * (1.0f + std::sin(kTwoPi * subPhase));
        const float x = voice + s.breath * rng.Signed();

        if (i % 32 == 0) {
            const float w = SmoothStep(0.15f, 0.85f, u);
            for (size_t k = 0; k < formants.size(); ++k) {
                const float f = s.from.hz[k] + w * (s.to.hz[k] - s.from.hz[k]);
                const float bw = s.from.bandwidth[k] + w * (s.to.bandwidth[k] - s.from.bandwidth[k]);
                formants[k].Tune(f, f / bw);
            }
        }
        const float w = SmoothStep(0.15f, 0.85f, u);
        float y = 0.12f * body.Process(x);
        for (size_t k = 0; k < formants.size(); ++k) {
            formants[k].Process(x);
            y += (s.from.gain[k] + w * (s.to.gain[k] - s.from.gain[k])) * formants[k].band();
        }
        // Louder where the voice is pushed higher; an unsteady level like a real shout.
        const float effort = 0.65f + 0.35f * (base - lowest) / std::max(highest - lowest, 1.0f);
        const float level = (1.0f + 0.15f * shimmer.Process(rng.Signed()) * 46.0f) * effort;
        const float envelope = SmoothStep(0.0f, 0.06f, t) * (1.0f - SmoothStep(0.7f, 1.0f, u));
        out[i] = y * level * envelope;
    }
    Normalize(out, 1.0f);
    Saturate(out, s.drive);
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.004f, 0.03f);
    return out;
}

Buffer Scream0() {
    // A long, rising then falling "aaah" that closes towards "oh".
    return Scream({1.3f,
                   {{{0.0f, 380.0f}, {0.12f, 620.0f}, {0.7f, 560.0f}, {1.0f, 350.0f}}},
                   kAh,
                   kOh,
                   6.0f,
                   45.0f,
                   0.25f,
                   0.12f,
                   2.0f,
                   100});
}
Buffer Scream2() {
    // A short, pained yell, rough and falling.
    return Scream({0.9f,
                   {{{0.0f, 520.0f}, {0.08f, 720.0f}, {0.4f, 640.0f}, {1.0f, 300.0f}}},
                   kAh,
                   kOh,
                   7.0f,
                   35.0f,
                   0.4f,
                   0.1f,
                   2.6f,
                   102});
}
Buffer Scream3() {
    // A high wail that opens from "eh" to "ah".
    return Scream({1.7f,
                   {{{0.0f, 600.0f}, {0.2f, 980.0f}, {0.6f, 900.0f}, {1.0f, 470.0f}}},
                   kEh,
                   kAh,
                   5.5f,
                   60.0f,
                   0.2f,
                   0.15f,
                   1.6f,
                   103});
}

// ---------------------------------------------------------------------------------------------
// Impacts: a body thump (a sine falling in pitch) under a burst of low-passed noise, with a touch of
// slap on top; all decay within a tenth of a second or so.

struct ImpactShape {
    float bodyFrom, bodyTo; // Hz: the thump's pitch falls as the hit is absorbed
    float bodyTau;          // s
    float noiseCutoff;      // Hz
    float noiseTau;         // s
    float slap;             // level of the bright attack
    float bounceDelay;      // s; a second, smaller hit (0 = none)
    float bounceGain;
    uint64_t seed;
};

Buffer Hit(const ImpactShape& s, Rng& rng, float scale) {
    Buffer out(Samples(0.6), 0.0f);
    Sine body(0.25f);
    Svf low, slap;
    low.Tune(s.noiseCutoff * scale, 0.8f);
    slap.Tune(2500.0f, 0.7f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float hz = s.bodyTo + (s.bodyFrom - s.bodyTo) * std::exp(-t / 0.025f);
        const float noise = rng.Signed();
        low.Process(noise);
        slap.Process(noise);
        out[i] = body.Next(hz * scale) * AttackDecay(t, 0.002f, s.bodyTau) +
                 1.6f * low.low() * AttackDecay(t, 0.001f, s.noiseTau) +
                 s.slap * slap.high() * Decay(t, 0.004f);
    }
    FadeEdges(out, 0.0f, 0.2f);
    return out;
}

Buffer Impact(const ImpactShape& s) {
    Rng rng(s.seed);
    Buffer out = Hit(s, rng, 1.0f);
    if (s.bounceGain > 0.0f) MixInto(out, Hit(s, rng, 1.15f), Samples(s.bounceDelay), s.bounceGain);
    Saturate(out, 1.5f);
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.0005f, 0.06f);
    return out;
}

Buffer Impact1() {
    return Impact({140, 55, 0.12f, 500, 0.05f, 0.25f, 0.0f, 0.0f, 201});
} // a heavy body hit
Buffer Impact3() {
    return Impact({180, 70, 0.08f, 800, 0.04f, 0.45f, 0.0f, 0.0f, 203});
} // a punchy smack
Buffer Impact4() {
    return Impact({110, 45, 0.16f, 350, 0.07f, 0.2f, 0.09f, 0.35f, 204});
} // a deep thud that bounces
Buffer Impact5() {
    return Impact({220, 90, 0.06f, 1200, 0.03f, 0.6f, 0.0f, 0.0f, 205});
} // a lighter slap

// ---------------------------------------------------------------------------------------------
// Bone crack: a sharp broadband snap ringing briefly, a cluster of tiny crackles after it and a
// short low thud underneath.

Buffer BoneCrack() {
    Rng rng(301);
    Buffer out(Samples(0.4), 0.0f);
    Svf high, ring;
    high.Tune(1200.0f, 0.7f);
    ring.Tune(2300.0f, 9.0f);
    Sine thud(0.25f);
    const float snapAt = 0.004f; // s
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate - snapAt;
        high.Process(rng.Signed());
        const float burst = high.high() * AttackDecay(t, 0.0004f, 0.004f);
        ring.Process(burst);
        const float hz = 70.0f + 45.0f * std::exp(-std::max(t, 0.0f) / 0.02f);
        out[i] = burst + 1.8f * ring.band() + 0.45f * thud.Next(hz) * AttackDecay(t, 0.002f, 0.035f);
    }
    // The crackle: clicks at shrinking levels, spaced a few milliseconds apart.
    float at = snapAt + 0.006f;
    for (int k = 0; k < 14; ++k) {
        at += rng.Range(0.002f, 0.011f);
        const float level = 0.9f * std::exp(-0.2f * float(k)) * rng.Range(0.5f, 1.0f);
        Svf click;
        click.Tune(rng.Range(1500.0f, 4500.0f), 3.0f);
        Buffer c(Samples(0.01), 0.0f);
        for (size_t i = 0; i < c.size(); ++i) {
            click.Process(rng.Signed() * Decay(float(i) / kRate, 0.0006f));
            c[i] = 3.0f * click.band();
        }
        MixInto(out, c, Samples(at), level);
    }
    Saturate(out, 2.0f);
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.0002f, 0.05f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Swoosh: band-passed noise whose centre rises and falls through the swing, loudest a little before
// the middle.

Buffer Swoosh() {
    Rng rng(401);
    const float seconds = 0.55f;
    Buffer out(Samples(seconds), 0.0f);
    Svf band, air;
    const float peak = 0.4f; // fraction of the swing where it is fastest
    const float warp = std::log(0.5f) / std::log(peak);
    for (size_t i = 0; i < out.size(); ++i) {
        const float u = float(i) / float(out.size());
        const float sweep = u < peak ? u / peak : 1.0f - 0.6f * (u - peak) / (1.0f - peak);
        const float hz = 350.0f * std::pow(2600.0f / 350.0f, sweep);
        if (i % 16 == 0) {
            band.Tune(hz, 2.8f);
            air.Tune(2.0f * hz, 4.0f);
        }
        const float noise = rng.Signed();
        band.Process(noise);
        air.Process(noise);
        const float envelope = std::pow(std::sin(kPi * std::pow(u, warp)), 2.0f);
        out[i] = (band.band() + 0.4f * air.band()) * envelope;
    }
    Normalize(out, 0.85f);
    FadeEdges(out, 0.002f, 0.02f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Gunshots: a sharp broadband crack, a short mid-range body, a low boom falling in pitch and a
// rumbling tail, then the room (and, outdoors, echoes).

struct ShotShape {
    float seconds;
    float crackTau;         // s
    float crackHigh;        // Hz, high-pass of the crack
    float bodyHz;           // centre of the mid-range body
    float boomFrom, boomTo; // Hz
    float boomTau;          // s
    float rumbleTau;        // s
    float roomSeconds;      // decay of the room, s
    float roomWet;
    std::array<std::pair<float, float>, 2> echoes; // (delay s, level); level 0 = none
    uint64_t seed;
};

Buffer Shot(const ShotShape& s) {
    Rng rng(s.seed);
    Buffer out(Samples(s.seconds), 0.0f);
    Svf crack, body, rumble;
    crack.Tune(s.crackHigh, 0.7f);
    body.Tune(s.bodyHz, 1.2f);
    rumble.Tune(350.0f, 0.7f);
    Sine boom(0.25f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float noise = rng.Signed();
        crack.Process(noise);
        body.Process(noise);
        rumble.Process(noise);
        const float hz = s.boomTo + (s.boomFrom - s.boomTo) * std::exp(-t / 0.04f);
        out[i] = crack.high() * AttackDecay(t, 0.0003f, s.crackTau) +
                 0.6f * noise * AttackDecay(t, 0.0002f, 0.5f * s.crackTau) +
                 1.2f * body.band() * AttackDecay(t, 0.001f, 0.03f) +
                 0.9f * boom.Next(hz) * AttackDecay(t, 0.002f, s.boomTau) +
                 1.4f * rumble.low() * AttackDecay(t, 0.003f, s.rumbleTau);
    }
    Normalize(out, 1.0f);
    Saturate(out, 3.0f);
    AddRoom(out, s.roomSeconds, s.roomWet, 0.4f, s.seed + 1);
    const Buffer dry = out;
    for (const auto& [delay, level] : s.echoes) {
        if (level <= 0.0f) continue;
        // Distant walls give back a duller copy.
        Buffer echo = dry;
        OnePole dull;
        dull.Tune(1800.0f);
        for (float& v : echo)
            v = dull.Process(v);
        MixInto(out, echo, Samples(delay), level);
    }
    out.resize(Samples(s.seconds));
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.0002f, 0.12f);
    return out;
}

Buffer GunShot() {
    // The player's weapon: close, punchy, a short room.
    return Shot(
        {0.9f, 0.006f, 800.0f, 700.0f, 160.0f, 45.0f, 0.12f, 0.18f, 0.5f, 0.25f, {{{0, 0}, {0, 0}}}, 501});
}
Buffer RifleShot2() {
    // The enemies' rifles: a sharper, higher crack and echoes from far away.
    return Shot({1.3f,
                 0.004f,
                 1500.0f,
                 1100.0f,
                 120.0f,
                 40.0f,
                 0.2f,
                 0.3f,
                 0.8f,
                 0.2f,
                 {{{0.12f, 0.3f}, {0.26f, 0.15f}}},
                 502});
}

// ---------------------------------------------------------------------------------------------
// Circular saw: the whine of a spinning toothed blade, a motor hum under it and the hiss of the
// teeth, made to loop: every tone fits a whole number of cycles into the loop and the noise is
// cross-faded over its own start.

Buffer CircularSaw() {
    Rng rng(701);
    const float seconds = 1.0f;
    const size_t n = Samples(seconds);
    Buffer tones(n, 0.0f);
    Saw whine, hum;
    Sine wobble;
    for (size_t i = 0; i < n; ++i) {
        const float warble = 0.5f + 0.5f * wobble.Next(4.0f); // the teeth come round four times a second
        tones[i] = 0.35f * whine.Next(1320.0f) * (0.7f + 0.3f * warble) + 0.25f * hum.Next(110.0f);
    }
    // Noise twice as long as the loop, folded onto itself so its end runs into its start.
    Buffer noise(2 * n, 0.0f);
    Svf hiss;
    hiss.Tune(3500.0f, 1.2f);
    for (float& x : noise) {
        hiss.Process(rng.Signed());
        x = hiss.band();
    }
    Buffer out(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float w = float(i) / float(n);
        out[i] = tones[i] + 0.3f * ((1.0f - w) * noise[i + n] + w * noise[i]);
    }
    Normalize(out, 0.6f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Explosion: a blast, then brown noise rumbling under a closing low-pass, a sub-bass drop and debris
// crackling as it settles.

Buffer Explosion() {
    Rng rng(601);
    const float seconds = 3.2f;
    Buffer out(Samples(seconds), 0.0f);
    Svf rumble, blast, debris;
    blast.Tune(5000.0f, 0.7f);
    OnePole wobble;
    wobble.Tune(6.0f);
    Sine sub(0.25f);
    float brown = 0.0f;
    float crackle = 0.0f; // level of the current debris click
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float white = rng.Signed();
        brown = 0.995f * brown + 0.1f * white;
        if (i % 16 == 0) rumble.Tune(120.0f + 3500.0f * std::exp(-t / 0.35f), 0.9f);
        rumble.Process(brown);
        blast.Process(white);
        const float swell = 1.0f + 0.45f * wobble.Process(rng.Signed()) * 46.0f;
        const float hz = 28.0f + 27.0f * std::exp(-t / 0.3f);
        // Debris: gravelly clicks at a rate that falls from about 60 per second.
        if (t > 0.15f && rng.Uniform() < 60.0f * std::exp(-t / 0.6f) / kRate) {
            crackle = 0.25f * std::exp(-t / 0.8f) * rng.Range(0.3f, 1.0f);
            debris.Tune(rng.Range(1200.0f, 4000.0f), 2.0f);
        }
        crackle *= 0.998f;
        debris.Process(white * crackle);
        out[i] = 1.6f * rumble.low() * AttackDecay(t, 0.006f, 0.9f) * swell +
                 0.8f * blast.low() * AttackDecay(t, 0.001f, 0.12f) +
                 0.8f * sub.Next(hz) * AttackDecay(t, 0.005f, 0.6f) + 2.0f * debris.band();
    }
    Normalize(out, 1.0f);
    Saturate(out, 2.0f);
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.0005f, 0.4f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Death splat: a wet, gurgling burst (noise through a resonance that jumps about), a low thud and a
// spatter of droplets after it.

Buffer DeathSplat() {
    Rng rng(701);
    Buffer out(Samples(0.7), 0.0f);
    Svf squelch, wet;
    wet.Tune(2500.0f, 0.7f);
    OnePole glide;
    glide.Tune(80.0f);
    Sine thud(0.25f);
    float target = 900.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        if (i % Samples(0.006) == 0) target = rng.Range(450.0f, 1600.0f);
        if (i % 8 == 0)
            squelch.Tune(glide.Process(target), 5.0f);
        else
            glide.Process(target);
        const float noise = rng.Signed();
        squelch.Process(noise);
        wet.Process(noise);
        const float hz = 55.0f + 40.0f * std::exp(-t / 0.03f);
        out[i] = 2.2f * squelch.band() * AttackDecay(t, 0.002f, 0.08f) +
                 0.7f * wet.low() * AttackDecay(t, 0.001f, 0.035f) +
                 0.8f * thud.Next(hz) * AttackDecay(t, 0.002f, 0.06f);
    }
    // Droplets: each a short sine chirping upwards, as a drop into liquid does.
    std::array<float, 8> times{};
    for (float& at : times)
        at = rng.Range(0.05f, 0.5f);
    std::sort(times.begin(), times.end());
    for (const float at : times) {
        const float from = rng.Range(700.0f, 1100.0f);
        const float level = 0.5f * std::exp(-at / 0.3f) * rng.Range(0.4f, 1.0f);
        Buffer drop(Samples(0.06), 0.0f);
        Sine s;
        for (size_t i = 0; i < drop.size(); ++i) {
            const float t = float(i) / kRate;
            drop[i] = s.Next(Glide(from, 2.0f * from, t, 0.012f)) * AttackDecay(t, 0.001f, 0.012f);
        }
        MixInto(out, drop, Samples(at), level);
    }
    Saturate(out, 1.8f);
    Normalize(out, kEffectPeak);
    FadeEdges(out, 0.0005f, 0.06f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Slow motion: filtered noise and a tone sweeping down (in) or up (out). Each swells from nothing
// with a reversed reverb building before its peak, so both feel played backwards. Going in, the
// sweep then sinks slowly into the depth; coming out, it rises to a late peak and stops short.

Buffer SlowmotionWhoosh(bool in) {
    Rng rng(in ? 801 : 802);
    const float seconds = in ? 1.4f : 1.0f;
    const float peak = in ? 0.3f : 0.88f; // fraction of the sound where it is loudest
    Buffer out(Samples(seconds), 0.0f);
    Svf band, upper, tone;
    Saw sawA(0.1f), sawB(0.6f);
    Sine sub;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float u = t / seconds;
        const float hz =
            in ? 3200.0f * std::pow(160.0f / 3200.0f, u) : 140.0f * std::pow(3000.0f / 140.0f, u);
        const float pitch = in ? 520.0f * std::pow(65.0f / 520.0f, std::pow(u, 0.8f))
                               : 70.0f * std::pow(480.0f / 70.0f, std::pow(u, 1.2f));
        if (i % 16 == 0) {
            band.Tune(hz, 5.0f);
            upper.Tune(1.5f * hz, 6.0f);
            tone.Tune(4.0f * pitch, 0.7f);
        }
        const float noise = rng.Signed();
        band.Process(noise);
        upper.Process(noise);
        tone.Process(sawA.Next(pitch) + sawB.Next(pitch * 1.006f));
        const float swell = std::pow(std::min(u / peak, 1.0f), 2.2f);
        const float after = in ? std::exp(-(u - peak) * seconds / 0.6f) * (1.0f - SmoothStep(0.8f, 1.0f, u))
                               : std::exp(-(u - peak) * seconds / 0.04f);
        const float envelope = u < peak ? swell : after;
        out[i] =
            (1.5f * band.band() + 0.7f * upper.band() + 0.5f * tone.low() + 0.3f * sub.Next(0.5f * pitch)) *
            envelope;
    }
    // Reverb of the reversed sound, reversed back: the echoes come before the peak.
    std::reverse(out.begin(), out.end());
    AddRoom(out, 0.8f, 0.6f, 0.3f, in ? 811 : 812);
    std::reverse(out.begin(), out.end());
    Normalize(out, 0.85f);
    FadeEdges(out, 0.01f, 0.01f);
    return out;
}

Buffer SlowmotionIn() {
    return SlowmotionWhoosh(true);
}
Buffer SlowmotionOut() {
    return SlowmotionWhoosh(false);
}

constexpr std::array<SoundRecipe, 17> kSounds{{
    {"background-music", BackgroundMusic},
    {"swoosh", Swoosh},
    {"explosion", Explosion},
    {"circular-saw", CircularSaw},
    {"gun-shot", GunShot},
    {"rifle-shot-2", RifleShot2},
    {"bone-crack", BoneCrack},
    {"death-splat", DeathSplat},
    {"SlowmotionIn", SlowmotionIn},
    {"SlowmotionOut", SlowmotionOut},
    {"scream_0", Scream0},
    {"scream_2", Scream2},
    {"scream_3", Scream3},
    {"impact_4", Impact4},
    {"impact_5", Impact5},
    {"impact_3", Impact3},
    {"impact_1", Impact1},
}};

} // namespace

std::span<const SoundRecipe> AllSounds() {
    return kSounds;
}

} // namespace sounds
