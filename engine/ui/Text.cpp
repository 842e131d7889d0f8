/*
 * Draws a string inside the element's box on screen, as one block or, when it may hold tags, line
 * by line. Plain text goes to the renderer whole, at the set size or at the one FitSize finds by
 * measuring. Tagged text is first cut by ParseRichText into lines that each carry one style, then
 * measured and stacked. StyleAt serves both paths, and sizes are multiplied by the placement's
 * scale on the way to it, so measuring and drawing use screen pixels.
 */
#include "engine/ui/Text.h"

#include "engine/render/RenderSystem.h"

#include <cstdlib>

namespace eng {

FLIPFALL_REGISTER_COMPONENT(Text);

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize, FieldBound::positive)
        .Field("bold", &Text::bold)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bestFit", &Text::bestFit)
        .Field("minSize", &Text::minSize, FieldBound::positive)
        .Field("maxSize", &Text::maxSize, FieldBound::positive)
        .Field("richText", &Text::richText);
}

TextStyle Text::StyleAt(float pixelSize, bool boldface, Color colour) const {
    TextStyle style;
    style.size = pixelSize;
    style.color = colour;
    style.bold = boldface;
    style.wrap = wrap;
    // alignment counts row by row in threes from the top left, so 5 gives 5 % 3 = 2, right, and 5
    // / 3 = 1, middle. Its order must stay that way.
    const int a = int(alignment);
    style.align = a % 3 == 0 ? TextAlign::Left : a % 3 == 1 ? TextAlign::Center : TextAlign::Right;
    style.verticalAlign = a / 3 == 0   ? TextVerticalAlign::Top
                          : a / 3 == 1 ? TextVerticalAlign::Middle
                                       : TextVerticalAlign::Bottom;
    return style;
}

namespace {

bool ParseHexColor(std::string_view hex, Color& out) {
    if (hex.starts_with("#")) hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        char part[3] = {hex[i * 2], hex[i * 2 + 1], 0};
        char* end = nullptr;
        v[i] = unsigned(std::strtoul(part, &end, 16));
        // Both characters of a pair must be read as a number; out is written only after the last
        // pair, so a failure leaves the caller's colour alone.
        if (end != part + 2) return false;
    }
    out = {float(v[0]) / 255.0f, float(v[1]) / 255.0f, float(v[2]) / 255.0f, float(v[3]) / 255.0f};
    return true;
}

} // namespace

std::vector<TextLine> Text::ParseRichText(const std::string& source, const TextLine& base) {
    std::vector<TextLine> lines;
    // The bottom entry of each stack is the base style and is never popped, so back() stays valid
    // and surplus closing tags are ignored.
    std::vector<int> sizes{base.size};
    std::vector<Color> colours{base.color};
    int boldDepth = base.bold ? 1 : 0;
    TextLine line = base;
    line.text.clear();
    bool lineStarted = false; // the line's style is fixed by its first visible character
    auto startLine = [&] {
        if (lineStarted) return;
        line.size = sizes.back();
        line.color = colours.back();
        line.bold = boldDepth > 0;
        lineStarted = true;
    };
    for (size_t i = 0; i < source.size();) {
        const char ch = source[i];
        if (ch == '<') {
            const size_t close = source.find('>', i);
            if (close != std::string::npos) {
                const std::string_view tag(source.data() + i + 1, close - i - 1);
                bool known = true;
                if (tag == "b")
                    ++boldDepth;
                else if (tag == "/b")
                    boldDepth = std::max(0, boldDepth - 1);
                else if (tag == "i" || tag == "/i") {
                } else if (tag.starts_with("size="))
                    sizes.push_back(std::max(1, std::atoi(std::string(tag.substr(5)).c_str())));
                else if (tag == "/size") {
                    if (sizes.size() > 1) sizes.pop_back();
                } else if (tag.starts_with("color=")) {
                    Color c = colours.back();
                    if (ParseHexColor(tag.substr(6), c))
                        colours.push_back(Color{c.r, c.g, c.b, c.a * base.color.a});
                    else
                        known = false;
                } else if (tag == "/color") {
                    if (colours.size() > 1) colours.pop_back();
                } else
                    known = false;
                // An unknown tag falls through and its opening bracket is added as a plain
                // character; reading goes on just after it, so a real tag further along is still
                // found.
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        if (ch == '\n') {
            // A blank line has had no character to fix its style, so it takes the one in force
            // here.
            startLine();
            lines.push_back(line);
            line.text.clear();
            lineStarted = false;
            ++i;
            continue;
        }
        startLine();
        line.text += ch;
        ++i;
    }
    startLine();
    lines.push_back(line);
    return lines;
}

int Text::FitSize(RenderSystem& render, const Rect& box, float scale) const {
    if (fit_.text == text && fit_.box == Vec2{box.width, box.height} && fit_.scale == scale) return fit_.size;
    int lo = std::max(1, std::min(minSize, maxSize)), hi = std::max(minSize, maxSize), best = lo;
    // Sizes 10 to 40 where 22 is the largest fit are tried as 25, 17, 21, 23, 22. If none fits,
    // best keeps the lower limit.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const Vec2 size = render.MeasureText(text, StyleAt(float(mid) * scale, bold, color), box.width);
        if (size.x <= box.width + 0.5f && size.y <= box.height + 0.5f) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    fit_ = {text, {box.width, box.height}, scale, best};
    return best;
}

void Text::Draw(const UiDrawContext& ctx) const {
    if (text.empty()) return;
    const Color tint = DrawColor(ctx.groupAlpha);
    if (tint.a <= 0.0f) return;
    const Rect box = ctx.placement.ScreenBounds();
    const float scale = ctx.placement.toScreen.UniformScale();
    const bool tagged = richText && text.find('<') != std::string::npos;
    if (!tagged) {
        const int size = bestFit ? FitSize(ctx.render, box, scale) : fontSize;
        ctx.render.DrawText(text, box, StyleAt(float(size) * scale, bold, tint));
        return;
    }
    // Tagged text: each line set on its own, stacked inside the box by the vertical alignment.
    const std::vector<TextLine> lines = ParseRichText(text, TextLine{"", fontSize, bold, tint});
    std::vector<float> heights;
    float total = 0.0f;
    for (const TextLine& l : lines) {
        const TextStyle style = StyleAt(float(l.size) * scale, l.bold, l.color);
        // An empty line is measured as a space, so that it keeps its height in the stack.
        const float h = ctx.render.MeasureText(l.text.empty() ? " " : l.text, style, box.width).y;
        heights.push_back(h);
        total += h;
    }
    const TextStyle first = StyleAt(1.0f, bold, tint);
    float y = box.y;
    // Lines taller than the box in total start above it when centred: a box of 100 and a total of
    // 120 give -10.
    if (first.verticalAlign == TextVerticalAlign::Middle)
        y += (box.height - total) * 0.5f;
    else if (first.verticalAlign == TextVerticalAlign::Bottom)
        y += box.height - total;
    for (size_t i = 0; i < lines.size(); ++i) {
        TextStyle style = StyleAt(float(lines[i].size) * scale, lines[i].bold, lines[i].color);
        // y already holds the vertical placement, so aligning within the line's own box must add
        // nothing.
        style.verticalAlign = TextVerticalAlign::Top;
        if (!lines[i].text.empty())
            ctx.render.DrawText(lines[i].text, {box.x, y, box.width, heights[i]}, style);
        y += heights[i];
    }
}

} // namespace eng
