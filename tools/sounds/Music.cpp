#include "tools/sounds/Sounds.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace sounds {

namespace {

// 24 bars of 4/4 at 90 beats per minute: exactly 64 s, 12 chords of two bars each.
constexpr float kBeat = 60.0f / 90.0f; // s
constexpr float kBar = 4.0f * kBeat;
constexpr float kEighth = kBeat / 2.0f;
constexpr int kBars = 24;
constexpr float kLoopSeconds = kBars * kBar;

struct Chord {
    int bass;               // MIDI note of the bass root
    std::array<int, 4> pad; // MIDI notes of the pad, voiced close to the previous chord
};

constexpr Chord kCmaj7{36, {60, 64, 67, 71}};
constexpr Chord kAm7{45, {57, 60, 64, 67}};
constexpr Chord kFmaj7{41, {53, 57, 60, 64}};
constexpr Chord kG6{43, {55, 59, 62, 64}};
constexpr Chord kEm7{40, {52, 55, 59, 62}};
constexpr Chord kDm7{38, {50, 53, 57, 60}};
constexpr Chord kG{43, {55, 59, 62, 67}};

// Three phrases of eight bars; the last one ends on G, which leads back to the first chord.
constexpr std::array<Chord, 12> kProgression{kCmaj7, kAm7, kFmaj7, kG6,  kAm7, kFmaj7,
                                             kEm7,   kG,   kFmaj7, kEm7, kDm7, kG};

// The arpeggio's order through the chord's four notes, one pattern per phrase, eight eighths a bar.
constexpr std::array<std::array<int, 8>, 3> kArpeggio{{
    {0, 1, 2, 3, 2, 1, 2, 3},
    {0, 2, 1, 3, 0, 2, 1, 3},
    {3, 2, 1, 0, 1, 2, 3, 2},
}};

// Bass notes of a bar: (eighth it starts on, interval above the root, length in eighths).
struct BassStep {
    int eighth;
    int interval;
    float length;
};
constexpr std::array<BassStep, 4> kBassBar{{{0, 0, 2.8f}, {3, 0, 0.9f}, {4, 7, 1.8f}, {6, 0, 1.8f}}};

/// Adds a note into the loop, wrapping whatever passes the end round to the start.
void AddWrapped(Buffer& loop, const Buffer& note, float at, float gain) {
    const size_t start = Samples(at);
    for (size_t i = 0; i < note.size(); ++i)
        loop[(start + i) % loop.size()] += gain * note[i];
}

/// Three slightly detuned saws; the pad's body. Rises slowly, holds, and fades after `hold`.
Buffer PadNote(float hz, float hold, Rng& rng) {
    constexpr float attack = 0.8f, release = 2.5f; // s
    Buffer out(Samples(hold + release), 0.0f);
    std::array<Saw, 3> saws{Saw(rng.Uniform()), Saw(rng.Uniform()), Saw(rng.Uniform())};
    constexpr std::array<float, 3> cents{-7.0f, 0.0f, 7.0f};
    std::array<float, 3> rates{};
    for (size_t k = 0; k < saws.size(); ++k)
        rates[k] = hz * std::exp2(cents[k] / 1200.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float level = t < hold ? SmoothStep(0.0f, attack, t)
                                     : SmoothStep(0.0f, attack, hold) * std::exp(-(t - hold) / 0.5f) *
                                           (1.0f - SmoothStep(hold + release - 0.3f, hold + release, t));
        float v = 0.0f;
        for (size_t k = 0; k < saws.size(); ++k)
            v += saws[k].Next(rates[k]);
        out[i] = v * level;
    }
    return out;
}

/// A round bass: sine with a little second harmonic, a soft pluck and a short release.
Buffer BassNote(float hz, float length) {
    constexpr float release = 0.08f; // s
    Buffer out(Samples(length + release), 0.0f);
    Sine fundamental, second;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float pluck = 0.7f + 0.3f * std::exp(-t / 0.25f);
        const float level =
            SmoothStep(0.0f, 0.008f, t) * pluck * (1.0f - SmoothStep(length, length + release, t));
        out[i] = (fundamental.Next(hz) + 0.25f * second.Next(2.0f * hz)) * level;
    }
    return out;
}

/// A light bell-like pluck: sine with soft upper partials, fading quickly.
Buffer ArpNote(float hz) {
    Buffer out(Samples(1.2), 0.0f);
    Sine a, b, c;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kRate;
        const float level = SmoothStep(0.0f, 0.004f, t) * std::exp(-t / 0.22f);
        out[i] = (a.Next(hz) + 0.35f * b.Next(2.0f * hz) * std::exp(-t / 0.1f) + 0.12f * c.Next(3.0f * hz)) *
                 level;
    }
    return out;
}

