#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace eng {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <> struct EnumNames<ImageType> {
    static constexpr std::array<std::pair<ImageType, const char*>, 3> entries{
        {{ImageType::Simple, "Simple"}, {ImageType::Sliced, "Sliced"}, {ImageType::Filled, "Filled"}}};
};
template <> struct EnumNames<FillMethod> {
    static constexpr std::array<std::pair<FillMethod, const char*>, 3> entries{
        {{FillMethod::Horizontal, "Horizontal"},
         {FillMethod::Vertical, "Vertical"},
         {FillMethod::Radial360, "Radial360"}}};
};

/// Where a fill starts (`fillOrigin`): Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
/// Radial360 0 bottom, 1 right, 2 top, 3 left.
namespace FillOrigin {
inline constexpr int kLeft = 0, kRight = 1;
inline constexpr int kBottom = 0, kTop = 1;
inline constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;
} // namespace FillOrigin

/// A picture (an art name or a PNG resource; none: plain colour) stretched over the element's
/// rectangle, nine-sliced by its borders, or filled part of the way (bars, charge rings).
class Image final : public Graphic {
    FLIPFALL_COMPONENT(Image, Graphic)
public:
    std::string sprite;                      // texture name; empty: a plain colour rectangle
    ImageType imageType = ImageType::Simple; // "imageType" in data ("type" names the component)
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;                   // see FillOrigin
    float fillAmount = 1.0f;              // 0-1 of the picture shown (Filled)
    bool fillClockwise = true;            // Radial360 sweep direction as seen on screen
    bool preserveAspect = false;          // Simple and Filled: fit the picture's shape inside
    float pixelsPerUnitMultiplier = 1.0f; // Sliced: borders are texture px / this, in canvas units

    static void Describe(TypeBuilder<Image>& t);

    void Draw(const UiDrawContext& context) const override;

    /// The part of `rect` a picture of `textureSize` px covers when its shape is kept.
    static LayoutRect FitAspect(const LayoutRect& rect, Vec2 textureSize, Vec2 pivot);
    /// The filled polygon in the element's frame for these settings; `out` gets up to 8 points.
    static int FillPolygon(const LayoutRect& rect, FillMethod method, int origin, float amount,
                           bool clockwise, Vec2* out);
};

} // namespace eng
