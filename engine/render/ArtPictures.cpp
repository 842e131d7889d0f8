// The drawings of every generated picture. Pictures meant to be tinted by a sprite's colour are
// white; icons that keep their own colours use the palette with an ink outline.

#include "engine/render/Art.h"
#include "engine/render/ArtCanvas.h"

#include <array>
#include <cmath>

namespace eng {
namespace {

using Shape = ArtCanvas::Shape;
// Sprites multiply their colour into a picture, so white takes the tint in full and greys come out
// as darker shades of it.
constexpr Color kWhite = Palette::kWhite;
constexpr float kOutline = 5.0f; // px of ink around coloured icons at 128 px

// Canvas y grows downward, so degrees run clockwise: 0 points right, 90 down and -90 up. From (64,
// 64) with radius 10 and 90 degrees the result is (64, 74).
Vec2 Polar(Vec2 center, float radius, float degrees) {
    return center + Vec2{std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)} * radius;
}

/// The same shape seen in a mirror standing at the canvas's vertical centre line.
Shape Mirrored(Shape shape, float width) {
    // The sample point is flipped, not the shape: on a 128 px canvas, x 28 asks the original about
    // x 100. The capture holds its own shape and width, so the result may outlive the arguments.
    return [shape = std::move(shape), width](Vec2 p) { return shape({width - p.x, p.y}); };
}

/// An arc from `from` to `to` (canvas degrees, clockwise) with an arrow head at `to` pointing along
/// the arc.
float CurvedArrow(Vec2 p, Vec2 c, float r, float from, float to, float halfWidth, float headLength,
                  float headHalfWidth) {
    // The head's base straddles the arc at `to`, while the arc itself stops 4 degrees earlier,
    // about 2.7 px at radius 38.
    const float arc = Sdf::Arc(p, c, r, from, to - 4.0f, halfWidth);
    const Vec2 end = Polar(c, r, to);
    const Vec2 radial = (end - c).Normalized();
    // A quarter turn of the radius towards growing degrees: at 0 degrees, (1, 0) becomes (0, 1),
    // which is down. The head therefore fits only an arc with `from` below `to`; an arrow turning
    // the other way has to be mirrored.
    const Vec2 along{-radial.y, radial.x};
    const std::array<Vec2, 3> head{end + along * headLength, end + radial * headHalfWidth,
                                   end - radial * headHalfWidth};
    return Sdf::Union(arc, Sdf::Polygon(p, head));
}

// Corners of a five-pointed star, one every 36 degrees, starting with a tip straight up at -90.
// Even corners sit on the outer radius and odd ones in the notches.
std::array<Vec2, 10> StarCorners(Vec2 c, float outer, float inner) {
    std::array<Vec2, 10> corners;
    for (int k = 0; k < 10; ++k)
        corners[size_t(k)] = Polar(c, k % 2 ? inner : outer, -90.0f + 36.0f * float(k));
    return corners;
}

/// Fills a shape with `fill` and rings it with ink, the look of every coloured icon.
void Inked(ArtCanvas& c, const Shape& shape, Color fill, float outline = kOutline) {
    // Subtracting from the distance grows the shape by that many px. The ink goes down first so
    // that the fill covers all of it but the ring, and the picture needs `outline` px of room
    // around the shape.
    c.Fill([&](Vec2 p) { return shape(p) - outline; }, Palette::kInk);
    c.Fill(shape, fill);
}

// --- Plain shapes (tinted by sprites) ----------------------------------------------------------

void DrawWhite(ArtCanvas& c) {
    // Negative distance means inside, so a constant -1 fills every pixel right up to the canvas
    // edge.
    c.Fill([](Vec2) { return -1.0f; }, kWhite);
}

void DrawBoxRounded(ArtCanvas& c) {
    // The centre doubles as the half size, so the box fills the canvas. The radius of 14 stays
    // within the 16 px borders of its table entry, which keeps the corners out of the stretched
    // part.
    c.Fill([&](Vec2 p) { return Sdf::RoundBox(p, c.center(), c.center(), 14.0f); }, kWhite);
}

void DrawBoxOutline(ArtCanvas& c) {
    c.Fill(
        [&](Vec2 p) {
            // The box is inset by 3 px to leave room for the part of the line that falls outside
            // its edge.
            return Sdf::Outline(Sdf::RoundBox(p, c.center(), c.center() - Vec2{3, 3}, 9.0f), 3.0f);
        },
        kWhite);
}

void DrawCircle(ArtCanvas& c) {
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, c.center(), c.center().x); }, kWhite);
}

void DrawCircleOutline(ArtCanvas& c) {
    c.Fill([&](Vec2 p) { return Sdf::Outline(Sdf::Circle(p, c.center(), c.center().x - 6.0f), 5.0f); },
           kWhite);
}

/// A soft dot: solid out to half its radius, then fading to nothing.
void DrawParticle(ArtCanvas& c) {
    const float radius = c.center().x;
    // The canvas goes from solid at -0.5 to empty at 0.5. With radius 32 this gives -0.5 at 16 px,
    // 0 at 24 px and 0.5 at 32 px, so the edge that normally takes one px is spread over 16.
    c.Fill([&](Vec2 p) { return 2.0f * (p - c.center()).Length() / radius - 1.5f; }, kWhite);
}

