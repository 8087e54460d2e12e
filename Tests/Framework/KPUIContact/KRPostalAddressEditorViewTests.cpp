// The postal-address editor on the database library's real format data: the
// rows each country gets, how the street's two rows read and write its
// lines, and the events and picker of a country change, driven through the
// headless toolkit as a person types and taps.

#include "CardControllerStandIn.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRPostalAddressEditorView.h"
#include "KRSplitTextFieldCell.h"
#include "KPUIContact/KRTextFieldCell.h"

#include "Base/Assert.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Toolkit/Selector.h"

#include <gtest/gtest.h>

namespace {

using Rows = KRPostalAddressEditorView::RowLayout;

// Hears the editor's two events in order, with the address's code as each arrives.
class EventListener final : public base::Object {
public:
    static base::Ref<EventListener> create() { return base::adoptRef(new EventListener); }
    void valueChanged(base::Object* sender) { note("value", sender); }
    void layoutChanged(base::Object* sender) { note("layout", sender); }
    std::vector<std::string> events;

private:
    // An entry reads kind, code, country, as in "value jp Japan". A missing code or name shows as
    // "-", and a sender that is not the editor as "?". The address is read while the event is
    // being delivered, so the entry tells whether it was already updated at that moment.
    void note(const std::string& kind, base::Object* sender) {
        auto* editor = dynamic_cast<KRPostalAddressEditorView*>(sender);
        std::string code = editor ? editor->address()->ISOCountryCode().value_or("-") : "?";
        std::string country = editor ? editor->address()->country().value_or("-") : "?";
        events.push_back(kind + " " + code + " " + country);
    }
};

base::Ref<KPPostalAddress> addressWith(base::Dictionary dictionary) {
    return KPPostalAddress::postalAddressWithDictionary(dictionary);
}

class KRPostalAddressEditorViewTests : public CardWindowTest {
protected:
    void SetUp() override {
        // The base class goes first, because the driver used two lines further down comes from it.
        CardWindowTest::SetUp();
        presenter = CardControllerStandIn::create();
        driver->show(presenter.get());
        // The width of 320 matters later: it is the width sizeThatFits answers whatever size it is
        // asked about.
        editor = KRPostalAddressEditorView::initWithFrame(tk::Rect{{0, 0}, {320, 300}});
        listener = EventListener::create();
        // Both events go to the same listener, so that a single list shows their order as well as
        // their number.
        editor->addTarget_action_forControlEvents(listener.get(), TK_SELECTOR(EventListener, valueChanged),
                                                  tk::ControlEventValueChanged);
        editor->addTarget_action_forControlEvents(listener.get(), TK_SELECTOR(EventListener, layoutChanged),
                                                  kKRPostalAddressEditorLayoutChangedEvent);
        editor->setDelegate(presenter.get());
        // The editor joins the view of the controller already on show, so that its fields can take
        // the focus and the driver's typing.
        presenter->view()->addSubview(editor.get());
    }
    void releaseTestObjects() override {
        // A test that stopped halfway may leave the picker presented. It is dismissed first and
        // the run loop drained, so that pending work still finds its objects; only then does the
        // editor leave its view, and it is let go before the listener and the presenter it was
        // given.
        if (presenter && presenter->presentedViewController())
            presenter->dismissViewControllerAnimated_completion(false, nullptr);
        base::RunLoop::main().runUntilIdle();
        if (editor) editor->removeFromSuperview();
        editor = nullptr;
        listener = nullptr;
        presenter = nullptr;
    }

    // Shows the rows and answers the field of a row key.
    tk::TextField* field(const std::string& key) {
        // The layout pass comes first because the map is filled as the rows get their cells. A key
        // that has no row gives null. Look a field up again after a change of address, as the rows
        // may have been rebuilt.
        editor->tableView()->layoutIfNeeded();
        auto it = editor->textFields().find(key);
        return it == editor->textFields().end() ? nullptr : it->second.ptr();
    }
    // Focuses a row's field and types into it, one character at a time.
    void typeInto(const std::string& key, const std::string& text) {
        // Typing adds to the text already in the field: "!" typed into "1 Main St" leaves "1 Main
        // St!". An ASSERT that fails here leaves only this helper, and the calling test goes on.
        tk::TextField* target = field(key);
        ASSERT_TRUE(target) << key;
        ASSERT_TRUE(target->becomeFirstResponder()) << key;
        driver->type(text);
    }
    // This reads the address the editor holds, not the one a test passed in. A key that is absent
    // gives "-", which keeps it apart from an empty string.
    std::string stored(std::string_view key) { return editor->address()->addressDictionary().get(key).stringOr("-"); }

