// The growing text view and its inner text view: frames capped at the
// maximum height, the height rule, the growth step as a person types, the
// delegate's say over editing, highlight colours, the scroll freeze and the
// selection kept while the keyboard is pinned.

#include "KRSwellTextView.h"

#include "KRKeyboardSettings.h"
#include "Testing/ToolkitDriver.h"

#include <cmath>

namespace {

using testing_support::ToolkitTest;

// Exercises a growing text view together with the inner text view that holds its text. Typing
// changes the inner content size, the outer view works out a height from it, resizes itself up to
// the maximum and tells its delegate, which the Editor records as calls and sizes. The fixture
// makes the view with a font but without a delegate or a window; tests that edit must first add it
// to the window and attach the editor, since editing does not begin without a delegate. The rest
// call the sizing, colour, scrolling and selection methods directly.
class Editor final : public base::Object,
                     public KRSwellTextViewDelegate,
                     public KRSwellTextViewDelegate::Opt_swellTextViewShouldBeginEditing,
                     public KRSwellTextViewDelegate::Opt_swellTextViewDidBeginEditing,
                     public KRSwellTextViewDelegate::Opt_swellTextViewTextDidChange {
public:
    static base::Ref<Editor> create() { return base::adoptRef(new Editor); }
    void swellTextView_didChangeSize(KRSwellTextView*, const tk::Size& size) override { sizes.push_back(size); }
    bool swellTextViewShouldBeginEditing(KRSwellTextView*) override {
        calls.push_back("shouldBegin");
        return allowsBegin;
    }
    void swellTextViewDidBeginEditing(KRSwellTextView*) override { calls.push_back("didBegin"); }
    void swellTextViewTextDidChange(KRSwellTextView*) override { calls.push_back("changed"); }

    bool allowsBegin = true;
    std::vector<std::string> calls;
    std::vector<tk::Size> sizes;
};

// The view starts at 200 by 30 with a 17 point font. The line height is computed from the font, so
// the expected heights are not tied to one font's numbers.
class KRSwellTextViewTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        view = KRSwellTextView::initWithFrame(tk::Rect(10, 20, 200, 30));
        view->setFont(tk::Font::systemFontOfSize(17));
        // Made but not attached, so a test chooses when the delegate starts to count and can also
        // check the view without one.
        editor = Editor::create();
    }
    void TearDown() override {
        // The view may sit in the window of the test base; it is taken out before the references
        // are dropped.
        if (view) view->removeFromSuperview();
        view = nullptr;
        editor = nullptr;
        ToolkitTest::TearDown();
    }
    // Follows the view's current font, so it must be called after the font is set.
    float line() const { return KRSwellTextView::lineHeightWithFont(*view->font()); }

    base::RefPtr<KRSwellTextView> view;
    base::RefPtr<Editor> editor;
};

TEST_F(KRSwellTextViewTests, AFrameIsCappedAndTheTextViewReachesAroundIt) {
    EXPECT_EQ(view->maxHeight(), 150);
    EXPECT_EQ(view->textView()->parent(), view.get());
    view->setFrame(tk::Rect(10, 20, 200, 400));
    EXPECT_EQ(view->frame(), tk::Rect(10, 20, 200, 150));
    // Derived from the capped frame: 200 + 7 wide, 150 + 14 high and 8 points above the top. The
    // outer view clips what sticks out.
    EXPECT_EQ(view->textView()->frame(), tk::Rect(0, -8, 207, 164));
    EXPECT_TRUE(view->clipsToBounds());

    // The text view's own setFrame is ignored; a new maximum waits for the next frame.
    view->textView()->setFrame(tk::Rect(0, 0, 1, 1));
    EXPECT_EQ(view->textView()->frame(), tk::Rect(0, -8, 207, 164));
    view->setMaxHeight(60);
    EXPECT_EQ(view->frame().size.height, 150);
    // Passing the unchanged frame is enough to apply the new maximum: 150 becomes 60.
    view->setFrame(view->frame());
    EXPECT_EQ(view->frame().size.height, 60);
}