/// A strip across the texture's height; lines stretch it along their length.
void DrawLine(ArtCanvas& c) {
    // x plays no part, so the ends are flat and stretching does not distort them. The distance
    // reaches zero half a px inside the top and bottom edges, which leaves those edges soft.
    c.Fill([&](Vec2 p) { return std::abs(p.y - c.center().y) - (c.center().y - 0.5f); }, kWhite);
}

/// A limb: a vertical capsule, length along the texture's height.
void DrawLimb(ArtCanvas& c) {
    const float r = c.center().x;
    // The end points lie one radius in from the top and bottom, so the round caps just fit the
    // canvas; the half px taken off the radius leaves room for the soft edge.
    c.Fill([&](Vec2 p) { return Sdf::Capsule(p, {r, r}, {r, float(c.height()) - r}, r - 0.5f); }, kWhite);
}

void DrawTriangle(ArtCanvas& c) {
    // These corners are fixed px on a 128 px square, as in many drawings below, so changing the
    // size in the table means redrawing the shape.
    const std::array<Vec2, 3> t{Vec2{64, 6}, Vec2{124, 122}, Vec2{4, 122}};
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, t); }, kWhite);
}

/// A row of four spikes standing on the bottom edge.
void DrawSpikes(ArtCanvas& c) {
    c.Fill(
        [&](Vec2 p) {
            // A distance larger than any real one, so the first spike always replaces it.
            float d = 1e9f;
            for (int i = 0; i < 4; ++i) {
                const float x0 = 32.0f * float(i);
                // Each spike has a 32 px column and stays half a px inside it, which leaves 1 px
                // between neighbours. Spike 1 runs from x 32.5 to 63.5 with its tip at (48, 4).
                const std::array<Vec2, 3> t{Vec2{x0 + 16.0f, 4}, Vec2{x0 + 31.5f, 64}, Vec2{x0 + 0.5f, 64}};
                d = std::min(d, Sdf::Polygon(p, t));
            }
            return d;
        },
        kWhite);
}

/// A circular saw blade: teeth around a disc with a hub.
void DrawSaw(ArtCanvas& c) {
    const Vec2 m = c.center();
    // Sixteen teeth with a tip and a notch each. The notch follows its tip by 16 of the 22.5
    // degrees rather than by half, so the teeth lean: a long slope, then a steep rise over the
    // last 6.5 degrees.
    std::array<Vec2, 32> teeth;
    for (int k = 0; k < 16; ++k) {
        teeth[size_t(2 * k)] = Polar(m, 62.0f, 22.5f * float(k));
        teeth[size_t(2 * k + 1)] = Polar(m, 48.0f, 22.5f * float(k) + 16.0f);
    }
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, teeth); }, kWhite);
    c.Fill([&](Vec2 p) { return Sdf::Outline(Sdf::Circle(p, m, 34.0f), 2.0f); }, {0.75f, 0.75f, 0.78f, 1.0f});
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, 14.0f); }, {0.55f, 0.56f, 0.6f, 1.0f});
    // The hole comes last, since a later fill would close it again.
    c.Erase([&](Vec2 p) { return Sdf::Circle(p, m, 6.0f); });
}

/// The jump direction arrow, pointing right.
void DrawArrow(ArtCanvas& c) {
    const std::array<Vec2, 3> head{Vec2{162, 4}, Vec2{252, 32}, Vec2{162, 60}};
    c.Fill(
        [&](Vec2 p) {
            // The shaft runs on to x 170, past the head's base at x 162, so the two overlap
            // without a seam.
            return Sdf::Union(Sdf::Capsule(p, {14, 32}, {170, 32}, 11.0f), Sdf::Polygon(p, head));
        },
        kWhite);
}

// --- Icons with their own colours ---------------------------------------------------------------

void DrawSkull(ArtCanvas& c) {
    // Cranium and jaw are joined before inking, so the ring runs around both and not between them.
    const auto head = [](Vec2 p) {
        return Sdf::Union(Sdf::Circle(p, {64, 54}, 40.0f), Sdf::RoundBox(p, {64, 92}, {25, 18}, 8.0f));
    };
    Inked(c, head, kWhite);
    const std::array<Vec2, 3> nose{Vec2{64, 68}, Vec2{71, 81}, Vec2{57, 81}};
    c.Fill(
        [&](Vec2 p) {
            float d = Sdf::Union(Sdf::Circle(p, {47, 58}, 12.0f), Sdf::Circle(p, {81, 58}, 12.0f));
            d = Sdf::Union(d, Sdf::Polygon(p, nose));
            // Three gaps between the teeth. With their round ends they reach y 108.5, just inside
            // the jaw's lower edge at y 110.
            for (float x : {53.0f, 64.0f, 75.0f})
                d = Sdf::Union(d, Sdf::Capsule(p, {x, 95}, {x, 106}, 2.5f));
            return d;
        },
        Palette::kInk);
}

