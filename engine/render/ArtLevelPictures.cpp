// The drawings of the levels' world: sky, far silhouettes for the parallax layers, the faces of
// ground and platforms for each look, and the pieces the player meets (boosters, springs, rods,
// ropes, zipline pulleys). Silhouettes and pieces are white, to be tinted by their sprites; ground
// faces keep their own colours, an edge band on top of a pattern that repeats without seams.

#include "engine/render/Art.h"
#include "engine/render/ArtCanvas.h"

#include <array>
#include <cmath>

namespace eng {
namespace {

constexpr Color kWhite = Palette::kWhite;
constexpr float kTau = 6.2831853f;

/// Hash of a whole number to 0-1: the same "random" shape every time the picture is drawn.
float Noise(int n) {
    uint32_t h = uint32_t(n) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xFFFFu) / 65535.0f;
}

/// x folded into [-w/2, w/2) around a centre, so shapes wrap across the picture's left and right edges.
float Wrapped(float x, float center, float width) {
    float d = std::fmod(x - center, width);
    if (d < -width * 0.5f) d += width;
    if (d >= width * 0.5f) d -= width;
    return d;
}

/// Distance to the region below a skyline `top(x)` (canvas y down), steepness allowed for. Towards the
/// picture's left and right ends the skyline sinks to the bottom, so that each copy of a silhouette is a
/// range of its own with no cut edge.
template <class Top> float BelowSkyline(Vec2 p, float width, float height, Top top) {
    const auto tapered = [&](float x) {
        const float edge = std::min(x, width - x) / (width * 0.18f);
        const float keep =
            edge >= 1.0f ? 1.0f
                         : std::max(0.0f, edge) * std::max(0.0f, edge) * (3.0f - 2.0f * std::max(0.0f, edge));
        return height - (height - top(x)) * keep;
    };
    const float y = tapered(p.x);
    const float slope = (tapered(p.x + 1.0f) - tapered(p.x - 1.0f)) * 0.5f;
    return (y - p.y) / std::sqrt(1.0f + slope * slope);
}

// --- Booster, spring and grab pieces ------------------------------------------------------------

/// A chevron pointing right: the speed-up zone's arrows.
void DrawChevron(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            return Sdf::Union(Sdf::Capsule(p, {34, 18}, {92, 64}, 14.0f),
                              Sdf::Capsule(p, {92, 64}, {34, 110}, 14.0f));
        },
        kWhite);
}

/// The coil under a spring flap: a zigzag between two plates, standing upright.
void DrawSpringCoil(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            float d = Sdf::Union(Sdf::RoundBox(p, {32, 8}, {30, 6}, 3.0f),
                                 Sdf::RoundBox(p, {32, 120}, {30, 6}, 3.0f));
            Vec2 last{10, 16};
            for (int i = 1; i <= 8; ++i) {
                const Vec2 next{i % 2 ? 54.0f : 10.0f, 16.0f + 13.0f * float(i)};
                d = Sdf::Union(d, Sdf::Capsule(p, last, next, 4.5f));
                last = next;
            }
            return d;
        },
        kWhite);
}

/// A grab rod, along the picture's width: a bar with grip bands and round caps.
void DrawRod(ArtCanvas& c) {
    const float h = float(c.height()), w = float(c.width());
    const auto bar = [&](Vec2 p) {
        return Sdf::Capsule(p, {h * 0.5f, h * 0.5f}, {w - h * 0.5f, h * 0.5f}, h * 0.5f - 1.0f);
    };
    c.Fill(bar, kWhite);
    // Darker grip bands across the middle, lighter caps: tinted, they read as a handle.
    c.Fill([&](Vec2 p) { return Sdf::Intersect(bar(p), std::abs(std::fmod(p.x, 16.0f) - 8.0f) - 2.5f); },
           {0.72f, 0.72f, 0.72f, 1.0f});
    c.Fill(
        [&](Vec2 p) {
            return Sdf::Union(Sdf::Circle(p, {h * 0.5f, h * 0.5f}, h * 0.32f),
                              Sdf::Circle(p, {w - h * 0.5f, h * 0.5f}, h * 0.32f));
        },
        {0.55f, 0.55f, 0.55f, 1.0f});
}

