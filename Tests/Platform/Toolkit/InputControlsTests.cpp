// Text views, search bars and search display, wheels, segmented and refresh
// controls and the edit menu, driven through a window as a user would.

#include "Testing/ToolkitDriver.h"

#include "Base/Calendar.h"
#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/StringUtilities.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/PickerView.h"
#include "Toolkit/RefreshControl.h"
#include "Toolkit/SearchDisplayController.h"
#include "Toolkit/SegmentedControl.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/TextView.h"

#include <algorithm>

namespace {

using testing_support::ToolkitTest;
using namespace tk;

// Counts the actions a control sends.
class ActionCounter final : public base::Object {
public:
    // Reached through TK_SELECTOR(ActionCounter, fired). It takes no arguments, so a test sees how
    // often a control sent its action but not which control or event it was.
    void fired() { ++count; }
    int count = 0;
};

// Stands in for an application's delegate. It inherits one Opt_ base for each optional callback it
// answers, then refuses editing, refuses one piece of text, or records what it was told.
class NotesDelegate final : public base::Object,
                            public TextViewDelegate,
                            public TextViewDelegate::Opt_textViewShouldBeginEditing,
                            public TextViewDelegate::Opt_textView_shouldChangeTextInRange_replacementText,
                            public TextViewDelegate::Opt_textViewDidChange,
                            public TextViewDelegate::Opt_textViewDidEndEditing {
public:
    bool textViewShouldBeginEditing(TextView*) override { return allowBegin; }
    // Compares the whole replacement, so a lone "#" is refused while a longer insertion containing
    // one would pass. The typing test relies on characters arriving one at a time.
    bool textView_shouldChangeTextInRange_replacementText(TextView*, base::Range, const std::string& text) override {
        return text != "#";
    }
    // Keeps the full text after each change instead of a count, so a test can check the order of
    // the changes as well as their number.
    void textViewDidChange(TextView* v) override { changes.push_back(v->text()); }
    void textViewDidEndEditing(TextView*) override { ++ended; }
    bool allowBegin = true;
    std::vector<std::string> changes;
    int ended = 0;
};

// Gives each test an empty root controller already on show in the driver's window. Views must be
// added under it, or to the window itself, before the driver can tap them.
class InputControlsTest : public ToolkitTest {
protected:
    // The base fixture is set up first, before driver() is used to show the controller.
    void SetUp() override {
        ToolkitTest::SetUp();
        root = ViewController::create();
        driver().show(root.get());
    }
    // The reverse order of SetUp: the test's own reference to the controller goes before the base
    // fixture is torn down.
    void TearDown() override {
        root = nullptr;
        ToolkitTest::TearDown();
    }
    base::RefPtr<ViewController> root;
};

// Follows one editing session from a refused tap to the end of editing. The steps build on each
// other: the later texts and carets depend on what was typed before.
TEST_F(InputControlsTest, ATextViewTakesTypingThroughItsDelegateAndGrowsWithItsText) {
    auto notes = TextView::initWithFrame(Rect(0, 100, 200, 40));
    auto delegate = base::adoptRef(new NotesDelegate);
    notes->setDelegate(delegate.ptr());
    root->view()->addSubview(notes.ptr());
    int posted = 0;
    // Observes this one text view. The block writes to posted by reference, and token is declared
    // after posted, so it goes out of scope first.
    auto token = base::NotificationCenter::defaultCenter().addObserver(TextViewTextDidChangeNotification, notes.ptr(),
                                                                       [&](const base::Notification&) { ++posted; });

    // The same tap is tried twice with only the delegate's answer changed, so the second result
    // shows that the refusal, and not the tap's position, kept the view from editing.
    delegate->allowBegin = false;
    driver().tap(*notes);
    EXPECT_NE(driver().firstResponder(), notes.ptr()) << "the delegate refused";
    delegate->allowBegin = true;
    driver().tap(*notes);
    ASSERT_EQ(driver().firstResponder(), notes.ptr());
    EXPECT_TRUE(notes->isEditing());
    EXPECT_TRUE(Keyboard::shared().isVisible());

    // Taken while the text is still empty, to compare with the height once there are two lines.
    float emptyHeight = notes->contentSize().height;
    // type() returns how many characters were accepted: "a" and "b" count, "#" is turned down by
    // the delegate, hence 2.
    EXPECT_EQ(driver().type("a#b"), 2u);
    EXPECT_TRUE(driver().pressReturn());
    driver().type("c");
    EXPECT_EQ(notes->text(), "ab\nc");
    // Four accepted edits give four entries: a, b, the line feed and c. The refused "#" leaves no
    // entry and, by the next check, posts no notification either.
    EXPECT_EQ(delegate->changes, (std::vector<std::string>{"a", "ab", "ab\n", "ab\nc"}));
    EXPECT_EQ(posted, 4);
    EXPECT_GT(notes->contentSize().height, emptyHeight) << "a second line";
    // Asking for the size at the view's own width of 200 must agree with the content height it
    // already laid out.
    EXPECT_EQ(notes->sizeThatFits(Size(200, 0)).height, notes->contentSize().height);
    // Removes the "c". What remains is two letters and a line feed, three units, so the caret
    // stands at 3, on the empty second line.
    driver().pressBackspace();
    EXPECT_EQ(notes->text(), "ab\n");
    EXPECT_EQ(notes->selectedRange(), (base::Range{3, 0}));

    notes->setSelectedRange(base::Range{base::kNotFound, 0});
    EXPECT_EQ(notes->selectedRange(), (base::Range{3, 0})) << "not found: the caret at the end";

    // A long text scrolls the caret into view.
    notes->setText(std::string(400, 'x'));
    // An empty range at 400 is the caret position after the last character. Its line lies below
    // the 40 points the view shows, so the offset has to move down.
    notes->scrollRangeToVisible(base::Range{400, 0});
    EXPECT_GT(notes->contentOffset().y, 0);

    // Turning editing off in the middle of a session must also close it: the view gives up first
    // responder, the delegate hears of the end once, and later insertions report 0 characters
    // taken.
    notes->setEditable(false);
    EXPECT_NE(driver().firstResponder(), notes.ptr());
    EXPECT_EQ(delegate->ended, 1);
    EXPECT_EQ(notes->insertText("z"), 0u);
}

// A text view measures paragraph by paragraph and, after a change, only the
// paragraphs the change touched: its height and caret must stay those of a
// text view given the resulting text whole, whatever the change does to the
// paragraphs (splits, joins, spans several, empties the text).
TEST_F(InputControlsTest, ATextViewChangedInPlaceMeasuresAsOneGivenTheTextWhole) {
    // The first paragraph is 70 units long, so its line feed is at 70, the empty paragraph's at
    // 71, and the third starts at 72. The accented letter takes one UTF-16 unit and the emoji two,
    // which makes byte offsets and range offsets differ.
    const std::string start = "First paragraph, long enough to wrap onto a second line in this width.\n"
                              "\n"
                              "Third one: caf\u00e9 \U0001F600 and more words to wrap around once at least.\n"
                              "Last";
    // In these cases a location of kNotFound stands for the end of the text, and a length of
    // kNotFound for everything from the location on. The loop turns both into real ranges.
    struct Change {
        const char* name;
        base::Range range;
        const char* text;
    };
    // The ranges are chosen against the paragraph starts 0, 71 and 72. For example {20, 60} covers
    // 20 to 79: the rest of the first paragraph, both line feeds and eight units of the third, so
    // three paragraphs become one.
    const Change changes[] = {
        {"typing at the end", {base::kNotFound, 0}, "!"},
        {"a line feed splitting a paragraph", {10, 0}, "\n"},
        {"deleting a line feed joins two", {70, 1}, ""},
        {"a replacement over three paragraphs", {20, 60}, "short"},
        {"pasting several paragraphs", {0, 0}, "one\ntwo\n\nthree words that go on for a while to wrap\n"},
        {"a trailing line feed", {base::kNotFound, 0}, "\n"},
        {"emptying the text", {0, base::kNotFound}, ""},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto edited = TextView::initWithFrame(Rect(0, 0, 180, 40));
        edited->setText(start);
        (void)edited->sizeThatFits(Size(120, 0));  // measured at a second width too
        // Ranges count UTF-16 units, so the end of the text must be measured in them too; the byte
        // size of the string would point past the end.
        const size_t length = base::utf16Length(edited->text());
        base::Range range = change.range;
        if (!range.found()) range = base::Range{length, 0};
        if (range.length == base::kNotFound) range.length = length - range.location;
        ASSERT_TRUE(edited->replaceRange_withText(range, change.text));

        // The reference view never sees the edit. It receives the finished text in one piece, so
        // none of its heights can come from an in-place update.
        auto whole = TextView::initWithFrame(Rect(0, 0, 180, 40));
        whole->setText(edited->text());
        // Both views need the same selection, or the caret comparison below would compare two
        // different positions.
        whole->setSelectedRange(edited->selectedRange());
        EXPECT_EQ(edited->contentSize().height, whole->contentSize().height);
        // The edited view was also measured at width 120 before the change, so heights still held
        // for that width from the old text would show up here.
        EXPECT_EQ(edited->sizeThatFits(Size(120, 0)).height, whole->sizeThatFits(Size(120, 0)).height);
        EXPECT_EQ(edited->caretRectForSelection(), whole->caretRectForSelection());
    }
}

// A text view takes the heights a view measured last only for the same text,
// font and width inside its insets: a view that differs in any of them, right
// after the other was measured, must measure as if nothing were kept.
TEST_F(InputControlsTest, ATextViewTakesTheHeightsMeasuredLastOnlyForTheSameTextFontAndWidth) {
    const std::string text = "A first paragraph, long enough to wrap in this width.\nShort";
    // Each setter measures again. Given the text first, a view is measured
    // with the default font and insets first and then with the given ones.
    auto heightOf = [](const std::string& shown, float width, const EdgeInsets& insets, float fontSize,
                       bool textFirst = true) {
        auto view = TextView::initWithFrame(Rect(0, 0, width, 40));
        // With textFirst the text is measured under default settings and again after each setter.
        // Without it, font and insets are in place before the text arrives, so the text's first
        // measurement is already under the final settings.
        if (textFirst) view->setText(shown);
        view->setTextContainerInset(insets);
        view->setFont(Font::systemFontOfSize(fontSize));
        if (!textFirst) view->setText(shown);
        return view->contentSize().height;
    };
    const EdgeInsets insets{8, 5, 8, 5};
    struct Variant {
        const char* name;
        std::string text;
        float width;
        EdgeInsets insets;
        float fontSize;
    };
    // The first variant equals the text measured just before it, so kept heights may be used. Each
    // of the others changes one thing: the last paragraph, the width, the insets or the font size.
    const Variant variants[] = {
        {"the same text", text, 180, insets, 12},
        {"a longer last paragraph", text + " and now long enough to wrap as well", 180, insets, 12},
        {"a narrower view", text, 120, insets, 12},
        {"wider insets", text, 180, EdgeInsets{8, 40, 8, 40}, 12},
        {"a larger font", text, 180, insets, 18},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        (void)heightOf("unrelated", 180, insets, 12);
        // The view holding "unrelated" was measured last at this point, so this height cannot be
        // borrowed from the base text. It is the value the next measurement must reproduce.
        const float fresh = heightOf(variant.text, variant.width, variant.insets, variant.fontSize, false);
        (void)heightOf(text, 180, insets, 12);
        // Runs right after the base text was measured, which is when its heights could be taken
        // over wrongly. A narrower or larger-font variant that did so would come out with the base
        // text's height.
        EXPECT_EQ(heightOf(variant.text, variant.width, variant.insets, variant.fontSize), fresh);
    }
    // Guards the comparison itself: if the longer paragraph did not wrap, its height would equal
    // the base text's and a wrong reuse would go unnoticed.
    EXPECT_GT(heightOf(variants[1].text, 180, insets, 12), heightOf(text, 180, insets, 12))
        << "the longer paragraph wraps";
}

// `count` numbered paragraphs of words, each long enough to wrap in 200 points.
std::string numberedParagraphs(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The line feed goes before each paragraph except the first, so the text does not end in
        // one unless the last number adds its own.
        if (i) text += '\n';
        text += "Paragraph " + std::to_string(i) + ": the tide came in over the flats while we talked";
        // The different periods mix long, wide and empty paragraphs, so paragraph heights vary and
        // a guess from an average is unlikely to be exact. Numbers 3, 10 and 17 get this longer
        // ending.
        if (i % 7 == 3) text += " and talked about the boats, the nets, the weather and the long road home";
        if (i % 5 == 2) text += " WHEN THE WIND TURNED WE WALKED BACK UP THE HILL";  // wider than most text
        if (i % 11 == 5) text += "\n";                                               // an empty paragraph now and then
    }
    return text;
}