/// A pistol, muzzle to the right, whose barrel has snapped off and dropped.
/// A pistol seen from the side, barrel to the right, on a 128 px square: slide, grip and trigger guard.
float PistolShape(Vec2 p) {
    // The parts overlap to form one silhouette: the slide covers y 27 to 49, and the grip, grown
    // by 3 px, starts at y 43. Callers place the pistol by changing the point they pass in.
    const std::array<Vec2, 4> grip{Vec2{16, 46}, Vec2{42, 46}, Vec2{36, 100}, Vec2{8, 100}};
    float d = Sdf::RoundBox(p, {62, 38}, {52, 11}, 3.0f);
    d = Sdf::Union(d, Sdf::Polygon(p, grip) - 3.0f);
    return Sdf::Union(d, Sdf::Arc(p, {54, 52}, 10.0f, 0.0f, 180.0f, 3.5f));
}

// The pistol is cut in two along a jagged polygon, and each half is inked on its own so that both
// broken ends get an outline.
void DrawBrokenWeapon(ArtCanvas& c) {
    const auto pistol = [](Vec2 p) { return PistolShape(p); };
    // The crack: right of this jagged line is the broken-off end of the barrel.
    const std::array<Vec2, 6> front{Vec2{78, 10}, Vec2{72, 26},  Vec2{82, 36},
                                    Vec2{74, 60}, Vec2{140, 60}, Vec2{140, 10}};
    // The back piece loses the polygon grown by 3 px, while the front piece keeps only the polygon
    // shrunk by 3 px. That leaves a crack about 6 px wide even before the front piece is moved.
    const auto backPiece = [&](Vec2 p) { return Sdf::Subtract(pistol(p), Sdf::Polygon(p, front) - 3.0f); };
    const auto frontPiece = [&](Vec2 p) {
        const Vec2 pivot{80, 50}, drop{4, 14};
        // To move the piece, the sample point is moved the opposite way: the drop is taken off and
        // the turn undone around the pivot. The point (84, 64) thus reads the pistol at the pivot
        // (80, 50).
        const Vec2 q = Rotate(p - pivot - drop, -22.0f) + pivot; // fallen and tipped muzzle down
        return Sdf::Intersect(pistol(q), Sdf::Polygon(q, front) + 3.0f);
    };
    const Color metal{0.47f, 0.50f, 0.55f, 1.0f};
    Inked(c, backPiece, metal, 4.0f);
    // Drawn second, so the fallen piece and its ring lie over the back piece wherever they meet.
    Inked(c, frontPiece, metal, 4.0f);
    c.Fill(
        [](Vec2 p) {
            float d = Sdf::Capsule(p, {84, 14}, {92, 4}, 2.5f);
            d = Sdf::Union(d, Sdf::Capsule(p, {94, 24}, {106, 18}, 2.5f));
            return Sdf::Union(d, Sdf::Capsule(p, {72, 8}, {72, 0}, 2.5f));
        },
        Palette::kHazardOrange);
}

constexpr Color kGunMetal{0.27f, 0.29f, 0.33f, 1.0f};
constexpr Color kGunSteel{0.47f, 0.50f, 0.55f, 1.0f};

/// The enemies' pistol, barrel to the right; the muzzle is the right edge at mid height of the slide.
void DrawPistol(ArtCanvas& c) {
    // Adding 20 to y reads lower in the shape and so lifts the pistol by 20 px. Its grip then ends
    // at y 83 instead of 103, which fits the 96 px high canvas with its ring.
    const auto shape = [](Vec2 p) { return PistolShape(Vec2{p.x, p.y + 20.0f}); };
    Inked(c, shape, kGunSteel, 4.0f);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {66, 14}, {44, 2.5f}, 1.0f); }, kGunMetal);
}

/// A rifle, barrel to the right: stock, body, magazine and a long barrel.
void DrawRifle(ArtCanvas& c) {
    // Neighbouring parts overlap by a few px, so the union is one outline and no ink line appears
    // between stock, body and barrel.
    const auto shape = [](Vec2 p) {
        const std::array<Vec2, 4> stock{Vec2{6, 18}, Vec2{64, 22}, Vec2{64, 40}, Vec2{10, 54}};
        const std::array<Vec2, 4> magazine{Vec2{104, 36}, Vec2{126, 36}, Vec2{120, 62}, Vec2{100, 60}};
        float d = Sdf::Polygon(p, stock) - 2.0f;
        d = Sdf::Union(d, Sdf::RoundBox(p, {110, 28}, {48, 10}, 3.0f));
        d = Sdf::Union(d, Sdf::Polygon(p, magazine) - 2.0f);
        // The barrel ends at x 252, so its 4 px ring just reaches the canvas edge at 256; a longer
        // one would be cut off.
        d = Sdf::Union(d, Sdf::RoundBox(p, {204, 26}, {48, 4.5f}, 2.0f));
        return Sdf::Union(d, Sdf::RoundBox(p, {126, 14}, {18, 4}, 2.0f)); // sight
    };
    Inked(c, shape, kGunSteel, 4.0f);
    // The wooden panel lies wholly within the stock, so a steel border stays visible around it.
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {32, 34}, {22, 6}, 3.0f); }, {0.45f, 0.30f, 0.18f, 1.0f});
}