/// One piece of rope, along the picture's height: a braided strand.
void DrawRope(ArtCanvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto strand = [&](Vec2 p) {
        return Sdf::Capsule(p, {w * 0.5f, w * 0.5f}, {w * 0.5f, h - w * 0.5f}, w * 0.5f - 1.0f);
    };
    c.Fill(strand, kWhite);
    c.Fill(
        [&](Vec2 p) {
            // Diagonal twists of the braid.
            const float k = std::fmod(p.y + p.x * 0.9f, 14.0f);
            return Sdf::Intersect(strand(p) + 2.0f, std::abs(k - 7.0f) - 1.6f);
        },
        {0.68f, 0.68f, 0.68f, 1.0f});
}

/// A zipline pulley: a wheel with a hub, seen from the side.
void DrawPulley(ArtCanvas& c) {
    const Vec2 m = c.center();
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, m.x - 1.0f); }, kWhite);
    c.Fill([&](Vec2 p) { return Sdf::Outline(Sdf::Circle(p, m, m.x * 0.62f), m.x * 0.08f); },
           {0.6f, 0.6f, 0.6f, 1.0f});
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, m.x * 0.22f); }, {0.45f, 0.45f, 0.45f, 1.0f});
}

// --- Sky and far silhouettes --------------------------------------------------------------------

/// The sky over the horizon colour: opaque at the top, clear at the bottom, the blend in the middle.
void DrawSky(ArtCanvas& c) {
    const float h = float(c.height());
    c.FillVertical([](Vec2) { return -1.0f; }, kWhite, kWhite.WithAlpha(0.0f), h * 0.2f, h * 0.8f);
}

void DrawHills(ArtCanvas& c) {
    const float w = float(c.width());
    c.Fill(
        [&](Vec2 p) {
            return BelowSkyline(p, w, float(c.height()), [w](float x) {
                const float t = x / w * kTau;
                return 140.0f - 42.0f * std::sin(t) - 22.0f * std::sin(3.0f * t + 1.3f) -
                       9.0f * std::sin(7.0f * t + 2.1f);
            });
        },
        kWhite);
}

void DrawMountains(ArtCanvas& c) {
    const float w = float(c.width());
    c.Fill(
        [&](Vec2 p) {
            return BelowSkyline(p, w, float(c.height()), [w](float x) {
                float top = 250.0f;
                for (int i = 0; i < 6; ++i) {
                    const float center = w * (float(i) + 0.3f * Noise(i)) / 6.0f;
                    const float height = 110.0f + 110.0f * Noise(i + 17);
                    const float slope = 1.1f + 0.5f * Noise(i + 31);
                    top = std::min(top, 250.0f - height + slope * std::abs(Wrapped(x, center, w)));
                }
                return top;
            });
        },
        kWhite);
}

void DrawMesas(ArtCanvas& c) {
    const float w = float(c.width());
    c.Fill(
        [&](Vec2 p) {
            return BelowSkyline(p, w, float(c.height()), [w](float x) {
                float top = 230.0f;
                for (int i = 0; i < 4; ++i) {
                    const float center = w * (float(i) + 0.4f * Noise(i + 3)) / 4.0f;
                    const float half = 30.0f + 40.0f * Noise(i + 9);
                    const float height = 70.0f + 80.0f * Noise(i + 12);
                    const float d = std::abs(Wrapped(x, center, w));
                    // A flat top, then steep walls and a short scree slope.
                    top = std::min(top, 230.0f - height + std::max(0.0f, d - half) * 3.0f);
                }
                return top;
            });
        },
        kWhite);
}