/// Runs a stateful effect over the loop twice and keeps the second pass, so that its state at the
/// start of the loop is the state it has at the end: the loop joins without a seam.
template <class Effect> void ProcessLoop(Buffer& loop, Effect effect) {
    Buffer out(loop.size(), 0.0f);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < loop.size(); ++i) {
            const float y = effect(loop[i], i);
            if (pass == 1) out[i] = y;
        }
    loop = std::move(out);
}

} // namespace

Buffer BackgroundMusic() {
    Rng rng(901);
    const size_t length = Samples(kLoopSeconds);
    Buffer pad(length, 0.0f), bass(length, 0.0f), arp(length, 0.0f);

    // Every note of an instrument at one pitch (and length) sounds the same: each is made once.
    std::map<int, Buffer> padNotes, arpNotes;
    std::map<std::pair<int, float>, Buffer> bassNotes;
    auto padNote = [&](int note) -> const Buffer& {
        auto it = padNotes.find(note);
        if (it == padNotes.end())
            it = padNotes.emplace(note, PadNote(NoteHz(float(note)), 2.0f * kBar, rng)).first;
        return it->second;
    };
    auto arpNote = [&](int note) -> const Buffer& {
        auto it = arpNotes.find(note);
        if (it == arpNotes.end()) it = arpNotes.emplace(note, ArpNote(NoteHz(float(note)))).first;
        return it->second;
    };
    auto bassNote = [&](int note, float seconds) -> const Buffer& {
        auto it = bassNotes.find({note, seconds});
        if (it == bassNotes.end())
            it = bassNotes.emplace(std::pair{note, seconds}, BassNote(NoteHz(float(note)), seconds)).first;
        return it->second;
    };

    for (size_t c = 0; c < kProgression.size(); ++c) {
        const Chord& chord = kProgression[c];
        const float start = float(c) * 2.0f * kBar;
        for (const int note : chord.pad)
            AddWrapped(pad, padNote(note), start, 0.08f);
        for (int bar = 0; bar < 2; ++bar)
            for (const BassStep& step : kBassBar)
                AddWrapped(bass, bassNote(chord.bass + step.interval, step.length * kEighth),
                           start + float(bar) * kBar + float(step.eighth) * kEighth, 0.18f);
        const auto& pattern = kArpeggio[c / 4];
        const float phraseLevel = c < 4 ? 0.7f : 1.0f; // the arpeggio comes in gently at the top
        for (int bar = 0; bar < 2; ++bar)
            for (int e = 0; e < 8; ++e) {
                const float accent = e % 4 == 0 ? 1.0f : 0.75f;
                const int note = chord.pad[size_t(pattern[size_t(e)])] + 12;
                AddWrapped(arp, arpNote(note), start + float(bar) * kBar + float(e) * kEighth,
                           0.3f * accent * phraseLevel);
            }
    }

    // The pad breathes: its low-pass opens and closes over 16 s, four times a loop.
    Svf padFilter;
    ProcessLoop(pad, [&](float x, size_t i) {
        if (i % 32 == 0) {
            const float t = float(i) / kRate;
            padFilter.Tune(1100.0f + 350.0f * std::sin(kTwoPi * t / (kLoopSeconds / 4.0f)), 0.8f);
        }
        padFilter.Process(x);
        return padFilter.low();
    });
    // The arpeggio echoes a dotted eighth later, each echo duller.
    Buffer line(Samples(0.75 * kBeat), 0.0f);
    size_t p = 0;
    OnePole dull;
    dull.Tune(2500.0f);
    ProcessLoop(arp, [&](float x, size_t) {
        const float delayed = line[p];
        line[p] = x + 0.35f * dull.Process(delayed);
        p = (p + 1) % line.size();
        return x + 0.3f * delayed;
    });

    Buffer mix(length, 0.0f);
    for (size_t i = 0; i < length; ++i)
        mix[i] = 0.5f * pad[i] + 0.6f * bass[i] + 0.35f * arp[i];
    // No rumble below the bass.
    Svf floor;
    floor.Tune(30.0f, 0.7f);
    ProcessLoop(mix, [&](float x, size_t) {
        floor.Process(x);
        return floor.high();
    });
    Normalize(mix, 0.7f); // -3 dBFS: the music sits under the effects
    return mix;
}

} // namespace sounds