/// A pump shotgun, barrel to the right: a short stock, a thick double tube.
void DrawShotgun(ArtCanvas& c) {
    const auto shape = [](Vec2 p) {
        const std::array<Vec2, 4> stock{Vec2{6, 20}, Vec2{70, 22}, Vec2{70, 42}, Vec2{12, 56}};
        float d = Sdf::Polygon(p, stock) - 2.0f;
        d = Sdf::Union(d, Sdf::RoundBox(p, {100, 30}, {34, 11}, 3.0f));
        d = Sdf::Union(d, Sdf::RoundBox(p, {186, 24}, {62, 6}, 3.0f));
        // The pump starts at y 32, 2 px below the tube's lower edge at y 30. The ink ring is wider
        // than that gap and fills it, so a dark line parts the two.
        return Sdf::Union(d, Sdf::RoundBox(p, {170, 38}, {30, 6}, 3.0f)); // pump
    };
    Inked(c, shape, kGunSteel, 4.0f);
    c.Fill([](Vec2 p) { return Sdf::RoundBox(p, {36, 36}, {24, 7}, 3.0f); }, {0.45f, 0.30f, 0.18f, 1.0f});
}

/// An explosive barrel: red drum with two dark hoops and a yellow warning band with a flame.
void DrawBarrel(ArtCanvas& c) {
    // Kept as a named shape because the hoops and the band are intersected with it, which trims
    // them to the drum's outline.
    const auto drum = [](Vec2 p) { return Sdf::RoundBox(p, {48, 64}, {42, 58}, 10.0f); };
    Inked(c, drum, Palette::kHazardRed);
    for (const float y : {22.0f, 106.0f})
        c.Fill([&](Vec2 p) { return Sdf::Intersect(drum(p), std::abs(p.y - y) - 4.0f); }, {0.55f, 0.08f, 0.10f, 1.0f});
    // The band covers y 42 to 86, which leaves 2 px of yellow above and below the flame.
    c.Fill([&](Vec2 p) { return Sdf::Intersect(drum(p), std::abs(p.y - 64.0f) - 22.0f); }, Palette::kHazardYellow);
    const std::array<Vec2, 7> flame{Vec2{48, 44}, Vec2{58, 58}, Vec2{56, 52}, Vec2{62, 72},
                                    Vec2{48, 84}, Vec2{34, 72}, Vec2{40, 56}};
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, flame); }, Palette::kInk);
}

/// A straight razor blade, long side horizontal: steel with a red, toothed cutting edge all round.
void DrawBlade(ArtCanvas& c) {
    const float w = float(c.width()), h = float(c.height());
    const auto body = [&](Vec2 p) {
        std::array<Vec2, 6> outline{Vec2{2, h / 2}, Vec2{24, 2}, Vec2{w - 24, 2}, Vec2{w - 2, h / 2},
                                    Vec2{w - 24, h - 2}, Vec2{24, h - 2}};
        return Sdf::Polygon(p, outline);
    };
    c.Fill(body, Palette::kHazardRed);
    // Adding 11 shrinks the body by 11 px, so the red beneath stays visible as a rim of that
    // width.
    c.Fill([&](Vec2 p) { return body(p) + 11.0f; }, {0.80f, 0.82f, 0.86f, 1.0f});
    c.Erase([&](Vec2 p) { return Sdf::Circle(p, {w / 2, h / 2}, 6.0f); });
}

/// Diagonal black and yellow warning stripes, for the faces of machines that strike.
void DrawHazardStripes(ArtCanvas& c) {
    c.Fill([](Vec2) { return -1.0f; }, Palette::kHazardYellow);
    c.Fill(
        [](Vec2 p) {
            // x + y is constant along a diagonal, and the remainder repeats every 32 px. The 256
            // is a multiple of 32, so it keeps the sum positive without shifting the stripes.
            const float u = std::fmod(p.x + p.y + 256.0f, 32.0f);
            // Ink where u lies between 8 and 24, half of each period. The point (20, 30) gives u =
            // 18 and a distance of -6, which is inside a stripe. Both canvas sides are multiples
            // of 32, so repeated copies join up.
            return std::abs(u - 16.0f) - 8.0f;
        },
        Palette::kInk);
}

/// The flash at a muzzle when a gun fires: a hot yellow core in an orange star, pointing right.
void DrawMuzzleFlash(ArtCanvas& c) {
    // The centre sits left of the middle to make room for the long ray, which ends at x 120 of
    // 128.
    const Vec2 m{40, 32};
    std::array<Vec2, 16> star;
    for (int k = 0; k < 8; ++k) {
        const float angle = 45.0f * float(k);
        // The rays pointing straight up and down are 30 px long and stop 2 px from the edges of
        // the 64 px high canvas; the diagonal ones are shorter.
        const float reach = k == 0 ? 80.0f : (k % 2 ? 22.0f : 30.0f); // the long ray along the barrel
        star[size_t(2 * k)] = Polar(m, reach, angle);
        star[size_t(2 * k + 1)] = Polar(m, 9.0f, angle + 22.5f);
    }
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, star); }, Palette::kHazardOrange);
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, 11.0f); }, Palette::kHazardYellow);
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, 5.0f); }, kWhite);
}