    base::RefPtr<CardControllerStandIn> presenter;
    base::RefPtr<KRPostalAddressEditorView> editor;
    base::RefPtr<EventListener> listener;
};

TEST_F(KRPostalAddressEditorViewTests, RowsFollowTheEditingFormatOfTheCountry) {
    struct Case {
        const char* code;
        Rows rows;
    };
    // Each inner list is one table row, and two keys in it share a split cell, left then right.
    // The United States puts state and ZIP together and so has five rows, while Britain gives each
    // its own and has six.
    const Case cases[] = {
        {"us", {{"Street1"}, {"Street2"}, {"City"}, {"State", "ZIP"}, {"Country"}}},
        {"gb", {{"Street1"}, {"Street2"}, {"City"}, {"State"}, {"ZIP"}, {"Country"}}},
        {"jp", {{"Country"}, {"ZIP"}, {"State", "City"}, {"Street1"}, {"Street2"}}},
        {"de", {{"Street1"}, {"Street2"}, {"ZIP", "City"}, {"Country"}}},
        {"fr", {{"Street1"}, {"Street2"}, {"ZIP", "City"}, {"Country"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        editor->setAddress(addressWith({{"CountryCode", base::Value(c.code)}, {"City", base::Value("Town")}}).ptr());
        EXPECT_EQ(editor->cellsLayout(), c.rows);
        ASSERT_EQ(editor->tableView()->numberOfRowsInSection(0), int64_t(c.rows.size()));
        // The cells have to exist before cellForRowAtIndexPath is asked for them.
        editor->tableView()->layoutIfNeeded();
        for (size_t row = 0; row < c.rows.size(); ++row) {
            tk::TableViewCell* cell = editor->tableView()->cellForRowAtIndexPath(tk::IndexPath{0, int64_t(row)});
            ASSERT_TRUE(cell);
            if (c.rows[row].size() == 2) {
                auto* split = dynamic_cast<KRSplitTextFieldCell*>(cell);
                ASSERT_TRUE(split);
                // The order of the keys is checked against the sides of the cell, so a row with
                // the right two fields in the wrong places fails.
                EXPECT_EQ(editor->textFields().at(c.rows[row][0]).ptr(), split->textFieldLeft());
                EXPECT_EQ(editor->textFields().at(c.rows[row][1]).ptr(), split->textFieldRight());
            } else {
                auto* single = dynamic_cast<KRTextFieldCell*>(cell);
                ASSERT_TRUE(single);
                EXPECT_EQ(single->style(), tk::TableViewCellStyleEditableText);
                EXPECT_EQ(editor->textFields().at(c.rows[row][0]).ptr(), single->editableTextField());
            }
            EXPECT_EQ(cell->selectionStyle(), tk::TableViewCellSelectionStyleNone);
        }
        EXPECT_EQ(field("City")->text(), "Town");
        // Only the country field has the editor as its delegate, and a chevron.
        for (const auto& [key, textField] : editor->textFields()) {
            // Comparing two booleans checks both directions at once: the country field must have
            // the editor as its delegate, and every other field must not.
            EXPECT_EQ(textField->delegate() == editor.get(), key == "Country") << key;
            EXPECT_EQ(bool(textField->rightView()), key == "Country") << key;
        }
        EXPECT_EQ(field("Country")->rightViewMode(), tk::TextFieldViewModeAlways);
    }
    // The labels of the country's format are the fields' hints, the street's for both street rows.
    editor->setAddress(addressWith({{"CountryCode", base::Value("gb")}}).ptr());
    // "Town" is now the British hint for the city. The new address has no city, so this is not the
    // value "Town" the loop above used.
    EXPECT_EQ(field("City")->placeholder(), "Town");
    EXPECT_EQ(field("State")->placeholder(), "County");
    EXPECT_EQ(field("Street2")->placeholder(), field("Street1")->placeholder());
    EXPECT_EQ(field("Street1")->placeholder(), "Street");
}

TEST_F(KRPostalAddressEditorViewTests, CountryCodesAreNormalisedInTheCopyTheEditorKeeps) {
    struct Case {
        const char* given;
        const char* kept;
    };
    // Capitals are lowered and three codes are replaced: "UK" becomes "gb", "ja" becomes "jp" and
    // "Cs" becomes "cz". "DE" shows that an ordinary code changes only its case.
    for (const Case& c : {Case{"UK", "gb"}, Case{"ja", "jp"}, Case{"JA", "jp"}, Case{"Cs", "cz"}, Case{"DE", "de"}}) {
        SCOPED_TRACE(c.given);
        base::Ref<KPPostalAddress> original = addressWith({{"CountryCode", base::Value(c.given)}});
        editor->setAddress(original.ptr());
        EXPECT_EQ(editor->address()->ISOCountryCode(), c.kept);
        // The caller's object keeps the spelling it came with, because the change is made in the
        // editor's copy.
        EXPECT_EQ(original->ISOCountryCode(), c.given);
        editor->setAddress(addressWith({{"CountryCode", base::Value(c.kept)}}).ptr());
        // The rows of the normalised code are taken first and then compared with those of the
        // given one, which shows that the format is looked up by the normalised code.
        const Rows rowsOfKept = editor->cellsLayout();
        editor->setAddress(original.ptr());
        EXPECT_EQ(editor->cellsLayout(), rowsOfKept);
    }
    // Fifteen addresses were set in the loop and none sent an event; setting an address from code
    // is not reported as a change.
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(KRPostalAddressEditorViewTests, WithoutAnAddressTheEditorKeepsTheEmptyAddressItMadeForTyping) {
    // No address was set, so this first read makes one, with the default country. The second read
    // must answer the same object, or what is typed would go into an address nobody reads again.
    KPPostalAddress* made = editor->address();
    EXPECT_EQ(made->ISOCountryCode(), KPPostalAddress::defaultCountryCode());
    EXPECT_EQ(editor->address(), made);
    typeInto("City", "Springfield");
    EXPECT_EQ(editor->address(), made);
    EXPECT_EQ(stored("City"), "Springfield");
    // One event per character makes 11 here. A layout event would also land in this list, so the
    // count shows that typing sends none.
    EXPECT_EQ(listener->events.size(), std::string("Springfield").size());
}

TEST_F(KRPostalAddressEditorViewTests, CountryNameIsFilledFromTheCodeWhenTheRowsAreFirstLaidOut) {
    base::Ref<KPPostalAddress> given = addressWith({{"CountryCode", base::Value("de")}});
    editor->setAddress(given.ptr());
    // The call is made for its effect: laying out the rows is what fills in the name. The result
    // is not needed.
    editor->cellsLayout();
    EXPECT_FALSE(given->country());
    EXPECT_EQ(editor->address()->country(), KPPostalAddress::localizedCountryNameForCountryCode("de"));
    // The literal is checked besides the lookup, since the line above would also pass if both
    // sides were wrong in the same way.
    EXPECT_EQ(editor->address()->country(), "Germany");
    // A name already there stays.
    editor->setAddress(addressWith({{"CountryCode", base::Value("de")}, {"Country", base::Value("Deutschland")}}).ptr());
    editor->cellsLayout();
    EXPECT_EQ(editor->address()->country(), "Deutschland");
}

TEST_F(KRPostalAddressEditorViewTests, StreetRowsReadAndWriteTheLinesOfTheStreet) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}, {"Street", base::Value("1 Main St")}}).ptr());
    EXPECT_EQ(field("Street1")->text(), "1 Main St");
    EXPECT_EQ(field("Street2")->text(), "");
    // The street is a single string with its lines joined by a newline, and here it has one line.
    // Text in the second row therefore adds the newline and a second line.
    typeInto("Street2", "Apt 4");
    EXPECT_EQ(stored("Street"), "1 Main St\nApt 4");
    typeInto("Street1", "!");
    EXPECT_EQ(stored("Street"), "1 Main St!\nApt 4");

