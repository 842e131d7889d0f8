/*
 * Checks how rich text is split into lines that each carry one style: the TextLine passed in
 * supplies the starting size, weight and colour, and tags override them.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(TextTest, RichTextTagsGiveEachLineItsStyle) {
    const Color ink{0.1f, 0.1f, 0.1f, 0.5f};
    const std::vector<TextLine> lines = Text::ParseRichText(
        "<size=20>Unlocks at</size>\nLevel 16\n<b><color=#ff0000>Hot</color></b> <i>x</i>",
        TextLine{"", 36, false, ink});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Unlocks at");
    EXPECT_EQ(lines[0].size, 20);
    EXPECT_EQ(lines[1].text, "Level 16");
    EXPECT_EQ(lines[1].size, 36);
    EXPECT_FALSE(lines[1].bold);
    // A line has a single style, so the tags around "Hot" make the x after them bold and red too.
    EXPECT_EQ(lines[2].text, "Hot x");
    EXPECT_TRUE(lines[2].bold);
    EXPECT_EQ(lines[2].color, (Color{1, 0, 0, 0.5f})); // the text's own alpha stays
    // Unknown tags and a lone '<' are text.
    const std::vector<TextLine> plain = Text::ParseRichText("a < b <blink>", TextLine{"", 10, false, ink});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "a < b <blink>");
}

} // namespace
} // namespace eng