/// The weapon button's face: a pistol under cross hairs.
void DrawWeaponIcon(ArtCanvas& c) {
    // Draws the pistol at 0.8 of its size, moved by (20, 30): canvas point (60, 70) reads the
    // shape at (50, 50). The distance is scaled back by 0.8 to be in canvas px again; without that
    // the 4 px ring would be only 3.2 px wide.
    const auto pistol = [](Vec2 p) { return PistolShape(Vec2{(p.x - 20.0f) / 0.8f, (p.y - 30.0f) / 0.8f}) * 0.8f; };
    Inked(c, pistol, kWhite, 4.0f);
    c.Fill([](Vec2 p) { return Sdf::Outline(Sdf::Circle(p, {96, 34}, 22.0f), 3.5f); }, Palette::kHazardRed);
    c.Fill([](Vec2 p) {
        return Sdf::Union(Sdf::Capsule(p, {96, 6}, {96, 62}, 2.5f), Sdf::Capsule(p, {68, 34}, {124, 34}, 2.5f));
    }, Palette::kHazardRed);
}

void DrawCoin(ArtCanvas& c) {
    const Vec2 m = c.center();
    // The layers go from the largest to the smallest, each leaving part of the one below in view;
    // the 53 px face leaves a 9 px rim of this 62 px disc.
    c.Fill([&](Vec2 p) { return Sdf::Circle(p, m, 62.0f); }, {0.80f, 0.52f, 0.07f, 1.0f});
    c.FillVertical([&](Vec2 p) { return Sdf::Circle(p, m, 53.0f); }, {1.0f, 0.87f, 0.38f, 1.0f},
                   {0.96f, 0.66f, 0.10f, 1.0f}, 12.0f, 116.0f);
    c.Fill([&](Vec2 p) { return Sdf::Outline(Sdf::Circle(p, m, 43.0f), 2.5f); }, {0.84f, 0.56f, 0.08f, 1.0f});
    // A star reaches 28 px up from its centre but only about 22.7 px down, so it is moved down 2
    // px to look centred.
    const auto star = StarCorners(m + Vec2{0, 2}, 28.0f, 12.0f);
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, star); }, {0.86f, 0.57f, 0.07f, 1.0f});
    // A half-transparent glint on the upper left, between the ring and the edge of the face.
    c.Fill([&](Vec2 p) { return Sdf::Arc(p, m, 47.0f, 200.0f, 250.0f, 3.0f); }, {1.0f, 1.0f, 1.0f, 0.7f});
}

// --- Bars and button faces (nine-sliced by the interface) ---------------------------------------

void DrawHealthBarFrame(ArtCanvas& c) {
    const Vec2 m = c.center();
    // A radius of half the height turns the ends into half circles. They are 16 px wide, the same
    // as the borders in the table.
    c.Fill([&](Vec2 p) { return Sdf::RoundBox(p, m, m, m.y); }, Palette::kInk);
    // The inside has to be cleared before the faint ink is laid in, since translucent ink over
    // solid ink would not show. Size and radius both shrink by 4 px, which keeps the wall equally
    // thick around the ends.
    c.Erase([&](Vec2 p) { return Sdf::RoundBox(p, m, m - Vec2{4, 4}, m.y - 4.0f); });
    c.Fill(
        [&](Vec2 p) {
            return Sdf::RoundBox(p, m, m - Vec2{4, 4}, m.y - 4.0f);
        },
        Palette::kInk.WithAlpha(0.3f));
}

void DrawHealthBarFill(ArtCanvas& c) {
    const Vec2 m = c.center();
    const auto bar = [&](Vec2 p) { return Sdf::RoundBox(p, m, m, m.y); };
    c.FillVertical(bar, kWhite, {0.80f, 0.80f, 0.80f, 1.0f}, 0.0f, float(c.height()));
    c.Fill(
        [&](Vec2 p) {
            // A gloss strip from y 5 to 11, intersected with the bar so that it cannot stick out
            // past the round ends.
            return Sdf::Intersect(bar(p), Sdf::RoundBox(p, {m.x, 8}, {m.x - 10, 3}, 3.0f));
        },
        {1.0f, 1.0f, 1.0f, 0.45f});
}

/// A button face with a darker lip underneath; pressed, the face sinks onto the lip.
void DrawButtonFace(ArtCanvas& c, bool pressed) {
    const float w = float(c.width()), h = float(c.height());
    const float radius = 26.0f, lip = 8.0f;
    // Lip and face share this size, which is 8 px lower than the canvas. At 128 px the lip box
    // covers y 8 to 128 and the raised face y 0 to 120, so 8 px of lip show underneath.
    const Vec2 half{w * 0.5f, (h - lip) * 0.5f};
    c.Fill(
        [&](Vec2 p) {
            return Sdf::RoundBox(p, {w * 0.5f, h - half.y}, half, radius);
        },
        {0.70f, 0.71f, 0.74f, 1.0f});
    // Pressed, the face covers y 6 to 126 and leaves 2 px of lip. The gradient below starts at
    // `top` too, so the shading moves with the face.
    const float top = pressed ? lip - 2.0f : 0.0f;
    const Color light = pressed ? Color{0.90f, 0.90f, 0.92f, 1.0f} : kWhite;
    const Color dark = pressed ? Color{0.85f, 0.85f, 0.87f, 1.0f} : Color{0.93f, 0.93f, 0.95f, 1.0f};
    c.FillVertical(
        [&](Vec2 p) {
            return Sdf::RoundBox(p, {w * 0.5f, top + half.y}, half, radius);
        },
        light, dark, top, top + 2.0f * half.y);
}
// The table stores functions that take only a canvas, so small wrappers like this one fix the
// extra argument.
void DrawButton(ArtCanvas& c) {
    DrawButtonFace(c, false);
}
void DrawButtonPressed(ArtCanvas& c) {
    DrawButtonFace(c, true);
}

