#pragma once

#include "engine/render/Draw.h"
#include "engine/ui/Graphic.h"

#include <string>
#include <vector>

namespace eng {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <> struct EnumNames<TextAnchor> {
    static constexpr std::array<std::pair<TextAnchor, const char*>, 9> entries{
        {{TextAnchor::UpperLeft, "UpperLeft"},
         {TextAnchor::UpperCenter, "UpperCenter"},
         {TextAnchor::UpperRight, "UpperRight"},
         {TextAnchor::MiddleLeft, "MiddleLeft"},
         {TextAnchor::MiddleCenter, "MiddleCenter"},
         {TextAnchor::MiddleRight, "MiddleRight"},
         {TextAnchor::LowerLeft, "LowerLeft"},
         {TextAnchor::LowerCenter, "LowerCenter"},
         {TextAnchor::LowerRight, "LowerRight"}}};
};

/// One line of a text with its own size, weight and colour (from rich-text tags).
struct TextLine {
    std::string text;
    int size = 14; // canvas units
    bool bold = false;
    Color color;
};

/// A text set in the element's rectangle in DejaVu Sans. With `richText`, the tags <b>, <i>,
/// <size=N> and <color=#rrggbb> are understood (a line takes the style in force where it starts);
/// with `bestFit`, the size shrinks from `maxSize` down to `minSize` until the text fits.
class Text final : public Graphic {
    FLIPFALL_COMPONENT(Text, Graphic)
public:
    std::string text;
    int fontSize = 14; // canvas units (em height)
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true; // break lines at the rectangle's width
    bool bestFit = false;
    int minSize = 10; // canvas units, best fit's smallest
    int maxSize = 40; // canvas units, best fit's largest
    bool richText = true;

    static void Describe(TypeBuilder<Text>& t);

    void Draw(const UiDrawContext& context) const override;

    /// The lines of `text` with the styles its tags give them, starting from `base`.
    static std::vector<TextLine> ParseRichText(const std::string& text, const TextLine& base);
    /// The style of this text at `pixelSize` px.
    TextStyle StyleAt(float pixelSize, bool boldface, Color colour) const;

private:
    struct FitCache {
        std::string text;
        Vec2 box;        // px
        float scale = 0; // px per canvas unit
        int size = 0;    // canvas units
    };
    int FitSize(RenderSystem& render, const Rect& box, float scale) const;

    mutable FitCache fit_;
};

} // namespace eng