// A view of the text whose every paragraph is measured: the caret at the end needs them all.
base::Ref<TextView> measuredWhole(const std::string& text, const Rect& frame) {
    auto view = TextView::initWithFrame(frame);
    // Setting the text leaves the caret at its end, which is what makes the caret query that
    // follows reach through every paragraph.
    view->setText(text);
    (void)view->caretRectForSelection();
    view->measureVisibleText();
    return view;
}

// A long text in a short view is measured down to what its window shows;
// the rest is estimated until it is scrolled into view, and what is measured
// is exact: the height, once scrolling reached the end, and the caret
// anywhere are those of a view that measured everything.
TEST_F(InputControlsTest, ALongTextMeasuresWhatIsShownAndScrollingCorrectsTheEstimateUpToTheEnd) {
    // The numbers 5, 16, 27 and so on up to 390 each add an extra line feed, 36 in all. With the
    // 399 separators that makes 435 line feeds and 436 paragraphs.
    const std::string text = numberedParagraphs(400);
    const size_t paragraphs = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    auto lazy = TextView::initWithFrame(Rect(0, 0, 200, 120));
    root->view()->addSubview(lazy.ptr());
    // The counter keeps running over the life of the view, so the checks below work with
    // differences from this starting value.
    const size_t empty = lazy->measuredParagraphCount();  // the empty text it starts with
    lazy->setText(text);
    const float lineHeight = lazy->font()->lineHeight();
    // Each paragraph takes a line at least: those that start above the bottom.
    EXPECT_GT(lazy->measuredParagraphCount() - empty, 0u);
    // At least one line per paragraph limits how many can start within 120 points, and one more is
    // allowed for a partly visible one. A line height of 15, for instance, would allow 8 + 1 = 9
    // out of 436.
    EXPECT_LE(lazy->measuredParagraphCount() - empty, size_t(120 / lineHeight) + 1);
    // Saved before scrolling, while most paragraphs are still estimated, to show later that the
    // figure really changed.
    const float estimated = lazy->contentSize().height;

    // Scrolling to the end and again until it stays measures what comes into view.
    for (int round = 0; round < 100; ++round) {
        // The furthest offset is the content height less the view's 120 points. It moves as
        // estimates give way to measured heights, so it is worked out again each round; the loop
        // stops once the offset already equals it.
        const float end = lazy->contentSize().height - 120;
        if (lazy->contentOffset().y == end) break;
        lazy->setContentOffset(Point(0, end));
    }
    // The counter counts measurements, so measuring a paragraph again in a later round would push
    // the difference above the number of paragraphs.
    EXPECT_EQ(lazy->measuredParagraphCount() - empty, paragraphs) << "each paragraph measured once";

    auto whole = measuredWhole(text, Rect(0, 0, 200, 120));
    EXPECT_EQ(lazy->contentSize().height, whole->contentSize().height);
    EXPECT_NE(estimated, whole->contentSize().height) << "the estimate was corrected";
    // Also catches a loop that used up its 100 rounds without settling, since the offset would
    // then not match the exact end.
    EXPECT_EQ(lazy->contentOffset().y, whole->contentSize().height - 120) << "the end is reached";

    // A caret anywhere, in a view that measured only its first screen, is where a view that measured all puts it.
    for (size_t at :
         {size_t(0), size_t(70), base::utf16Length(text) / 3, base::utf16Length(text) / 2 + 5, base::utf16Length(text)}) {
        SCOPED_TRACE(at);
        auto fresh = TextView::initWithFrame(Rect(0, 0, 200, 120));
        fresh->setFont(Font::systemFontOfSize(13));  // nothing kept from the views above
        fresh->setText(text);
        auto reference = measuredWhole(text, Rect(0, 0, 200, 120));
        // The new font makes the heights measured so far out of date. The caret is therefore asked
        // for again while it still stands at the end, before it moves to the position under test.
        reference->setFont(Font::systemFontOfSize(13));
        (void)reference->caretRectForSelection();
        fresh->setSelectedRange(base::Range{at, 0});
        reference->setSelectedRange(base::Range{at, 0});
        EXPECT_EQ(fresh->caretRectForSelection(), reference->caretRectForSelection());
    }
    lazy->removeFromSuperview();
}