// --- Interface icons: white glyphs on transparent, 128 px ---------------------------------------

void DrawRotate(ArtCanvas& c, bool clockwise) {
    // The end is written as 370 rather than 10 because the arc must run towards larger degrees. It
    // sweeps 210 degrees clockwise over the top.
    const Shape arrow = [](Vec2 p) {
        return CurvedArrow(p, {64, 64}, 38.0f, 160.0f, 370.0f, 9.0f, 26.0f, 22.0f);
    };
    c.Fill(clockwise ? arrow : Mirrored(arrow, float(c.width())), kWhite);
}
void DrawRotateLeft(ArtCanvas& c) {
    DrawRotate(c, false);
}
void DrawRotateRight(ArtCanvas& c) {
    DrawRotate(c, true);
}

void DrawJump(ArtCanvas& c) {
    const std::array<Vec2, 3> head{Vec2{64, 12}, Vec2{106, 56}, Vec2{22, 56}};
    c.Fill(
        [&](Vec2 p) {
            // The stem starts at y 52, above the head's base, so they join; it ends at y 100, 8 px
            // clear of the ground line.
            float d = Sdf::Union(Sdf::Polygon(p, head) - 2.0f, Sdf::RoundBox(p, {64, 76}, {13, 24}, 4.0f));
            return Sdf::Union(d, Sdf::Capsule(p, {26, 114}, {102, 114}, 6.0f));
        },
        kWhite);
}

void DrawMenu(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            float d = 1e9f;
            for (float y : {34.0f, 64.0f, 94.0f})
                d = Sdf::Union(d, Sdf::Capsule(p, {28, y}, {100, y}, 8.5f));
            return d;
        },
        kWhite);
}

void DrawRestart(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            // Sweeps 280 degrees and leaves the gap at the top, where the head points up and to
            // the right into it.
            return CurvedArrow(p, {64, 66}, 38.0f, -60.0f, 220.0f, 9.0f, 26.0f, 22.0f);
        },
        kWhite);
}

void DrawSkip(ArtCanvas& c) {
    const std::array<Vec2, 3> a{Vec2{24, 30}, Vec2{60, 64}, Vec2{24, 98}};
    const std::array<Vec2, 3> b{Vec2{58, 30}, Vec2{94, 64}, Vec2{58, 98}};
    c.Fill(
        [&](Vec2 p) {
            // Growing the triangles by 3 px makes the first tip overlap the second base and brings
            // the second tip to x 97, exactly the left edge of the bar.
            const float d = Sdf::Union(Sdf::Polygon(p, a) - 3.0f, Sdf::Polygon(p, b) - 3.0f);
            return Sdf::Union(d, Sdf::Capsule(p, {104, 32}, {104, 96}, 7.0f));
        },
        kWhite);
}

void DrawPause(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            return Sdf::Union(Sdf::RoundBox(p, {44, 64}, {13, 38}, 5.0f),
                              Sdf::RoundBox(p, {84, 64}, {13, 38}, 5.0f));
        },
        kWhite);
}

void DrawPlay(ArtCanvas& c) {
    // The triangle sits right of the middle as a box, but its centre of mass is at about x 60.7,
    // so it looks centred.
    const std::array<Vec2, 3> t{Vec2{40, 26}, Vec2{102, 64}, Vec2{40, 102}};
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, t) - 5.0f; }, kWhite);
}

void DrawClose(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            return Sdf::Union(Sdf::Capsule(p, {34, 34}, {94, 94}, 10.0f),
                              Sdf::Capsule(p, {94, 34}, {34, 94}, 10.0f));
        },
        kWhite);
}

void DrawBack(ArtCanvas& c) {
    const std::array<Vec2, 3> head{Vec2{16, 64}, Vec2{60, 22}, Vec2{60, 106}};
    c.Fill(
        [&](Vec2 p) {
            return Sdf::Union(Sdf::Polygon(p, head) - 2.0f, Sdf::RoundBox(p, {82, 64}, {30, 12}, 4.0f));
        },
        kWhite);
}

void DrawLock(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            const float body = Sdf::RoundBox(p, {64, 84}, {38, 30}, 8.0f);
            // The arc is the upper half of a circle, and the two legs carry its ends at x 40 and
            // 88 down to y 60, into the body that starts at y 54.
            const float shackle = Sdf::Union(Sdf::Arc(p, {64, 50}, 24.0f, 180.0f, 360.0f, 8.0f),
                                             Sdf::Union(Sdf::Capsule(p, {40, 50}, {40, 60}, 8.0f),
                                                        Sdf::Capsule(p, {88, 50}, {88, 60}, 8.0f)));
            const float keyhole =
                Sdf::Union(Sdf::Circle(p, {64, 78}, 9.0f), Sdf::Capsule(p, {64, 80}, {64, 96}, 4.5f));
            // The keyhole is cut out of the shape, not painted, so whatever lies behind the icon
            // shows through.
            return Sdf::Subtract(Sdf::Union(body, shackle), keyhole);
        },
        kWhite);
}

