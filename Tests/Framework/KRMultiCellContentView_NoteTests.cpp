// The legacy card's note row: growing with the text up to the text view's
// maximum (the text reported, then the resize asked for, not animated),
// editing in place outside editing mode where the row allows it, the
// minimum note height of a provider that sets one.

#include "MultiCellRowFixtures.h"

#include "KRMultiCellContentView_Note.h"

#include "Testing/TestEnvironment.h"

#include <cmath>

namespace {

using base::Value;

// The card as a note row sees it: typed text goes into the group, and a
// resize measures the row again and gives it the new height.
class NoteCard final : public person_cell_testing::RowRecorder {
public:
    static base::Ref<NoteCard> create() { return base::adoptRef(new NoteCard); }
    void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView* row, tk::View* field,
                                                               const base::Value& value,
                                                               const base::Value& key) override {
        RowRecorder::multiCellContentView_entryField_didUpdateValue_forKey(row, field, value, key);
        if (group) group->setPropertyValue_atIndex(value, 0);
    }
    void multiCellContentView_willResizeAnimated(KRMultiCellContentView*, bool animated) override {
        heard.push_back(animated ? "will resize animated" : "will resize");
    }
    void multiCellContentView_didResizeAnimated(KRMultiCellContentView* row, bool animated) override {
        heard.push_back(animated ? "did resize animated" : "did resize");
        const float width = row->frame().size.width;
        const tk::Size measured = row->sizeThatFits(tk::Size(width, 10000));
        row->setFrame(tk::Rect(row->frame().origin, measured));
        row->layoutIfNeeded();
        heights.push_back(measured.height);
    }

    KRPropertyGroup* group = nullptr;
    std::vector<float> heights;

private:
    NoteCard() = default;
};

// The base provider with a minimum note height, a deep label inset and no
// section footer, so that the rest of the minimum alone would lift a short note.
class MinimumNotesStyle final : public KRStyleProvider {
public:
    static base::Ref<MinimumNotesStyle> create(float minimum) {
        base::Ref<MinimumNotesStyle> made = base::adoptRef(new MinimumNotesStyle);
        made->m_minimum = minimum;
        return made;
    }
    float cardNotesMinimumHeightWhenEditing(bool) override { return m_minimum; }
    KRInsets cardLabelInsets() override { return krInsets(80, 5, 11, 3); }
    float cardTableViewSectionFooterHeightWhenEditing(bool) override { return 0; }

private:
    MinimumNotesStyle() = default;
    float m_minimum = 0;
};

class NoteRowTest : public MultiCellRowTest {
protected:
    void SetUp() override {
        MultiCellRowTest::SetUp();
        card = NoteCard::create();
        recorder = card;
    }
    void releaseTestObjects() override {
        MultiCellRowTest::releaseTestObjects();
        card = nullptr;
    }
    static std::vector<std::string> tail(const std::vector<std::string>& lines, size_t n) {
        return std::vector<std::string>(lines.end() - std::ptrdiff_t(std::min(n, lines.size())), lines.end());
    }
    float measured(KRPropertyGroup& notes, bool editing) {
        const base::Dictionary first = info(0);
        return KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
                   tk::Size(300, 10000), &notes, &first, provider.get(), editing)
            .height;
    }

    base::RefPtr<NoteCard> card;
};