// The caret sits right after the text before it on its own line, also on a
// wrapped paragraph's later lines: where the ink of its line ends.
TEST_F(InputControlsTest, ACaretSitsWhereTheTextBeforeItEndsOnItsLine) {
    // The first paragraph fills two lines and "Short" is the third, so the two positions tested
    // are the end of a wrapped line and the end of a later paragraph.
    const std::string text = "A first paragraph whose words fill one line and wrap onto a second, ending here\nShort";
    auto view = TextView::initWithFrame(Rect(0, 0, 200, 120));
    view->setText(text);
    const gfx::Bitmap drawn = renderViewHierarchy(*view);
    // The rightmost inked column between the top and bottom of a rectangle.
    auto inkEnd = [&](const Rect& line) {
        // Starting at -1 makes a line without ink end at 0. Otherwise the result is the right edge
        // of the last inked pixel: ink up to column 99 gives 100.
        int right = -1;
        // Two rows are left out at the top and bottom so that ink reaching over from neighbouring
        // lines is not counted, and the bitmap's height limits the scan if the line runs below it.
        for (int y = int(line.minY()) + 2; y < int(line.maxY()) - 2 && y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.alpha(x, y) > 0) right = std::max(right, x);
        return float(right + 1);
    };
    const std::string firstParagraph = text.substr(0, text.find('\n'));
    // The first position is just before the line feed, still on the wrapped paragraph's second
    // line; the second is after the last letter of the text.
    for (size_t at : {base::utf16Length(firstParagraph), base::utf16Length(text)}) {
        SCOPED_TRACE(at);
        view->setSelectedRange(base::Range{at, 0});
        const Rect caret = view->caretRectForSelection();
        // Two points of tolerance, because a glyph's advance, where the caret stands, need not
        // equal the edge of its visible ink.
        EXPECT_NEAR(caret.minX(), inkEnd(caret), 2.0f);
    }
    // The caret is still at the end of the text from the last round. More than two line heights
    // above it prove that the first paragraph did wrap, without which the loop would not have
    // tested a second line.
    EXPECT_GT(view->caretRectForSelection().minY(), view->font()->lineHeight() * 2) << "the third line";
}