TEST_F(KRSwellTextViewTests, FittingIgnoresTheGivenHeightUpToTheMaximum) {
    view->setText("one\ntwo\nthree");
    // 207 is the inner width that belongs to an outer width of 200. The large height leaves room
    // for the text's natural height.
    const float full = view->textView()->sizeThatFits(tk::Size{207, 10000}).height;
    // The two bounds give the next check its meaning: above 20 the passed height cannot be the
    // answer, and below 150 the maximum has not cut in.
    ASSERT_GT(full, 20);
    ASSERT_LT(full, 150);
    EXPECT_EQ(view->sizeThatFits(tk::Size{200, 20}), (tk::Size{200, full}));
    // More than thirty lines, well past the maximum, so the result is the cap and not the text's
    // height.
    view->setText(std::string(40, 'x') + std::string(30, '\n'));
    EXPECT_EQ(view->sizeThatFits(tk::Size{200, 20}).height, 150);
}

TEST_F(KRSwellTextViewTests, TheHeightRuleCountsWholeLines) {
    KRUITextView* inner = view->textView();
    // Empty text counts as one line whatever the content height. Otherwise the height is rounded
    // down to whole lines: 2.5 gives 2 and 0.5 gives 0. A hundred lines hit the maximum of 150,
    // which need not be a whole number of lines.
    struct Case {
        const char* text;
        float lines;     // content height in lines
        float expected;  // in lines
    } cases[] = {{"", 3, 1}, {"a", 2.5f, 2}, {"a", 1, 1}, {"a", 0.5f, 0}, {"a", 100, 150 / line()}};
    for (const Case& c : cases) {
        view->setText(c.text);
        EXPECT_FLOAT_EQ(view->krUITextView_heightForContentSize(inner, tk::Size{200, c.lines * line()}),
                        std::min(c.expected * line(), 150.0f))
            << c.text << " " << c.lines;
    }
}

TEST_F(KRSwellTextViewTests, TypingGrowsTheViewAndTellsTheDelegate) {
    window().addSubview(view.get());
    view->setDelegate(editor.get());
    // Starts exactly one line high, so the second line must make the view grow.
    view->setFrame(tk::Rect(10, 20, 200, line()));
    ASSERT_TRUE(view->becomeFirstResponder());
    // The delegate is asked twice before editing begins, so shouldBegin must give a steady answer
    // and have no effect that may not be repeated.
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin"}));
    editor->calls.clear();

    driver().type("a");
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"changed"}));
    driver().pressReturn();
    driver().type("b");
    // Checked before back() is used, which is undefined on an empty vector.
    ASSERT_FALSE(editor->sizes.empty());
    EXPECT_EQ(editor->sizes.back(), view->bounds().size);
    // Typing must end at the same size that asking the view to fit its text gives, so the two ways
    // of sizing agree.
    EXPECT_EQ(view->frame().size, view->sizeThatFits(tk::Size{200, 0}));
    EXPECT_GT(view->frame().size.height, line());
    // The growth step keeps the text view placed around the view.
    EXPECT_EQ(view->textView()->frame().size.height, view->frame().size.height + 14);

    // Many lines stop at the maximum.
    for (int i = 0; i < 20; ++i) driver().pressReturn();
    // The text now has over twenty lines; the view stops at 150 while the inner content keeps
    // growing and is scrolled instead.
    EXPECT_EQ(view->frame().size.height, 150);
    EXPECT_EQ(view->textView()->lastContentHeight(), view->textView()->contentSize().height);
}

TEST_F(KRSwellTextViewTests, OnlyItsOwnTextViewMayReportAGrowth) {
    base::Ref<KRUITextView> stranger = KRUITextView::initWithFrame(tk::Rect(0, 0, 10, 10));
    // The callback takes a text view as its argument, and a foreign one must not resize this view.
    EXPECT_ASSERTION(view->krUITextView_contentSizeChanged(stranger.ptr(), tk::Size{10, 10}), "expected own text view");
}