void DrawCheck(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            return Sdf::Union(Sdf::Capsule(p, {26, 66}, {52, 92}, 11.0f),
                              Sdf::Capsule(p, {52, 92}, {102, 36}, 11.0f));
        },
        kWhite);
}

void DrawStar(ArtCanvas& c) {
    // Centred 4 px below the middle because the star reaches 60 px up but only about 48.5 px down.
    const auto star = StarCorners({64, 68}, 60.0f, 25.0f);
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, star) - 2.0f; }, kWhite);
}

/// Stand-in for a stunt's own icon: a tucked figure inside a turning arrow.
void DrawStunt(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            float d = Sdf::Circle(p, {64, 44}, 11.0f);
            d = Sdf::Union(d, Sdf::Capsule(p, {64, 58}, {64, 80}, 5.5f));
            // Both arms start at (64, 64) on the torso and both legs at its lower end (64, 80), so
            // the strokes join into one figure.
            d = Sdf::Union(d, Sdf::Capsule(p, {64, 64}, {46, 54}, 5.0f));
            d = Sdf::Union(d, Sdf::Capsule(p, {64, 64}, {82, 54}, 5.0f));
            d = Sdf::Union(d, Sdf::Capsule(p, {64, 80}, {50, 96}, 5.5f));
            d = Sdf::Union(d, Sdf::Capsule(p, {64, 80}, {78, 96}, 5.5f));
            return Sdf::Union(d, CurvedArrow(p, {64, 68}, 54.0f, 110.0f, 340.0f, 5.0f, 16.0f, 13.0f));
        },
        kWhite);
}

/// Where a line from `from` touches the circle, on the side with the smaller (or larger) x.
Vec2 TangentPoint(Vec2 from, Vec2 center, float radius, bool leftSide) {
    // `from`, the centre and the touching point form a right triangle: the angle at `from` is
    // asin(radius / length) and the remaining side is `reach`. For the heart's left lobe the
    // length is about 66.4, the angle 22.1 degrees and the reach 61.5. `from` must not be the
    // centre, because the length is a divisor.
    const Vec2 v = center - from;
    const float length = v.Length();
    const float spread = std::asin(std::min(radius / length, 1.0f)) * kRad2Deg;
    // If `from` lies inside the circle there is no tangent; the clamps then give a reach of 0, and
    // both candidates fall on `from` itself.
    const float reach = std::sqrt(std::max(length * length - radius * radius, 0.0f));
    const Vec2 a = from + Rotate(v / length, spread) * reach;
    const Vec2 b = from + Rotate(v / length, -spread) * reach;
    // Which candidate lies further left depends on the direction of the line, so the x values are
    // compared.
    return (a.x < b.x) == leftSide ? a : b;
}

void DrawHeart(ArtCanvas& c) {
    const Vec2 tip{64, 110}, left{43, 47}, right{85, 47};
    const float r = 25.0f;
    // The corners follow the outline in order: tip, left tangent, left centre, notch, right
    // centre, right tangent. Using the tangent points lets the straight sides run into the round
    // lobes without a kink.
    const std::array<Vec2, 6> body{tip,   TangentPoint(tip, left, r, true),  left, Vec2{64, 50},
                                   right, TangentPoint(tip, right, r, false)};
    c.Fill(
        [&](Vec2 p) {
            const float lobes = Sdf::Union(Sdf::Circle(p, left, r), Sdf::Circle(p, right, r));
            return Sdf::Union(lobes, Sdf::Polygon(p, body) - 1.0f);
        },
        kWhite);
}

void DrawJumpForce(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            float d = 1e9f;
            // Two chevrons 40 px apart, each made of two strokes meeting 34 px above their feet,
            // at y 20 and y 60.
            for (float y : {54.0f, 94.0f})
                d = Sdf::Union(d, Sdf::Union(Sdf::Capsule(p, {28, y}, {64, y - 34}, 10.0f),
                                             Sdf::Capsule(p, {64, y - 34}, {100, y}, 10.0f)));
            return d;
        },
        kWhite);
}

void DrawShield(ArtCanvas& c) {
    const std::array<Vec2, 6> outer{Vec2{64, 10},  Vec2{108, 26}, Vec2{104, 70},
                                    Vec2{64, 118}, Vec2{24, 70},  Vec2{20, 26}};
    const std::array<Vec2, 6> inner{Vec2{64, 26},  Vec2{94, 37}, Vec2{91, 67},
                                    Vec2{64, 100}, Vec2{37, 67}, Vec2{34, 37}};
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, outer) + 0.0f; }, kWhite);
    // Only a thin line along the inner shape is erased, so the middle of the shield stays solid.
    c.Erase([&](Vec2 p) { return Sdf::Outline(Sdf::Polygon(p, inner), 2.5f); });
}