// A change measures again only the paragraphs it leaves, and none below
// those measured; the heights stay those of the whole text measured afresh
// (see ATextViewChangedInPlaceMeasuresAsOneGivenTheTextWhole).
TEST_F(InputControlsTest, AChangeMeasuresOnlyTheParagraphsItLeaves) {
    const std::string start = "First paragraph, long enough to wrap onto a second line in this width.\n"
                              "\n"
                              "Third one, with more words to wrap around once at least.\n"
                              "Last";
    struct Change {
        const char* name;
        base::Range range;
        const char* text;
        // How many paragraphs the change leaves behind that have to be measured, not how many it
        // touched.
        size_t measured;
    };
    // The counts follow from the result: a split leaves 2, a join 1, and replacing 20 to 79 leaves
    // one merged paragraph. The pasted text has four line feeds, so it leaves "one", "two", an
    // empty one, "three" and the old first paragraph: 5.
    const Change changes[] = {
        {"a letter in a paragraph", {5, 0}, "x", 1},
        {"a line feed splitting a paragraph", {10, 0}, "\n", 2},
        {"deleting a line feed joins two", {70, 1}, "", 1},
        {"a replacement over three paragraphs", {20, 60}, "short", 1},
        {"pasting paragraphs into the first", {0, 0}, "one\ntwo\n\nthree\n", 5},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto view = TextView::initWithFrame(Rect(0, 0, 180, 40));
        view->setText(start);
        // Read after setText, so the first measurement of the whole text is not charged to the
        // change.
        const size_t before = view->measuredParagraphCount();
        ASSERT_TRUE(view->replaceRange_withText(change.range, change.text));
        EXPECT_EQ(view->measuredParagraphCount() - before, change.measured);
    }
    // Far below what is shown, typing changes an estimate and measures nothing.
    auto view = TextView::initWithFrame(Rect(0, 0, 200, 120));
    root->view()->addSubview(view.ptr());
    view->setText(numberedParagraphs(300));
    const size_t before = view->measuredParagraphCount();
    const float height = view->contentSize().height;
    // The caret is at the end after setText, far below the 120 points on show. The content height
    // must still grow, from the estimate alone, while the counter stands still.
    view->insertText("and a few more words at the end, enough to take another line");
    EXPECT_EQ(view->measuredParagraphCount(), before);
    EXPECT_GT(view->contentSize().height, height);
    view->removeFromSuperview();
}

// The paragraphs are drawn one by one where the whole text drawn at once
// puts them, at the top and scrolled far down (whose paragraphs were
// estimated until the scroll).
TEST_F(InputControlsTest, ALongTextDrawsWhatIsShownAsTheWholeTextDrawnAtOnce) {
    const std::string text = numberedParagraphs(300);
    auto view = TextView::initWithFrame(Rect(0, 0, 200, 150));
    root->view()->addSubview(view.ptr());
    view->setText(text);
    const EdgeInsets inset = view->textContainerInset();
    // Offset 0 shows paragraphs measured when the text was set; 2000 brings in ones that had been
    // estimated, so a wrong position above them would shift the whole picture.
    for (float offset : {0.0f, 2000.0f}) {
        SCOPED_TRACE(offset);
        view->setContentOffset(Point(0, offset));
        const gfx::Bitmap drawn = renderViewHierarchy(*view);
        base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(gfx::Size(200, 150), 1);
        ASSERT_TRUE(context);
        // Moves the drawing up by the scroll offset, so the text at y = 2000 lands on row 0 of the
        // bitmap, as it does in the scrolled view.
        context->translateBy(0, -offset);
        TextDrawing drawing;
        drawing.font = view->font();
        // Zero sets no limit on the number of lines; the whole text has to flow for the later
        // paragraphs to be reached.
        drawing.numberOfLines = 0;
        drawing.lineBreak = LineBreakByWordWrapping;
        // The width is what the insets leave, so lines break where the view breaks them. The
        // height runs to offset + 200, beyond the view's lower edge at offset + 150, so nothing
        // visible is cut off.
        drawText(*context, text, Rect(inset.left, inset.top, 200 - inset.left - inset.right, offset + 200), drawing);
        const gfx::Bitmap expected = context->bitmap();
        // The loop indexes both bitmaps with one counter, so a difference in size has to stop the
        // test here.
        ASSERT_EQ(drawn.words().size(), expected.words().size());
        size_t differing = 0, inked = 0;
        for (size_t i = 0; i < drawn.words().size(); ++i) {
            differing += drawn.words()[i] != expected.words()[i];
            inked += expected.words()[i] != 0;
        }
        // Two blank bitmaps would also be equal; this makes sure that the comparison was about
        // text.
        EXPECT_GT(inked, 1000u) << "text is drawn";
        EXPECT_EQ(differing, 0u);
    }
    view->removeFromSuperview();
}