TEST_F(KRSwellTextViewTests, TheDelegateDecidesWhetherEditingBegins) {
    window().addSubview(view.get());
    // No delegate: the view cannot become first responder.
    EXPECT_FALSE(view->canBecomeFirstResponder());
    EXPECT_FALSE(view->becomeFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());

    view->setDelegate(editor.get());
    editor->allowsBegin = false;
    // The view is in the window and has a delegate, so the refusal comes from allowsBegin alone;
    // the same tap works once that is true.
    driver().tap(*view);
    EXPECT_FALSE(view->isFirstResponder());
    editor->allowsBegin = true;
    driver().tap(*view);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());

    // A touch ending on the growing view itself; becoming first responder turns the highlight off.
    view->setHighlighted(true);
    // Calls the handler directly because a tap through the driver may land on the inner text view,
    // which covers the outer one.
    view->touchesEnded({tk::Touch{tk::Point{5, 5}, 1}});
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(view->isHighlighted());
    // Asking again while already first responder answers true and keeps the focus.
    EXPECT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
}

TEST_F(KRSwellTextViewTests, SettingTheSameTextPassesNothingOn) {
    view->setText("hello");
    // The selection serves as a probe: applying a text again would move it.
    view->textView()->setSelectedRange(base::Range{1, 2});
    view->setText("hello");
    EXPECT_EQ(view->textView()->selectedRange(), (base::Range{1, 2}));
    view->setText("hello!");
    // New text puts the caret at its end: "hello!" has 6 characters, so the range is location 6,
    // length 0.
    EXPECT_EQ(view->textView()->selectedRange(), (base::Range{6, 0}));
}

TEST_F(KRSwellTextViewTests, UnhighlightingRestoresTheColourLastSetWhileNotHighlighted) {
    const base::Ref<tk::Color> red = tk::Color::redColor(), blue = tk::Color::blueColor(),
                               white = tk::Color::whiteColor();
    view->setHighlightedTextColor(white);
    view->setTextColor(red);
    view->setHighlighted(true);
    // Compares the objects themselves, not just equal colours.
    EXPECT_EQ(view->textColor(), white.ptr());
    view->setTextColor(blue);  // while highlighted: shown, not kept
    view->setHighlighted(false);
    // Red was set before highlighting and comes back; blue was set during it and is lost.
    EXPECT_EQ(view->textColor(), red.ptr());
}

TEST_F(KRSwellTextViewTests, TheShadowIsAStyleRuleOfItsColourAndOffset) {
    KRUITextView* inner = view->textView();
    // Without a colour there is no rule. The last check shows the same after the colour is
    // removed, even though the offset of (0, 1) is still set.
    EXPECT_EQ(inner->textShadowStyleRule(), "");
    view->setShadowOffset(tk::Size{0, 1});
    // White at half alpha appears in the rule as 255, 255, 255 and 0.5; the offset gives the two
    // pixel values, and the blur is 0.
    view->setShadowColor(tk::Color::colorWithWhite_alpha(1, 0.5f));
    EXPECT_EQ(inner->textShadowStyleRule(), "body { text-shadow: rgba(255, 255, 255, 0.5) 0.000000px 1.000000px 0px; }");
    view->setShadowColor(nullptr);
    EXPECT_EQ(inner->textShadowStyleRule(), "");
}

TEST_F(KRSwellTextViewTests, FreezingScrollsToTheTopAndHoldsUntilTheNextFrame) {
    // Thirty line breaks are far taller than the 60 points set next, so the inner view really can
    // scroll to 40.
    view->setText(std::string(30, '\n'));
    view->setFrame(tk::Rect(0, 0, 200, 60));
    KRUITextView* inner = view->textView();
    inner->setContentOffset(tk::Point{0, 40});
    inner->setDisallowsSetContentOffset(true);
    EXPECT_EQ(inner->contentOffset(), (tk::Point{0, 0}));
    EXPECT_FALSE(inner->showsVerticalScrollIndicator());
    // While frozen, the setter is ignored; the offset stays at the top and does not jump later.
    inner->setContentOffset(tk::Point{0, 40});
    EXPECT_EQ(inner->contentOffset(), (tk::Point{0, 0}));
    // The frame is the same as before: setting one lifts the freeze, even without a change of
    // size.
    view->setFrame(tk::Rect(0, 0, 200, 60));
    EXPECT_FALSE(inner->disallowsSetContentOffset());
    EXPECT_TRUE(inner->isScrollEnabled());
    inner->setContentOffset(tk::Point{0, 40});
    EXPECT_EQ(inner->contentOffset(), (tk::Point{0, 40}));
}

