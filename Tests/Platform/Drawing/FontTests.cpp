#include "Drawing/Font.h"

#include "Testing/TestEnvironment.h"

#include <filesystem>

using namespace gfx;

class FontTests : public testing_support::KRTest {};

TEST_F(FontTests, MetricsComeFromTheInstalledFontFiles) {
    ASSERT_TRUE(std::filesystem::exists(fontFilePath(false)));
    ASSERT_TRUE(std::filesystem::exists(fontFilePath(true)));
    // DejaVu Sans design units (2048 per em), unhinted, at 20 pt.
    FontMetrics m = fontMetrics(Font::system(20));
    EXPECT_NEAR(m.ascender, 1901.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.descender, -483.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.capHeight, 1493.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.xHeight, 1120.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.lineHeight, m.ascender - m.descender + m.leading, 1e-3);
}

TEST_F(FontTests, WidthsScaleLinearlyAndBoldIsItsOwnFace) {
    Size small = measureText("Kinroll Avenue 12", Font::system(12));
    Size large = measureText("Kinroll Avenue 12", Font::system(24));
    EXPECT_GT(small.width, 0);
    EXPECT_NEAR(large.width, 2 * small.width, 1e-2);
    EXPECT_NEAR(small.height, fontMetrics(Font::system(12)).lineHeight, 1e-3);
    EXPECT_GT(measureText("Kinroll", Font::boldSystem(12)).width, measureText("Kinroll", Font::system(12)).width);
    EXPECT_EQ(measureText("", Font::system(12)).width, 0);
}

TEST_F(FontTests, LayoutInAWidthWrapsTruncatesAndLimitsLines) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    Font font = Font::system(14);
    float line = fontMetrics(font).lineHeight;
    float full = measureText(text, font).width;
    float width = full / 3;

    Size wrapped = measureText(text, font, width, TextStyle());
    EXPECT_LE(wrapped.width, width);
    EXPECT_GE(wrapped.height, 3 * line - 1e-3);

    TextStyle twoLines;
    twoLines.numberOfLines = 2;
    EXPECT_NEAR(measureText(text, font, width, twoLines).height, 2 * line, 1e-3);

    for (LineBreakMode mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle, LineBreakMode::TruncateTail}) {
        TextStyle style;
        style.lineBreak = mode;
        Size truncated = measureText(text, font, width, style);
        EXPECT_LE(truncated.width, width + 1e-3);
        EXPECT_NEAR(truncated.height, line, 1e-3);
    }

    TextStyle clip;
    clip.lineBreak = LineBreakMode::Clip;
    Size clipped = measureText(text, font, width, clip);
    EXPECT_NEAR(clipped.width, full, 1e-3);
    EXPECT_NEAR(clipped.height, line, 1e-3);
}

TEST_F(FontTests, MalformedUTF8IsMeasuredWithReplacementCharacters) {
    Font font = Font::system(12);
    EXPECT_EQ(measureText("A\xff\xfe"
                          "B",
                          font)
                  .width,
              measureText("A\xef\xbf\xbd\xef\xbf\xbd"
                          "B",
                          font)
                  .width);
}