// One object serves as delegate of the search display, delegate of the bar and source of the
// results table. All callbacks but the table's go into a single list, so their order across the
// bar and the display can be checked.
class SearchListener final : public base::Object,
                             public SearchDisplayDelegate,
                             public SearchDisplayDelegate::Opt_searchDisplayControllerWillBeginSearch,
                             public SearchDisplayDelegate::Opt_searchDisplayControllerDidBeginSearch,
                             public SearchDisplayDelegate::Opt_searchDisplayControllerWillEndSearch,
                             public SearchDisplayDelegate::Opt_searchDisplayControllerDidEndSearch,
                             public SearchDisplayDelegate::Opt_searchDisplayController_willShowSearchResultsTableView,
                             public SearchDisplayDelegate::Opt_searchDisplayController_shouldReloadTableForSearchString,
                             public SearchBarDelegate,
                             public SearchBarDelegate::Opt_searchBar_textDidChange,
                             public SearchBarDelegate::Opt_searchBarCancelButtonClicked,
                             public SearchBarDelegate::Opt_searchBarSearchButtonClicked,
                             public TableViewDataSource {
public:
    void searchDisplayControllerWillBeginSearch(SearchDisplayController*) override { calls.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(SearchDisplayController*) override { calls.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(SearchDisplayController*) override { calls.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(SearchDisplayController*) override { calls.push_back("didEnd"); }
    void searchDisplayController_willShowSearchResultsTableView(SearchDisplayController*, TableView*) override {
        calls.push_back("willShow");
    }
    bool searchDisplayController_shouldReloadTableForSearchString(SearchDisplayController*,
                                                                  const std::string& s) override {
        calls.push_back("shouldReload " + s);
        // Only the exact string "ab" is declined. The later paste makes a longer string, for which
        // a reload is allowed again.
        return s != "ab";
    }
    void searchBar_textDidChange(SearchBar*, const std::string& s) override { calls.push_back("changed " + s); }
    void searchBarCancelButtonClicked(SearchBar*) override { calls.push_back("cancel"); }
    void searchBarSearchButtonClicked(SearchBar*) override { calls.push_back("search"); }
    int64_t tableView_numberOfRowsInSection(TableView*, int64_t) override {
        // The table has to ask for its row count to reload, so a rise in rowQueries is the test's
        // evidence that it did.
        ++rowQueries;
        return 3;
    }
    base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView* t, IndexPath ip) override {
        // Needs "r" to be registered with the table beforehand, which the test does before the
        // first search.
        return t->dequeueReusableCellWithIdentifier_forIndexPath("r", ip).ptr();
    }
    std::vector<std::string> calls;
    int rowQueries = 0;
};

TEST_F(InputControlsTest, ASearchRunsFromFirstKeyToCancel) {
    auto bar = SearchBar::create();
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().size, Size(320, SearchBar::kHeight));
    root->view()->addSubview(bar.ptr());
    // The display controller is tied to the bar here, and the bar's own delegate is set separately
    // further down. Both react to typing, as the pairs of "changed" and "shouldReload" entries
    // show.
    auto display = SearchDisplayController::initWithSearchBar_contentsController(bar.ptr(), root.get());
    auto listener = base::adoptRef(new SearchListener);
    display->setDelegate(listener.ptr());
    display->setSearchResultsDataSource(listener.ptr());
    display->searchResultsTableView()->template registerClass_forCellReuseIdentifier<TableViewCell>("r");
    bar->setDelegate(listener.ptr());

    // Tapping the field is enough to start the search: the active state and the Cancel button are
    // there at once, while the "didBegin" call comes after settling.
    driver().tap(*bar->searchField());
    EXPECT_TRUE(display->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_EQ(listener->calls, std::vector<std::string>{"willBegin"}) << "did-begin waits for the animation";
    driver().settle();
    EXPECT_EQ(listener->calls.back(), "didBegin");

    listener->calls.clear();
    driver().type("a");
    // Remembered so that the next key can be shown to cause no further row query.
    int queries = listener->rowQueries;
    EXPECT_GT(queries, 0) << "the results table reloaded";
    driver().type("b");
    EXPECT_EQ(listener->rowQueries, queries) << "the delegate declined a reload";
    // "willShow" appears for the first key only, since the table is already on show when "b"
    // arrives. For each key the bar's delegate hears of the change before the display's delegate
    // is asked about reloading.
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{"changed a", "willShow", "shouldReload a", "changed ab", "shouldReload ab"}));
    EXPECT_TRUE(display->isShowingSearchResults());
    EXPECT_EQ(display->searchResultsTableView()->superview(), root->view());
    // The Cancel text is found on the bar itself, not on a separate button view inside it.
    EXPECT_EQ(driver().viewWithText("Cancel"), bar.ptr());
    driver().pressReturn();
    EXPECT_EQ(listener->calls.back(), "search");

    // A paste from the edit menu is one change of the whole text, however long.
    listener->calls.clear();
    const std::string pasted(100000, 'x');
    Pasteboard::generalPasteboard().setString(pasted);
    ASSERT_TRUE(MenuController::shared().performCommand("paste"));
    EXPECT_EQ(bar->text(), "ab" + pasted);
    // The two letters already typed plus 100000 pasted ones put the caret at 100002, after the
    // pasted text.
    EXPECT_EQ(bar->searchField()->selectedRange(), (base::Range{100002, 0}));
    // One pair of calls for the whole paste; handling it character by character would have given
    // 100000 pairs.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"changed ab" + pasted, "shouldReload ab" + pasted}));
    bar->setText("ab");

    // Cleared after the text is put back, so whatever that assignment reports is not mixed with
    // the calls of the cancellation.
    listener->calls.clear();
    EXPECT_TRUE(bar->cancelButtonTapped());
    // These states are checked before settling: the search is inactive, the text empty and the
    // table out of the view tree as soon as Cancel is tapped, without waiting for an animation.
    EXPECT_FALSE(display->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(display->isShowingSearchResults());
    EXPECT_EQ(display->searchResultsTableView()->superview(), nullptr);
    EXPECT_NE(driver().firstResponder(), bar->searchField());
    driver().settle();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"cancel", "willEnd", "didEnd"}));
    EXPECT_FALSE(bar->cancelButtonTapped()) << "no Cancel button once the search ended";
}