void DrawRotationSpeed(ArtCanvas& c) {
    c.Fill(
        [](Vec2 p) {
            // The same arrow twice, half a turn apart. Each sweeps 130 degrees, and the remaining
            // 50 leave room for a head that takes up about 29.
            return Sdf::Union(CurvedArrow(p, {64, 64}, 40.0f, 20.0f, 150.0f, 8.0f, 22.0f, 18.0f),
                              CurvedArrow(p, {64, 64}, 40.0f, 200.0f, 330.0f, 8.0f, 22.0f, 18.0f));
        },
        kWhite);
}

void DrawAbilities(ArtCanvas& c) {
    const std::array<Vec2, 6> bolt{Vec2{74, 8},   Vec2{30, 72}, Vec2{60, 72},
                                   Vec2{50, 120}, Vec2{98, 52}, Vec2{68, 52}};
    c.Fill([&](Vec2 p) { return Sdf::Polygon(p, bolt) - 2.0f; }, kWhite);
}

void DrawBlood(ArtCanvas& c) {
    // The base corners lie about 29.5 px from the circle's centre, inside its radius of 32, so the
    // drop shows no corners where the two meet.
    const std::array<Vec2, 3> tip{Vec2{64, 10}, Vec2{91, 70}, Vec2{37, 70}};
    c.Fill([&](Vec2 p) { return Sdf::Union(Sdf::Circle(p, {64, 82}, 32.0f), Sdf::Polygon(p, tip)); }, kWhite);
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ArtEntry>& CoreArtEntries() {
    // Each row gives name, width, height, nine-slice borders ({} for none) and drawing. A size
    // must suit the fixed coordinates of its drawing, and the borders must enclose the corners:
    // the buttons have 40 at the bottom, 32 plus the 8 px lip.
    static const std::vector<ArtEntry> entries{
        // Shapes for sprites, lines and particles.
        {"white", 4, 4, {}, DrawWhite},
        {"box", 32, 32, {}, DrawWhite},
        {"box-rounded", 64, 64, {16, 16, 16, 16}, DrawBoxRounded},
        {"box-outline", 64, 64, {14, 14, 14, 14}, DrawBoxOutline},
        {"circle", 128, 128, {}, DrawCircle},
        {"circle-outline", 128, 128, {}, DrawCircleOutline},
        {"particle", 64, 64, {}, DrawParticle},
        {"line", 4, 16, {}, DrawLine},
        {"limb", 32, 128, {}, DrawLimb},
        {"triangle", 128, 128, {}, DrawTriangle},
        {"spikes", 128, 64, {}, DrawSpikes},
        {"saw", 128, 128, {}, DrawSaw},
        {"arrow", 256, 64, {}, DrawArrow},
        // Icons in their own colours.
        {"skull", 128, 128, {}, DrawSkull},
        {"broken-weapon", 128, 128, {}, DrawBrokenWeapon},
        {"pistol", 128, 96, {}, DrawPistol},
        {"rifle", 256, 64, {}, DrawRifle},
        {"shotgun", 256, 64, {}, DrawShotgun},
        {"barrel", 96, 128, {}, DrawBarrel},
        {"blade", 256, 48, {}, DrawBlade},
        {"hazard-stripes", 128, 32, {}, DrawHazardStripes},
        {"icon-weapon", 128, 128, {}, DrawWeaponIcon},
        {"muzzle-flash", 128, 64, {}, DrawMuzzleFlash},
        {"coin", 128, 128, {}, DrawCoin},
        // Interface pieces.
        {"healthbar-frame", 128, 32, {16, 16, 16, 16}, DrawHealthBarFrame},
        {"healthbar-fill", 128, 32, {16, 16, 16, 16}, DrawHealthBarFill},
        {"button", 128, 128, {32, 32, 32, 40}, DrawButton},
        {"button-pressed", 128, 128, {32, 32, 32, 40}, DrawButtonPressed},
        {"icon-rotate-left", 128, 128, {}, DrawRotateLeft},
        {"icon-rotate-right", 128, 128, {}, DrawRotateRight},
        {"icon-jump", 128, 128, {}, DrawJump},
        {"icon-menu", 128, 128, {}, DrawMenu},
        {"icon-restart", 128, 128, {}, DrawRestart},
        {"icon-skip", 128, 128, {}, DrawSkip},
        {"icon-pause", 128, 128, {}, DrawPause},
        {"icon-play", 128, 128, {}, DrawPlay},
        {"icon-close", 128, 128, {}, DrawClose},
        {"icon-back", 128, 128, {}, DrawBack},
        {"icon-lock", 128, 128, {}, DrawLock},
        {"icon-check", 128, 128, {}, DrawCheck},
        {"icon-star", 128, 128, {}, DrawStar},
        {"icon-stunt", 128, 128, {}, DrawStunt},
        {"icon-abilities", 128, 128, {}, DrawAbilities},
        {"icon-ability-health", 128, 128, {}, DrawHeart},
        {"icon-ability-jump_force", 128, 128, {}, DrawJumpForce},
        {"icon-ability-protection", 128, 128, {}, DrawShield},
        {"icon-ability-rotation_speed", 128, 128, {}, DrawRotationSpeed},
        {"icon-blood", 128, 128, {}, DrawBlood},
    };
    return entries;
}

} // namespace eng