void DrawPines(ArtCanvas& c) {
    const float w = float(c.width()), h = float(c.height());
    c.Fill(
        [&](Vec2 p) {
            float d = 1e9f;
            for (int i = 0; i < 14; ++i) {
                const float cx = w * (0.05f + 0.9f * (float(i) + 0.6f * Noise(i + 5)) / 14.0f);
                const float tall = 120.0f + 100.0f * Noise(i + 40);
                const float base = h - 20.0f;
                const Vec2 q = p;
                for (int tier = 0; tier < 3; ++tier) {
                    const float top = base - tall + float(tier) * tall * 0.24f;
                    const float bottom = top + tall * 0.42f;
                    const float half = tall * (0.14f + 0.05f * float(tier));
                    const std::array<Vec2, 3> t{Vec2{cx, top}, Vec2{cx + half, bottom},
                                                Vec2{cx - half, bottom}};
                    d = Sdf::Union(d, Sdf::Polygon(q, t));
                }
                d = Sdf::Union(d, Sdf::RoundBox(q, {cx, base - 10.0f}, {4.0f, 14.0f}, 1.0f));
            }
            return d;
        },
        kWhite);
}

void DrawCity(ArtCanvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto blocks = [&](Vec2 p) {
        float d = 1e9f;
        float x = 0.0f;
        for (int i = 0; x < w; ++i) {
            const float width = 38.0f + 40.0f * Noise(i + 2);
            const float tall = 60.0f + 150.0f * Noise(i + 23);
            d = Sdf::Union(d, Sdf::RoundBox(p, {x + width * 0.5f, h - tall * 0.5f},
                                            {width * 0.5f - 1.0f, tall * 0.5f}, 1.0f));
            if (Noise(i + 50) > 0.6f) // a mast on some roofs
                d = Sdf::Union(d,
                               Sdf::RoundBox(p, {x + width * 0.5f, h - tall - 14.0f}, {1.5f, 14.0f}, 0.5f));
            x += width;
        }
        return d;
    };
    c.Fill(blocks, kWhite);
    // Rows of lit windows read as a city; they are only cut where a block stands.
    c.Erase([&](Vec2 p) {
        const float wx = std::abs(std::fmod(p.x, 14.0f) - 7.0f) - 2.5f;
        const float wy = std::abs(std::fmod(p.y, 18.0f) - 9.0f) - 3.5f;
        return Sdf::Intersect(Sdf::Intersect(std::max(wx, wy), blocks(p) + 7.0f),
                              h - 16.0f - p.y > 0.0f ? 1.0f : -1.0f);
    });
}

void DrawFactory(ArtCanvas& c) {
    const float w = float(c.width()), h = float(c.height());
    c.Fill(
        [&](Vec2 p) {
            // Sheds with saw-tooth roofs.
            float d = p.y < h - 80.0f ? (h - 80.0f - p.y) : -1.0f;
            const float tooth = 48.0f;
            const float k = std::fmod(p.x, tooth);
            d = Sdf::Union(d, (h - 80.0f - 34.0f * (k / tooth)) - p.y);
            // Chimneys and a round tank.
            for (int i = 0; i < 3; ++i) {
                const float cx = w * (float(i) + 0.2f + 0.5f * Noise(i + 70)) / 3.0f;
                const float tall = 120.0f + 90.0f * Noise(i + 80);
                d = Sdf::Union(
                    d, Sdf::Polygon(p, std::array<Vec2, 4>{Vec2{cx - 11.0f, h}, Vec2{cx - 7.0f, h - tall},
                                                           Vec2{cx + 7.0f, h - tall}, Vec2{cx + 11.0f, h}}));
            }
            const float tx = w * (0.55f + 0.2f * Noise(99));
            d = Sdf::Union(d, Sdf::RoundBox(p, {tx, h - 100.0f}, {34.0f, 40.0f}, 30.0f));
            return d;
        },
        kWhite);
}

// --- Ground faces -------------------------------------------------------------------------------
// 128 x 128 px; the top 28 px are the edge band (a nine-slice border), the 100 px below repeat.

constexpr float kEdge = 28.0f;

struct GroundLook {
    Color edge;      // the band along the top
    Color edgeLight; // its upper rim
    Color body;      // the face below
    Color pattern;   // the texture drawn on the face
};