// The set calls stand for the program and userSelectDate for the user turning the wheel; the
// counter tells the two apart.
TEST_F(InputControlsTest, TheDateWheelSendsValueChangedOnlyForTheUsersChoice) {
    auto picker = DatePicker::create();
    EXPECT_EQ(picker->frame().size, Size(320, 216));
    auto counter = base::adoptRef(new ActionCounter);
    picker->addTarget_action_forControlEvents(counter.ptr(), TK_SELECTOR(ActionCounter, fired), ControlEventValueChanged);
    // The picker and the calendar that builds the date both use GMT. With the machine's own zone,
    // midnight on March 12 could read as March 11 further west.
    picker->setTimeZone(base::TimeZone::gmt());
    picker->setCalendar(base::CalendarIdentifier::Gregorian);
    base::Calendar gregorian = base::Calendar::gregorianGMT();
    base::DateComponents march12;
    march12.year = 1984;
    march12.month = 3;
    march12.day = 12;
    base::Date birthday = *gregorian.dateFromComponents(march12);

    picker->setDatePickerMode(DatePickerModeDateYearOptional);
    picker->setDate_animated(birthday, true);
    EXPECT_EQ(counter->count, 0);
    // The second argument says whether the choice includes a year. With false, the action is still
    // sent but the picker reports that it has no year.
    picker->userSelectDate(birthday, false);
    EXPECT_EQ(counter->count, 1);
    EXPECT_FALSE(picker->hasYear());
    // The year is left unset on purpose: the comparison holds only if the picker leaves it unset
    // too, rather than filling in 1984.
    base::DateComponents dayOnly;
    dayOnly.month = 3;
    dayOnly.day = 12;
    EXPECT_EQ(picker->selectedComponents(), dayOnly);
    picker->userSelectDate(birthday, true);
    EXPECT_EQ(picker->selectedComponents().year, 1984);

    picker->setDatePickerMode(DatePickerModeDate);
    picker->userSelectDate(birthday, false);
    EXPECT_TRUE(picker->hasYear()) << "only the year-optional mode leaves the year out";

    picker->setMaximumDate(birthday);
    // 86400 seconds is one day, so this asks for March 13 with a maximum of March 12. The picker
    // falls back to the maximum.
    picker->setDate(base::Date{birthday.secondsSinceReferenceDate + 86400});
    EXPECT_EQ(picker->date(), birthday);
}

// Data source and delegate in one. The first component's row count can be changed during a test;
// the second keeps two rows.
class WheelSource final : public base::Object,
                          public PickerViewDataSource,
                          public PickerViewDelegate,
                          public PickerViewDelegate::Opt_pickerView_titleForRow_forComponent,
                          public PickerViewDelegate::Opt_pickerView_didSelectRow_inComponent {
public:
    size_t numberOfComponentsInPickerView(PickerView*) override { return 2; }
    size_t pickerView_numberOfRowsInComponent(PickerView*, size_t c) override { return c == 0 ? rows : 2; }
    std::string pickerView_titleForRow_forComponent(PickerView*, size_t r, size_t c) override {
        // Titles read component first, then row: "0-4" is row 4 of component 0. The recorded
        // selections hold the row first, in the order of the callback's arguments.
        return base::format("%@-%@", int64_t(c), int64_t(r));
    }
    void pickerView_didSelectRow_inComponent(PickerView*, size_t r, size_t c) override { selections.push_back({r, c}); }
    size_t rows = 5;
    std::vector<std::pair<size_t, size_t>> selections;
};