    // Lines past the second stay as they are.
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}, {"Street", base::Value("a\nb\nc")}}).ptr());
    // The two rows show "a" and "b". The third line has no row of its own, so writing the second
    // one back must carry "c" along.
    EXPECT_EQ(field("Street2")->text(), "b");
    typeInto("Street2", "2");
    EXPECT_EQ(stored("Street"), "a\nb2\nc");
}

// Every keystroke into the second row of a street-less address used to add
// another line ("a", then "a\nab", then "a\nab\nabc"); the row's text is the
// street's first line and later keystrokes replace it.
TEST_F(KRPostalAddressEditorViewTests, TypingIntoTheSecondRowOfAnEmptyStreetWritesOneLine) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    typeInto("Street2", "abc");
    // After "a" the street has one line, which now belongs to the second row. "b" and "c" replace
    // that line with "ab" and then "abc".
    EXPECT_EQ(stored("Street"), "abc");
    EXPECT_EQ(listener->events.size(), 3u);
    // The first row, typed next, comes in front.
    typeInto("Street1", "1");
    // The "1" goes in front and "abc" becomes the second line, so the stored lines match the rows
    // again. The next character, "d", then extends "abc" to "abcd".
    EXPECT_EQ(stored("Street"), "1\nabc");
    typeInto("Street2", "d");
    EXPECT_EQ(stored("Street"), "1\nabcd");

    // After a reload the line shows in the first row.
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    typeInto("Street2", "xy");
    // The stored string cannot tell that "xy" was typed into the second row. Setting a copy as a
    // new address makes the editor read the street afresh, and its only line is the first.
    editor->setAddress(editor->address()->copy().ptr());
    EXPECT_EQ(field("Street1")->text(), "xy");
    EXPECT_EQ(field("Street2")->text(), "");
}