TEST_F(KRSwellTextViewTests, APinnedSelectionComesBackWhenEditingResumes) {
    window().addSubview(view.get());
    view->setDelegate(editor.get());
    view->setText("hello world");
    struct Case {
        // The second case pins location 0 with length 3. That counts as nothing pinned, so the
        // caret placed at {2, 0} in between stays where it is.
        base::Range pinned, restored;
    } cases[] = {{{6, 5}, {6, 5}}, {{0, 3}, {2, 0}}};  // location 0 means none
    for (const Case& c : cases) {
        KRUITextView* inner = view->textView();
        inner->setSelectedRange(c.pinned);
        view->_beginPinningInputViews();
        EXPECT_EQ(inner->pinnedCursorPosition(), c.pinned);
        // Moves the caret away after pinning, so a restored {6, 5} cannot be mistaken for a
        // selection that was just left alone.
        inner->setSelectedRange(base::Range{2, 0});
        ASSERT_TRUE(view->becomeFirstResponder());
        EXPECT_EQ(inner->selectedRange(), c.restored);
        // Gives up the focus and ends the pinning, which clears the stored range to {0, 0}, so the
        // next case starts fresh on the same view.
        view->resignFirstResponder();
        view->_endPinningInputViews();
        EXPECT_EQ(inner->pinnedCursorPosition(), (base::Range{0, 0}));
    }
}

TEST_F(KRSwellTextViewTests, KeyboardSettingsSetTheThreeTraitsAndNothingElse) {
    // A reference, so later reads see changes made by the view; `before` below is a copy and keeps
    // the old values.
    tk::TextInputTraits& traits = view->textView()->inputTraits();
    traits.singleValue = true;
    const tk::TextInputTraits before = traits;
    // Null settings leave the three traits as they were instead of resetting them.
    view->setKeyboardSettings(nullptr);
    EXPECT_EQ(traits.keyboardType, before.keyboardType);
    EXPECT_EQ(traits.autocapitalizationType, before.autocapitalizationType);
    EXPECT_EQ(traits.autocorrectionType, before.autocorrectionType);

    const base::Dictionary phone = KRKeyboardSettings::newKeyboardSettingsForProperty(kKRPersonPhoneProperty);
    // For the phone property the three traits become 5, 0 and 1, while singleValue keeps the true
    // set above.
    view->setKeyboardSettings(&phone);
    EXPECT_EQ(traits.keyboardType, 5);
    EXPECT_EQ(traits.autocapitalizationType, 0);
    EXPECT_EQ(traits.autocorrectionType, 1);
    EXPECT_TRUE(traits.singleValue);  // the growing view does not set it
}

TEST_F(KRSwellTextViewTests, TheSelectionRectangleIsInTheViewsCoordinates) {
    view->setText("hello");
    view->setFrame(tk::Rect(10, 20, 200, 40));
    KRUITextView* inner = view->textView();
    inner->setSelectedRange(base::Range{5, 0});
    const tk::Rect caret = inner->caretRectForSelection();
    EXPECT_EQ(view->rectForSelection(), inner->convertRect_toView(caret, view.get()));
    // The inner view starts 8 points above the outer one and may be scrolled, so both are
    // subtracted. A caret at y 8 with no scrolling, for example, comes out at y 0.
    EXPECT_EQ(view->rectForSelection().origin.y, caret.origin.y - 8 - inner->contentOffset().y);
}

}  // namespace