TEST_F(InputControlsTest, ThePickerWheelAsksItsSourceAndReportsTheUsersChoice) {
    auto wheel = PickerView::create();
    auto source = base::adoptRef(new WheelSource);
    wheel->setDataSource(source.ptr());
    wheel->setDelegate(source.ptr());
    EXPECT_EQ(wheel->numberOfComponents(), 2u);
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 5u);
    // Row 4 is the last of the five. It is chosen by the program, so the delegate hears nothing,
    // but the wheel does display it, as the titles below show.
    wheel->selectRow_inComponent_animated(4, 0, false);
    EXPECT_TRUE(source->selections.empty());
    wheel->userSelectRow_inComponent(1, 1);
    EXPECT_EQ(source->selections, (std::vector<std::pair<size_t, size_t>>{{1, 1}}));
    EXPECT_EQ(wheel->displayedTexts(), (std::vector<std::string>{"0-4", "1-1"}));

    // With two rows left, the selected row 4 no longer exists, so reloading moves the selection to
    // the last valid row, 1.
    source->rows = 2;
    wheel->reloadAllComponents();
    EXPECT_EQ(wheel->selectedRowInComponent(0), 1) << "kept inside the new rows";
    // Row 2 is the first one beyond the new range. An explicit request for it is treated as a
    // caller's error and asserts, whereas a reload adjusts the selection.
    EXPECT_ASSERTION(wheel->selectRow_inComponent_animated(2, 0, false), "The picker row is out of range");
}

TEST_F(InputControlsTest, SegmentsAndRefreshSendValueChangedForTheUserOnly) {
    auto tabs = SegmentedControl::initWithItems({"Info", "Notes"});
    auto counter = base::adoptRef(new ActionCounter);
    tabs->addTarget_action_forControlEvents(counter.ptr(), TK_SELECTOR(ActionCounter, fired), ControlEventValueChanged);
    tabs->setSelectedSegmentIndex(0);
    EXPECT_EQ(counter->count, 0);
    EXPECT_TRUE(tabs->tapSegmentAtIndex(1));
    EXPECT_EQ(tabs->selectedSegmentIndex(), 1);
    EXPECT_EQ(counter->count, 1);
    // The tap still counts as handled and returns true; what is missing is the action, because the
    // selection did not change.
    EXPECT_TRUE(tabs->tapSegmentAtIndex(1));
    EXPECT_EQ(counter->count, 1) << "the selected segment again changes nothing";
    // A tap on a disabled segment returns false, and the selection stays at 1, which the insertion
    // below depends on.
    tabs->setEnabled_forSegmentAtIndex(false, 0);
    EXPECT_FALSE(tabs->tapSegmentAtIndex(0));
    // Inserting at 0 moves "Notes" from index 1 to 2, and the selection moves along with it.
    tabs->insertSegmentWithTitle_atIndex_animated("Photo", 0, false);
    EXPECT_EQ(tabs->selectedSegmentIndex(), 2) << "the selection follows its segment";
    // Removes the selected segment itself; no neighbour takes over the selection.
    tabs->removeSegmentAtIndex_animated(2, false);
    EXPECT_EQ(tabs->selectedSegmentIndex(), SegmentedControlNoSegment);
    // Two segments are left, so 7 is outside the range and results in no selection instead of an
    // assertion.
    tabs->setSelectedSegmentIndex(7);
    EXPECT_EQ(tabs->selectedSegmentIndex(), SegmentedControlNoSegment);

    auto refresh = RefreshControl::create();
    auto pulled = base::adoptRef(new ActionCounter);
    refresh->addTarget_action_forControlEvents(pulled.ptr(), TK_SELECTOR(ActionCounter, fired), ControlEventValueChanged);
    // Started and ended by the program, so no action is sent. The end is still recorded and is the
    // first of the two counted at the bottom.
    refresh->beginRefreshing();
    refresh->endRefreshing();
    EXPECT_EQ(pulled->count, 0);
    // The first pull starts refreshing and sends the action; the second comes while that is still
    // running and is ignored.
    refresh->userPulled();
    refresh->userPulled();
    EXPECT_TRUE(refresh->isRefreshing());
    EXPECT_EQ(pulled->count, 1) << "no second pull while refreshing";
    // The owner ends it a second later on the main queue.
    loop().schedule(1.0, [r = base::Ref<RefreshControl>(refresh)] { r->endRefreshing(); });
    // The test moves the loop's time forward itself, so the block due after 1.0 runs here without
    // a real wait. The block holds its own reference to the control.
    loop().advanceBy(1.0);
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_EQ(Recorder::shared().count("refresh.end"), 2u);
}

// A label that copies its text but is never first responder.
class CopyingLabel final : public Label {
public:
    static base::Ref<CopyingLabel> create() { return base::adoptRef(new CopyingLabel); }
    // Other actions are refused, which keeps them out of the menu's commands and makes "paste"
    // fail in the test below.
    bool canPerformAction_withSender(const std::string& action, base::Object*) const override {
        return action == "copy" || action == "markFavourite";
    }
    void copy(base::Object*) override { copied.push_back(text()); }
    // An ordinary method, not an override: the menu reaches it through the selector of the custom
    // item, and canPerformAction_withSender must accept its name.
    void markFavourite() { ++favourites; }
    std::vector<std::string> copied;
    int favourites = 0;

private:
    CopyingLabel() : Label(Rect(10, 200, 100, 20)) {}
};