/// The face, the edge band with a light rim and a dark seam under it; `pattern` draws the texture.
template <class Pattern> void DrawGround(ArtCanvas& c, const GroundLook& look, Pattern pattern) {
    c.Fill([](Vec2) { return -1.0f; }, look.body);
    pattern(c, look.pattern);
    c.Fill([](Vec2 p) { return p.y - kEdge; }, look.edge);
    c.Fill([](Vec2 p) { return p.y - 6.0f; }, look.edgeLight);
    // The seam under the band stays inside the band, clear of the rows that repeat below it.
    c.Fill([](Vec2 p) { return std::abs(p.y - kEdge + 4.0f) - 1.5f; }, Lerp(look.body, Palette::kInk, 0.35f));
    c.Fill([](Vec2 p) { return std::abs(p.y - kEdge + 1.25f) - 1.25f; }, look.body);
}

/// Small stones scattered over the face, wrapping at its edges.
void Pebbles(ArtCanvas& c, Color color, int seed) {
    c.Fill(
        [&](Vec2 p) {
            float d = 1e9f;
            for (int i = 0; i < 9; ++i) {
                const Vec2 at{128.0f * Noise(seed + i), kEdge + 100.0f * Noise(seed + 20 + i)};
                const Vec2 q{at.x + Wrapped(p.x, at.x, 128.0f), at.y + Wrapped(p.y, at.y, 100.0f)};
                const Vec2 half{3.0f + 3.0f * Noise(seed + 40 + i), 2.0f + 2.0f * Noise(seed + 60 + i)};
                d = std::min(d, Sdf::RoundBox(q, at, half, 2.0f));
            }
            return d;
        },
        color);
}

void DrawGroundMeadow(ArtCanvas& c) {
    DrawGround(c,
               {{0.42f, 0.68f, 0.36f, 1},
                {0.55f, 0.78f, 0.45f, 1},
                {0.60f, 0.50f, 0.40f, 1},
                {0.52f, 0.43f, 0.34f, 1}},
               [](ArtCanvas& canvas, Color color) { Pebbles(canvas, color, 1); });
}

void DrawGroundForest(ArtCanvas& c) {
    // Mossy stone: the face is laid in uneven blocks.
    DrawGround(c,
               {{0.36f, 0.55f, 0.40f, 1},
                {0.47f, 0.66f, 0.47f, 1},
                {0.50f, 0.53f, 0.52f, 1},
                {0.43f, 0.46f, 0.45f, 1}},
               [](ArtCanvas& canvas, Color color) {
                   canvas.Fill(
                       [](Vec2 p) {
                           const float row = std::floor((p.y - kEdge) / 25.0f);
                           const float shift = std::fmod(row * 37.0f, 64.0f);
                           const float jx = std::abs(std::fmod(p.x + shift, 64.0f) - 32.0f) - 31.0f;
                           const float jy = std::abs(std::fmod(p.y - kEdge + 100.0f, 25.0f) - 12.5f) - 11.5f;
                           return -std::max(jx, jy);
                       },
                       color);
               });
}

void DrawGroundCity(ArtCanvas& c) {
    // Concrete kerb over a brick face.
    DrawGround(c,
               {{0.68f, 0.68f, 0.70f, 1},
                {0.80f, 0.80f, 0.82f, 1},
                {0.66f, 0.47f, 0.40f, 1},
                {0.56f, 0.39f, 0.33f, 1}},
               [](ArtCanvas& canvas, Color color) {
                   canvas.Fill(
                       [](Vec2 p) {
                           const float row = std::floor((p.y - kEdge) / 12.5f);
                           const float shift = std::fmod(row, 2.0f) * 16.0f;
                           const float jx = std::abs(std::fmod(p.x + shift, 32.0f) - 16.0f) - 15.0f;
                           const float jy = std::abs(std::fmod(p.y - kEdge + 100.0f, 12.5f) - 6.25f) - 5.25f;
                           return -std::max(jx, jy);
                       },
                       color);
               });
}

