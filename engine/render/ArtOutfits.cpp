// The outfit pieces a stick figure can wear. Each is white with grey shading and a grey rim, so that
// the piece's sprite colour gives it its material (cloth, steel, gold) and the rim reads as a darker
// shade of it. Limb pieces lie along the texture's height with the joint end at the top and the front
// of the figure to the right; helmets and chest pieces are drawn upright (their templates turn them);
// the shoe has its heel at the top, its toe at the bottom and its sole on the left.

#include "engine/render/Art.h"
#include "engine/render/ArtCanvas.h"

#include <array>

namespace eng {
namespace {

using Shape = ArtCanvas::Shape;
constexpr Color kFill = Palette::kWhite;
constexpr Color kShade{0.78f, 0.78f, 0.78f, 1.0f};
constexpr Color kRim{0.52f, 0.52f, 0.52f, 1.0f};
constexpr Color kDetail{0.62f, 0.62f, 0.62f, 1.0f};
constexpr Color kShine{1.0f, 1.0f, 1.0f, 0.85f};
constexpr float kRimWidth = 4.0f; // px

/// A piece: its rim, its body, and a shade on its back half (the figure's light comes from the front).
void Piece(ArtCanvas& c, const Shape& shape, float rim = kRimWidth) {
    c.Fill([&](Vec2 p) { return shape(p) - rim; }, kRim);
    c.Fill(shape, kFill);
    c.Fill([&](Vec2 p) { return Sdf::Intersect(shape(p) + 3.0f, c.width() * 0.42f - p.x); }, kShade.WithAlpha(0.5f));
}

void Rivets(ArtCanvas& c, std::initializer_list<Vec2> at, float radius = 4.0f) {
    for (const Vec2 r : at) {
        c.Fill([&](Vec2 p) { return Sdf::Circle(p, r, radius); }, kDetail);
        c.Fill([&](Vec2 p) { return Sdf::Circle(p, r - Vec2{1.2f, 1.2f}, radius * 0.45f); }, kShine);
    }
}

void Stripes(ArtCanvas& c, const Shape& inside, float from, float to, float step, float halfWidth) {
    c.Fill(
        [&](Vec2 p) {
            float d = 1e9f;
            for (float y = from; y <= to; y += step)
                d = std::min(d, std::abs(p.y - y) - halfWidth);
            return Sdf::Intersect(d, inside(p) + 3.0f);
        },
        kDetail);
}

// --- Helmets (128 x 128, upright, facing right) ------------------------------------------------------

void DrawCap(ArtCanvas& c) {
    const Shape dome = [](Vec2 p) {
        return Sdf::Intersect(Sdf::Circle(p, {62, 78}, 46.0f), p.y - 80.0f);
    };
    const Shape brim = [](Vec2 p) { return Sdf::RoundBox(p, {92, 80}, {32, 7}, 6.0f); };
    Piece(c, [&](Vec2 p) { return Sdf::Union(dome(p), brim(p)); });
    c.Fill([](Vec2 p) { return Sdf::Circle(p, {62, 32}, 6.0f); }, kDetail);
    c.Fill([](Vec2 p) { return Sdf::Arc(p, {62, 78}, 30.0f, 200.0f, 250.0f, 3.5f); }, kShine);
}

void DrawBikeHelmet(ArtCanvas& c) {
    const Shape shell = [](Vec2 p) {
        return Sdf::Intersect(Sdf::RoundBox(p, {64, 70}, {52, 44}, 40.0f), p.y - 92.0f);
    };
    Piece(c, shell);
    for (int k = 0; k < 3; ++k) {
        const float x = 40.0f + 22.0f * float(k);
        c.Fill([&](Vec2 p) { return Sdf::Capsule(p, {x, 40}, {x + 6.0f, 62}, 4.5f); }, kDetail);
    }
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {64, 94}, {52, 5}, 4.0f); }, kRim);
    c.Fill([](Vec2 p) { return Sdf::Arc(p, {64, 72}, 36.0f, 205.0f, 245.0f, 3.5f); }, kShine);
}