TEST_F(InputControlsTest, TheEditMenuShowsAtItsTargetAndRoutesCommands) {
    auto label = CopyingLabel::create();
    label->setText("555-0100");
    root->view()->addSubview(label.ptr());
    auto& menu = MenuController::shared();
    std::vector<std::string> notices;
    auto& center = base::NotificationCenter::defaultCenter();
    // A null sender means the notification is taken from any object. All four blocks append to one
    // list, so the order of the menu's phases can be compared.
    auto t1 = center.addObserver(MenuControllerWillShowMenuNotification, nullptr,
                                 [&](auto&) { notices.push_back("willShow"); });
    auto t2 =
        center.addObserver(MenuControllerDidShowMenuNotification, nullptr, [&](auto&) { notices.push_back("didShow"); });
    auto t3 = center.addObserver(MenuControllerWillHideMenuNotification, nullptr,
                                 [&](auto&) { notices.push_back("willHide"); });
    auto t4 =
        center.addObserver(MenuControllerDidHideMenuNotification, nullptr, [&](auto&) { notices.push_back("didHide"); });

    menu.setMenuVisible_animated(true, true);
    EXPECT_FALSE(menu.isMenuVisible()) << "no target view yet";

    // Items, target and responder are all given before the menu is shown again; the attempt above,
    // made without a target, left it hidden.
    menu.setMenuItems({MenuItem{"Favourite", TK_SELECTOR(CopyingLabel, markFavourite)}});
    menu.setTargetRect_inView(label->bounds(), label.ptr());
    menu.setCommandResponder(label.ptr());
    menu.setMenuVisible_animated(true, true);
    EXPECT_TRUE(menu.isMenuVisible());
    // The "willShow" notice comes during the call, "didShow" after the animation has settled.
    EXPECT_EQ(notices, std::vector<std::string>{"willShow"});
    driver().settle();
    EXPECT_EQ(notices, (std::vector<std::string>{"willShow", "didShow"}));
    EXPECT_EQ(*rectFromValue(Recorder::shared().last("menu")->info.get("targetRect")),
              label->convertRect_toView(label->bounds(), nullptr))
        << "in window coordinates";
    // The label's answers filter the list: the standard "copy" comes first, then the custom item,
    // and nothing it refused.
    EXPECT_EQ(menu.availableCommands(), (std::vector<std::string>{"copy", "markFavourite"}));

    // The label does not accept "paste", so the call returns false, yet the menu is dismissed all
    // the same.
    EXPECT_FALSE(menu.performCommand("paste"));
    EXPECT_FALSE(menu.isMenuVisible()) << "a command hides the menu";
    menu.setMenuVisible(true);
    EXPECT_TRUE(menu.performCommand("copy"));
    // The "copy" just before has already hidden the menu, so this also shows that a command can be
    // carried out while no menu is visible.
    EXPECT_TRUE(menu.performCommand("markFavourite"));
    EXPECT_EQ(label->copied, std::vector<std::string>{"555-0100"});
    EXPECT_EQ(label->favourites, 1);
    driver().settle();
    EXPECT_EQ(notices.back(), "didHide");
}

}  // namespace

namespace {
// A field that shows its clear button also while empty.
class EmptyClearField final : public TextField {
public:
    static base::Ref<EmptyClearField> create() { return base::adoptRef(new EmptyClearField); }
    bool shouldShowClearButtonOnEmptyField() const override { return true; }

private:
    // Gives the field a fixed frame of the same size as the plain field it is paired with in the
    // test.
    EmptyClearField() : TextField(Rect(0, 0, 100, 30)) {}
};
}  // namespace

TEST_F(InputControlsTest, TabMovesToTheNamedKeyResponderAndTheClearButtonMayShowOnAnEmptyField) {
    auto first = TextField::initWithFrame(Rect(0, 0, 100, 30));
    auto second = EmptyClearField::create();
    // The list needs a single element type, so the derived pointer is cast to the base class. Both
    // fields go straight into the window, not under the root controller's view.
    for (TextField* f : {first.ptr(), static_cast<TextField*>(second.ptr())}) {
        f->setClearButtonMode(TextFieldViewModeWhileEditing);
        window().addSubview(f);
    }
    // The two links are set separately and one does not imply the other: the first field has a
    // next responder but no previous one.
    first->setNextKeyResponder(second.ptr());
    second->setPreviousKeyResponder(first.ptr());
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_FALSE(first->shouldShowClearButton()) << "empty: no clear button";
    // The argument gives the direction: false goes back, true goes forward. Without a responder
    // that way the call returns false and the focus stays where it is.
    EXPECT_FALSE(first->tabKeyPressed(false)) << "no previous responder named";
    EXPECT_EQ(driver().firstResponder(), first.ptr());

    // Allowing the button on an empty field is not enough by itself, since the mode also asks for
    // editing. The same check succeeds after Tab has moved the focus here.
    EXPECT_FALSE(second->shouldShowClearButton()) << "not editing yet";
    EXPECT_TRUE(first->tabKeyPressed(true));
    EXPECT_EQ(driver().firstResponder(), second.ptr());
    EXPECT_TRUE(second->shouldShowClearButton());
    EXPECT_TRUE(second->tabKeyPressed(false));
    EXPECT_EQ(driver().firstResponder(), first.ptr());

    // The fields were added to the window directly, so they are taken out of it again before the
    // test ends.
    second->removeFromSuperview();
    first->removeFromSuperview();
}

TEST_F(InputControlsTest, BytesTypedIntoATextViewThatAreNotUTF8ComeInAsReplacementCharacters) {
    // Found by fuzzing: a text view edited in place took typed bytes as they came.
    base::Ref<tk::TextView> view = tk::TextView::create();
    view->setText("Ann  Lee");
    // Position 4 lies between the two spaces, so there is text on both sides of the insertion and
    // a wrong caret cannot pass by resting at the end.
    view->setSelectedRange(base::Range{4, 0});
    // In UTF-8, 0xDC opens a two-byte sequence and must be followed by a continuation byte.
    // Another 0xDC is not one, so none of the four bytes forms a character.
    view->insertText("\xdc\xdc\xdc\xdc");
    EXPECT_TRUE(base::isValidUTF8(view->text())) << view->text();
    // The caret must advance by as much as the text grew, counted in UTF-16 units and not in the
    // bytes typed. If each byte becomes one replacement character, the length goes from 8 to 12
    // and the caret from 4 to 8.
    EXPECT_EQ(view->selectedRange().end(), 4 + base::utf16Length(view->text()) - base::utf16Length("Ann  Lee"));
    EXPECT_LE(view->selectedRange().end(), base::utf16Length(view->text()));
}