TEST_F(NoteRowTest, ANoteGrowsWithItsTextUpToTheTextViewsMaximum) {
    KRPropertyGroup& notes = groupWithValue(kKRPersonNoteProperty, Value("one"));
    card->group = &notes;
    auto& shown = row<KRMultiCellContentView_Note>(notes, info(0), true);
    KRSwellTextView* text = shown.textView();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "one");
    EXPECT_EQ(text->maxHeight(), 150);
    const float start = shown.frame().size.height;
    EXPECT_EQ(start, text->frame().size.height + 12 + 11);

    driver->tap(*text->textView());
    ASSERT_TRUE(text->isFirstResponder());
    heard();
    driver->type("\ntwo");
    // The new line reports the text, then asks for the resize, not animated.
    const std::vector<std::string> grew = heard();
    ASSERT_GE(grew.size(), 3u);
    const auto resize = std::find(grew.begin(), grew.end(), "will resize");
    ASSERT_NE(resize, grew.end());
    ASSERT_NE(resize, grew.begin());
    EXPECT_EQ(*(resize - 1), "value one\n for -");
    EXPECT_EQ(*(resize + 1), "did resize");
    EXPECT_EQ(grew.back(), "value one\ntwo for -");
    ASSERT_EQ(card->heights.size(), 1u);
    EXPECT_GT(card->heights.back(), start);
    EXPECT_EQ(shown.frame().size.height, card->heights.back());
    EXPECT_EQ(shown.valueViewRect().size.height, card->heights.back());

    // Past the maximum the row grows no further.
    driver->type(std::string(20, '\n') + "end");
    EXPECT_EQ(text->frame().size.height, 150);
    EXPECT_EQ(card->heights.back(), 150 + 12 + 11);
    EXPECT_EQ(shown.frame().size.height, 150 + 12 + 11);

    // The model's own text is no edit: refreshing reports nothing.
    notes.setPropertyValue_atIndex(Value("short"), 0);
    heard();
    shown.reloadFromModel();
    EXPECT_EQ(text->text(), "short");
    EXPECT_EQ(heard(), std::vector<std::string>{});
}

TEST_F(NoteRowTest, ANoteIsEditedInPlaceOutsideEditingWhereTheRowAllowsIt) {
    for (bool allows : {true, false}) {
        SCOPED_TRACE(allows);
        KRPropertyGroup& notes = groupWithValue(kKRPersonNoteProperty, Value("Met at the fair"));
        auto& shown = row<KRMultiCellContentView_Note>(notes, info(0), false);
        shown.setAllowsEditing(allows);
        heard();
        driver->tap(*shown.textView()->textView());
        EXPECT_EQ(shown.textView()->isFirstResponder(), allows);
        if (!allows) continue;
        EXPECT_EQ(tail(heard(), 1), std::vector<std::string>{"did begin"});
        driver->type("!");
        EXPECT_EQ(tail(heard(), 1), std::vector<std::string>{"value Met at the fair! for -"});
        // Tabbing from the focused note leaves the row.
        EXPECT_FALSE(shown.tabToNextResponder_fromView(true, shown.textView()));
        shown.textView()->resignFirstResponder();
        EXPECT_EQ(heard(), (std::vector<std::string>{"end field for -", "end row"}));
    }
}

TEST_F(NoteRowTest, TheMinimumNoteHeightAppliesOnlyWhenTheProviderSetsOne) {
    KRPropertyGroup& shortNote = groupWithValue(kKRPersonNoteProperty, Value("one"));
    KRPropertyGroup& longNote = groupWithValue(kKRPersonNoteProperty, Value("1\n2\n3\n4\n5\n6"));
    const float shortHeight = measured(shortNote, true);
    const float longHeight = measured(longNote, true);
    ASSERT_GT(longHeight, shortHeight);
    struct Case {
        const char* name;
        float minimum;
        bool editing;
        KRPropertyGroup* group;
        float natural;
    } cases[] = {
        {"no minimum", 0, true, &shortNote, shortHeight},
        {"a short note is lifted while editing", 120, true, &shortNote, shortHeight},
        {"and in display", 120, false, &shortNote, measured(shortNote, false)},
        {"a taller note keeps its height", 20, true, &longNote, longHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider = MinimumNotesStyle::create(c.minimum);
        // The minimum is that of the note section: m + the label's first
        // line down to its baseline - the section's header and footer - the
        // buttons' top inset.
        const KRFontRef font = c.editing ? provider->cardLabelEditingTextFont() : provider->cardLabelTextFont();
        const float floor = c.minimum == 0 ? 0
                                           : c.minimum + provider->cardLabelInsets().top + font->lineHeight() -
                                                 std::ceil(std::fabs(font->descender())) -
                                                 provider->cardTableViewSectionHeaderHeightWhenEditing(false) -
                                                 provider->cardTableViewSectionFooterHeightWhenEditing(false) -
                                                 provider->cardActionButtonsInsets().top;
        EXPECT_EQ(measured(*c.group, c.editing), std::max(c.natural, floor));
        // Each case is on the side of the minimum its name says.
        EXPECT_EQ(floor > c.natural, c.group == &shortNote && c.minimum != 0);
    }
}

}  // namespace