void DrawGroundFactory(ArtCanvas& c) {
    // Steel plates with rivets under a yellow-and-dark warning band.
    DrawGround(c,
               {{0.95f, 0.76f, 0.20f, 1},
                {1.0f, 0.86f, 0.40f, 1},
                {0.55f, 0.58f, 0.63f, 1},
                {0.45f, 0.48f, 0.53f, 1}},
               [](ArtCanvas& canvas, Color color) {
                   canvas.Fill(
                       [](Vec2 p) {
                           const float jx = std::abs(std::fmod(p.x, 64.0f) - 32.0f) - 31.0f;
                           const float jy = std::abs(std::fmod(p.y - kEdge + 100.0f, 50.0f) - 25.0f) - 24.0f;
                           float d = -std::max(jx, jy);
                           const Vec2 r{std::fmod(p.x, 64.0f), std::fmod(p.y - kEdge + 100.0f, 50.0f)};
                           for (const Vec2 at : {Vec2{6, 6}, Vec2{58, 6}, Vec2{6, 44}, Vec2{58, 44}})
                               d = std::min(d, Sdf::Circle(r, at, 2.5f));
                           return d;
                       },
                       color);
               });
    c.Fill(
        [](Vec2 p) {
            return Sdf::Intersect(p.y - kEdge + 6.0f,
                                  std::abs(std::fmod(p.x + p.y + 128.0f, 32.0f) - 16.0f) - 7.0f);
        },
        {0.20f, 0.21f, 0.24f, 1});
}

void DrawGroundDesert(ArtCanvas& c) {
    // Sandstone in layers.
    DrawGround(c,
               {{0.86f, 0.70f, 0.46f, 1},
                {0.93f, 0.80f, 0.58f, 1},
                {0.76f, 0.55f, 0.38f, 1},
                {0.68f, 0.47f, 0.32f, 1}},
               [](ArtCanvas& canvas, Color color) {
                   canvas.Fill(
                       [](Vec2 p) {
                           const float wave = 4.0f * std::sin(p.x / 128.0f * kTau * 2.0f);
                           return std::abs(std::fmod(p.y - kEdge + wave + 100.0f, 20.0f) - 10.0f) - 2.0f;
                       },
                       color);
               });
}

void DrawGroundSnow(ArtCanvas& c) {
    DrawGround(
        c,
        {{0.93f, 0.95f, 0.98f, 1}, {1.0f, 1.0f, 1.0f, 1}, {0.52f, 0.58f, 0.66f, 1}, {0.46f, 0.52f, 0.60f, 1}},
        [](ArtCanvas& canvas, Color color) { Pebbles(canvas, color, 7); });
}

} // namespace

const std::vector<ArtEntry>& LevelArtEntries() {
    static const std::vector<ArtEntry> entries{
        {"chevron", 128, 128, {}, DrawChevron},
        {"spring-coil", 64, 128, {}, DrawSpringCoil},
        {"rod", 256, 32, {}, DrawRod},
        {"rope", 32, 128, {}, DrawRope},
        {"pulley", 64, 64, {}, DrawPulley},
        {"sky", 16, 256, {}, DrawSky},
        {"hills", 512, 256, {}, DrawHills},
        {"mountains", 512, 256, {}, DrawMountains},
        {"mesas", 512, 256, {}, DrawMesas},
        {"pines", 512, 256, {}, DrawPines},
        {"city", 512, 256, {}, DrawCity},
        {"factory", 512, 256, {}, DrawFactory},
        {"ground-meadow", 128, 128, {0, kEdge, 0, 0}, DrawGroundMeadow},
        {"ground-forest", 128, 128, {0, kEdge, 0, 0}, DrawGroundForest},
        {"ground-city", 128, 128, {0, kEdge, 0, 0}, DrawGroundCity},
        {"ground-factory", 128, 128, {0, kEdge, 0, 0}, DrawGroundFactory},
        {"ground-desert", 128, 128, {0, kEdge, 0, 0}, DrawGroundDesert},
        {"ground-snow", 128, 128, {0, kEdge, 0, 0}, DrawGroundSnow},
    };
    return entries;
}

} // namespace eng