void DrawKnightHelmet(ArtCanvas& c) {
    const Shape shell = [](Vec2 p) {
        const float top = Sdf::Circle(p, {64, 62}, 48.0f);
        const float jaw = Sdf::RoundBox(p, {64, 86}, {44, 30}, 12.0f);
        return Sdf::Union(Sdf::Intersect(top, p.y - 70.0f), jaw);
    };
    Piece(c, shell);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {88, 66}, {24, 5}, 4.0f); }, Palette::kInk.WithAlpha(0.85f));
    c.Fill([](Vec2 p) { return Sdf::Capsule(p, {64, 18}, {64, 110}, 3.0f); }, kDetail);
    Rivets(c, {{34, 96}, {34, 76}, {94, 96}});
    c.Fill([](Vec2 p) { return Sdf::Arc(p, {64, 62}, 38.0f, 205.0f, 245.0f, 3.5f); }, kShine);
}

/// A gold crown keeps its own colours: its sprite is left white.
void DrawCrown(ArtCanvas& c) {
    const std::array<Vec2, 9> outline{Vec2{18, 100}, Vec2{14, 38},  Vec2{40, 64},  Vec2{52, 28}, Vec2{64, 58},
                                      Vec2{76, 28},  Vec2{88, 64},  Vec2{114, 38}, Vec2{110, 100}};
    const Shape crown = [&](Vec2 p) { return Sdf::Polygon(p, outline) - 2.0f; };
    c.Fill([&](Vec2 p) { return crown(p) - kRimWidth; }, {0.62f, 0.40f, 0.05f, 1.0f});
    c.FillVertical(crown, {1.0f, 0.88f, 0.40f, 1.0f}, {0.95f, 0.64f, 0.10f, 1.0f}, 28.0f, 100.0f);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {64, 90}, {44, 7}, 3.0f); }, {0.84f, 0.55f, 0.07f, 1.0f});
    for (const Vec2 gem : {Vec2{40, 90}, Vec2{64, 90}, Vec2{88, 90}})
        c.Fill([&](Vec2 p) { return Sdf::Circle(p, gem, 6.5f); }, Palette::kHazardRed);
    for (const Vec2 tip : {Vec2{14, 38}, Vec2{52, 28}, Vec2{76, 28}, Vec2{114, 38}})
        c.Fill([&](Vec2 p) { return Sdf::Circle(p, tip, 6.0f); }, {1.0f, 0.93f, 0.60f, 1.0f});
}

// --- Chest pieces (64 x 128, one spine segment, upright, facing right) --------------------------------

Shape Segment(float halfWidth) {
    return [halfWidth](Vec2 p) { return Sdf::RoundBox(p, {32, 64}, {halfWidth, 58}, 16.0f); };
}

void DrawShirt(ArtCanvas& c) {
    const Shape body = Segment(26.0f);
    Piece(c, body);
    c.Fill([](Vec2 p) { return Sdf::Capsule(p, {44, 14}, {44, 114}, 2.0f); }, kDetail.WithAlpha(0.6f));
}

void DrawVest(ArtCanvas& c) {
    const Shape body = Segment(28.0f);
    Piece(c, body);
    Stripes(c, body, 26.0f, 106.0f, 20.0f, 2.0f);
    c.Fill([](Vec2 p) { return Sdf::Capsule(p, {46, 12}, {46, 116}, 2.5f); }, kRim);
}

void DrawChestPlate(ArtCanvas& c) {
    const Shape body = Segment(29.0f);
    Piece(c, body, 5.0f);
    c.Fill([](Vec2 p) { return Sdf::Outline(Sdf::RoundBox(p, {32, 64}, {20, 48}, 10.0f), 2.0f); }, kDetail);
    Rivets(c, {{14, 20}, {50, 20}, {14, 108}, {50, 108}});
    c.Fill([](Vec2 p) { return Sdf::Capsule(p, {40, 28}, {40, 60}, 3.0f); }, kShine);
}

