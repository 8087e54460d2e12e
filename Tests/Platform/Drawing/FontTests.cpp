/*
 * Measures strings and reads font metrics to check scaling, wrapping, truncation, the handling of
 * bad UTF-8 and the reuse of kept results. Metrics are compared with the font's design units,
 * while the layout limits are derived from a measurement of the same text, so no glyph widths are
 * written down. The tests of kept results clear the process state first, because an earlier
 * measurement could otherwise supply the answer being checked.
 */
#include "Drawing/Font.h"

#include "Base/ProcessState.h"
#include "Testing/TestEnvironment.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

using namespace gfx;

class FontTests : public testing_support::KRTest {};

TEST_F(FontTests, MetricsComeFromTheInstalledFontFiles) {
    // Both files are required up front, since the design units below hold only for the font they
    // were read from.
    ASSERT_TRUE(std::filesystem::exists(fontFilePath(false)));
    ASSERT_TRUE(std::filesystem::exists(fontFilePath(true)));
    // DejaVu Sans design units (2048 per em), unhinted, at 20 pt.
    FontMetrics m = fontMetrics(Font::system(20));
    EXPECT_NEAR(m.ascender, 1901.0 / 2048 * 20, 1e-3);
    // The descender is negative, being below the baseline: -483 / 2048 x 20 is about -4.72. That
    // is why the line height subtracts it, giving 18.56 + 4.72 plus the leading.
    EXPECT_NEAR(m.descender, -483.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.capHeight, 1493.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.xHeight, 1120.0 / 2048 * 20, 1e-3);
    EXPECT_NEAR(m.lineHeight, m.ascender - m.descender + m.leading, 1e-3);
}

TEST_F(FontTests, WidthsScaleLinearlyAndBoldIsItsOwnFace) {
    Size small = measureText("Kinroll Avenue 12", Font::system(12));
    Size large = measureText("Kinroll Avenue 12", Font::system(24));
    EXPECT_GT(small.width, 0);
    // Doubling the size doubles the width only as long as glyph advances are not rounded to whole
    // pixels.
    EXPECT_NEAR(large.width, 2 * small.width, 1e-2);
    // The height of a single line is the font's line height, whatever letters it contains.
    EXPECT_NEAR(small.height, fontMetrics(Font::system(12)).lineHeight, 1e-3);
    EXPECT_GT(measureText("Kinroll", Font::boldSystem(12)).width, measureText("Kinroll", Font::system(12)).width);
    EXPECT_EQ(measureText("", Font::system(12)).width, 0);
}

TEST_F(FontTests, LayoutInAWidthWrapsTruncatesAndLimitsLines) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    Font font = Font::system(14);
    float line = fontMetrics(font).lineHeight;
    float full = measureText(text, font).width;
    // A third of the unwrapped width, so the text cannot fit in fewer than three lines and the
    // limits below really take effect.
    float width = full / 3;

    Size wrapped = measureText(text, font, width, TextStyle());
    EXPECT_LE(wrapped.width, width);
    EXPECT_GE(wrapped.height, 3 * line - 1e-3);

    TextStyle twoLines;
    // The text needs at least three lines, so a height of two shows that the limit cut it.
    twoLines.numberOfLines = 2;
    EXPECT_NEAR(measureText(text, font, width, twoLines).height, 2 * line, 1e-3);

    // Every truncating mode gives a single line within the width, without a line limit being set.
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
    // Clip reports the full width, three times the limit, as the line is neither wrapped nor
    // shortened.
    EXPECT_NEAR(clipped.width, full, 1e-3);
    EXPECT_NEAR(clipped.height, line, 1e-3);
}

TEST_F(FontTests, MalformedUTF8IsMeasuredWithReplacementCharacters) {
    Font font = Font::system(12);
    // Each of the two stray bytes counts as one U+FFFD, which is EF BF BD in UTF-8. The literal is
    // split before B because B is a hex digit and would be read as part of the escape.
    EXPECT_EQ(measureText("A\xff\xfe"
                          "B",
                          font)
                  .width,
              measureText("A\xef\xbf\xbd\xef\xbf\xbd"
                          "B",
                          font)
                  .width);
}

// Measurements are kept: each pair of requests differs in one thing the
// answer depends on, and the second, asked after the first, still gets its
// own answer (the one it gets when asked alone).
TEST_F(FontTests, KeptMeasurementsAnswerEachRequestItsOwn) {
    struct Request {
        Request(std::string text, Font font, float width = 0, TextStyle style = TextStyle())
            : text(std::move(text)), font(font), width(width), style(style) {}
        std::string text;
        Font font;
        float width;
        TextStyle style;
        Size measure() const { return measureText(text, font, width, style); }
    };
    const std::string words = "the quick brown fox jumps over the lazy dog";
    TextStyle oneLine, truncating, spaced;
    oneLine.numberOfLines = 1;
    truncating.lineBreak = LineBreakMode::TruncateTail;
    spaced.lineSpacing = 6;
    struct Case {
        // Names the one thing that differs, for the trace of a failing case.
        const char* differs;
        Request first, second;
    } cases[] = {
        {"text", {"Ann", Font::system(14)}, {"Annabel", Font::system(14)}},
        {"size", {words, Font::system(14)}, {words, Font::system(15)}},
        {"weight", {words, Font::system(14)}, {words, Font::boldSystem(14)}},
        {"width", {words, Font::system(14), 120}, {words, Font::system(14), 60}},
        {"line limit", {words, Font::system(14), 60}, {words, Font::system(14), 60, oneLine}},
        {"line break", {words, Font::system(14), 60}, {words, Font::system(14), 60, truncating}},
        {"line spacing", {words, Font::system(14), 60}, {words, Font::system(14), 60, spaced}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.differs);
        // Forgets what was kept, so that the second request is measured with nothing before it;
        // the next reset does the same for the first.
        base::resetProcessStateForTesting();
        const Size alone = c.second.measure();
        base::resetProcessStateForTesting();
        const Size first = c.first.measure();
        // The pair must have different answers, or mixing up the two requests would go unnoticed.
        EXPECT_NE(first, alone);
        EXPECT_EQ(c.second.measure(), alone);
        // Asked again, the first request must not have had its answer replaced by the second's.
        EXPECT_EQ(c.first.measure(), first);
    }

    // Gathers the six values in a tuple, so that one comparison covers them all.
    auto fields = [](const FontMetrics& m) {
        return std::tuple(m.ascender, m.descender, m.capHeight, m.xHeight, m.leading, m.lineHeight);
    };
    // The first pair differs only in size, the second only in weight.
    const std::pair<Font, Font> fonts[] = {{Font::system(20), Font::system(10)},
                                           {Font::system(20), Font::boldSystem(20)}};
    for (const auto& [first, second] : fonts) {
        SCOPED_TRACE(second.pointSize);
        base::resetProcessStateForTesting();
        const FontMetrics alone = fontMetrics(second);
        base::resetProcessStateForTesting();
        (void)fontMetrics(first);
        EXPECT_EQ(fields(fontMetrics(second)), fields(alone));
    }
}