TEST_F(KRPostalAddressEditorViewTests, PickingACountryRebuildsTheRowsAndSendsValueThenLayoutChanged) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}, {"City", base::Value("Kyoto")}}).ptr());
    tk::TextField* country = field("Country");
    ASSERT_TRUE(country);
    // The country field never takes typing: touching it opens the picker.
    EXPECT_FALSE(country->becomeFirstResponder());
    driver->settle();
    // This must be an ASSERT, since the next lines index the first element.
    ASSERT_EQ(presenter->presented.size(), 1u);
    auto* picker = dynamic_cast<KRCountryPickerController*>(presenter->presented[0].get());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker, editor->countryPicker());
    EXPECT_EQ(presenter->presentSenders[0].get(), country->superview());
    EXPECT_EQ(presenter->presentedViewController(), picker);

    // The picker's answer is given directly to the editor as its delegate, without tapping a row
    // of the picker.
    editor->countryPicker_didPickCountryCode(picker, "jp");
    driver->settle();
    // Both entries already carry the new code and name, so the address is complete before the
    // first event goes out. The list also shows that opening the picker sent nothing.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"value jp Japan", "layout jp Japan"}));
    // Japan's rows start with the country and the American ones with the street, so the first row
    // is enough to show the rebuild.
    EXPECT_EQ(editor->cellsLayout().front(), std::vector<std::string>{"Country"});
    EXPECT_EQ(field("City")->text(), "Kyoto");
    EXPECT_EQ(field("Country")->text(), "Japan");
    EXPECT_EQ(presenter->dismissals, 1);
    EXPECT_FALSE(presenter->presentedViewController());
    // The editor lets go of its picker after the choice, so the next touch starts with a new one.
    EXPECT_FALSE(editor->countryPicker());
}

TEST_F(KRPostalAddressEditorViewTests, CancellingThePickerSendsNoEventAndKeepsTheAddress) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("de")}}).ptr());
    const Rows before = editor->cellsLayout();
    // The snapshot is taken after cellsLayout, which fills in the country name. Taken earlier it
    // would lack "Germany" and differ at the end even with nothing changed.
    const base::Dictionary stored = editor->address()->addressDictionary();
    // The result is ignored: the country field refuses the focus and opens the picker instead.
    field("Country")->becomeFirstResponder();
    driver->settle();
    ASSERT_TRUE(editor->countryPicker());
    ASSERT_TRUE(editor->countryPicker()->tableViewController()->navigationItem()->rightBarButtonItem());
    // Cancel is the right bar button of the picker's table, and sending its action stands for a
    // tap.
    editor->countryPicker()->tableViewController()->navigationItem()->rightBarButtonItem()->sendAction();
    driver->settle();
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(editor->address()->addressDictionary(), stored);
    EXPECT_EQ(editor->cellsLayout(), before);
    EXPECT_EQ(presenter->dismissals, 1);
    EXPECT_FALSE(editor->countryPicker());
}