// --- Arm and leg pieces (48 x 128, joint end up, front right) ----------------------------------------

void DrawSleeve(ArtCanvas& c) {
    const Shape body = [](Vec2 p) { return Sdf::RoundBox(p, {24, 64}, {19, 58}, 14.0f); };
    Piece(c, body);
    c.Fill([](Vec2 p) { return Sdf::Intersect(Sdf::RoundBox(p, {24, 64}, {19, 58}, 14.0f), 96.0f - p.y); },
           kShade);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {24, 100}, {20, 5}, 3.0f); }, kRim);
}

void DrawPad(ArtCanvas& c) {
    const Shape body = [](Vec2 p) { return Sdf::RoundBox(p, {24, 64}, {20, 36}, 16.0f); };
    Piece(c, body);
    c.Fill([](Vec2 p) { return Sdf::Outline(Sdf::RoundBox(p, {24, 64}, {12, 26}, 10.0f), 1.8f); }, kDetail);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {24, 40}, {21, 4}, 3.0f); }, kRim);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {24, 88}, {21, 4}, 3.0f); }, kRim);
}

void DrawGauntlet(ArtCanvas& c) {
    const Shape body = [](Vec2 p) { return Sdf::RoundBox(p, {24, 64}, {21, 56}, 10.0f); };
    Piece(c, body, 5.0f);
    Stripes(c, body, 34.0f, 94.0f, 30.0f, 2.5f);
    Rivets(c, {{34, 20}, {34, 108}}, 3.5f);
    c.Fill([](Vec2 p) { return Sdf::Capsule(p, {32, 18}, {32, 110}, 2.5f); }, kShine);
}

/// A shoe along the foot: heel at the top, toe at the bottom, sole on the left.
void DrawShoe(ArtCanvas& c) {
    const Shape body = [](Vec2 p) {
        const float foot = Sdf::RoundBox(p, {26, 68}, {18, 54}, 16.0f);
        const float toe = Sdf::Circle(p, {26, 104}, 20.0f);
        return Sdf::Union(foot, toe);
    };
    Piece(c, body);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {10, 66}, {6, 58}, 4.0f); }, kRim);
    for (float y : {46.0f, 60.0f, 74.0f})
        c.Fill([&](Vec2 p) { return Sdf::Capsule(p, {30, y}, {42, y + 4.0f}, 2.2f); }, kDetail);
}

void DrawBoot(ArtCanvas& c) {
    const Shape body = [](Vec2 p) {
        const float foot = Sdf::RoundBox(p, {26, 66}, {21, 56}, 10.0f);
        const float toe = Sdf::RoundBox(p, {26, 104}, {22, 18}, 14.0f);
        return Sdf::Union(foot, toe);
    };
    Piece(c, body, 5.0f);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {9, 66}, {6, 58}, 3.0f); }, kRim);
    Stripes(c, body, 40.0f, 90.0f, 25.0f, 2.2f);
    Rivets(c, {{36, 22}}, 3.5f);
}

} // namespace

const std::vector<ArtEntry>& OutfitArtEntries() {
    static const std::vector<ArtEntry> entries{
        {"outfit-cap", 128, 128, {}, DrawCap},
        {"outfit-bike-helmet", 128, 128, {}, DrawBikeHelmet},
        {"outfit-knight-helmet", 128, 128, {}, DrawKnightHelmet},
        {"outfit-crown", 128, 128, {}, DrawCrown},
        {"outfit-shirt", 64, 128, {}, DrawShirt},
        {"outfit-vest", 64, 128, {}, DrawVest},
        {"outfit-chest-plate", 64, 128, {}, DrawChestPlate},
        {"outfit-sleeve", 48, 128, {}, DrawSleeve},
        {"outfit-pad", 48, 128, {}, DrawPad},
        {"outfit-gauntlet", 48, 128, {}, DrawGauntlet},
        {"outfit-shoe", 52, 128, {}, DrawShoe},
        {"outfit-boot", 52, 128, {}, DrawBoot},
    };
    return entries;
}

} // namespace eng