TEST_F(KRPostalAddressEditorViewTests, ReturnMovesTheFocusToTheNextRowThatTakesTyping) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    ASSERT_TRUE(field("Street1")->becomeFirstResponder());
    // State and ZIP share one row, so Return goes from the left field to the right one before it
    // leaves the row.
    const std::vector<std::string> order = {"Street2", "City", "State", "ZIP"};
    for (const std::string& key : order) {
        driver->pressReturn();
        EXPECT_TRUE(field(key)->isFirstResponder()) << key;
    }
    // The country row opens a picker: Return in the last field before it ends the typing.
    driver->pressReturn();
    driver->settle();
    EXPECT_FALSE(editor->isFirstResponder());
    EXPECT_FALSE(editor->countryPicker());
}

TEST_F(KRPostalAddressEditorViewTests, HeightIsRowsTimesRowHeightWhateverIsAsked) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    ASSERT_EQ(editor->tableView()->rowHeight(), 44);
    // The American layout has five rows, so the height is 5 times 44, or 220, and the width is
    // that of the editor's frame. Neither a smaller nor a larger request changes this.
    for (tk::Size asked : {tk::Size{10, 10}, tk::Size{1000, 0}})
        EXPECT_EQ(editor->sizeThatFits(asked), (tk::Size{320, 5 * 44}));
}

TEST_F(KRPostalAddressEditorViewTests, DisabledEditorDisablesEveryFieldAndFocusGoesToTheFirstStreetRow) {
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    // Only the layout pass inside this call is wanted, so that the fields exist before the focus
    // is moved.
    field("City");
    EXPECT_TRUE(editor->canBecomeFirstResponder());
    EXPECT_TRUE(editor->becomeFirstResponder());
    EXPECT_TRUE(field("Street1")->isFirstResponder());
    // The editor counts as first responder while one of its fields has the focus.
    EXPECT_TRUE(editor->isFirstResponder());
    // The focus is given up before the editor is disabled, so the next checks start with no field
    // being edited.
    field("Street1")->resignFirstResponder();

    editor->setEnabled(false);
    EXPECT_FALSE(editor->canBecomeFirstResponder());
    for (const auto& [key, textField] : editor->textFields()) {
        EXPECT_FALSE(textField->isEnabled()) << key;
        EXPECT_FALSE(textField->isUserInteractionEnabled()) << key;
        EXPECT_TRUE(textField->textColor()->isEqual(KRUIDefaultColors::cardValueReadonlyTextColor().get())) << key;
    }
}

TEST_F(KRPostalAddressEditorViewTests, RowsTakeTheCellsMadeAheadInTheEditingPool) {
    KRPostalAddressEditorView::preCacheContent();
    // The cells are not made during the call above but later on the run loop, so it is moved on by
    // half a second before the pool is counted.
    base::RunLoop::main().advanceBy(0.5);
    EXPECT_EQ(KRCachingTableView::pooledViewCount(kKRTextFieldCellReuseIdentifier, true), 5u);
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRSplitTextFieldCell", true), 1u);
    // A new editor, made after the pool was filled.
    editor->removeFromSuperview();
    editor = KRPostalAddressEditorView::initWithFrame(tk::Rect{{0, 0}, {320, 300}});
    editor->setAddress(addressWith({{"CountryCode", base::Value("us")}}).ptr());
    presenter->view()->addSubview(editor.get());
    field("City");
    // The American rows take four single cells, for the two street rows, the city and the country,
    // and one split cell for state and ZIP. That leaves 5 - 4 = 1 single cell and 1 - 1 = 0 split
    // ones.
    EXPECT_EQ(KRCachingTableView::pooledViewCount(kKRTextFieldCellReuseIdentifier, true), 1u);
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRSplitTextFieldCell", true), 0u);
}

}  // namespace
