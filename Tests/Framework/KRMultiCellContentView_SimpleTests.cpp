// The legacy card's single-field rows: their geometry with the base style
// provider, typing into a phone field through the toolkit (refused
// keystrokes, the as-you-type form, clearing), rebinding to another
// property, validity, tab order, alert rows and the related-name row.

#include "MultiCellRowFixtures.h"

#include "KRKeyboardSettings.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Simple.h"

#include "Testing/TestEnvironment.h"
#include "Toolkit/Button.h"

namespace {

using base::Value;
using person_cell_testing::text;

// Builds the rows the tests below work on. The checks rest on heard(), which hands over the lines
// recorded since it was last called and starts afresh, so a test that skips it between two steps
// finds the lines of both in the next check.
class SimpleRowTest : public MultiCellRowTest {
protected:
    // Binds the row to the first of the given numbers. The default is one empty number rather than
    // none, so that there is a value to bind to and the field starts out blank.
    KRMultiCellContentView_Simple& phoneRow(const std::vector<std::string>& numbers = {""}, bool editing = true) {
        return row<KRMultiCellContentView_Simple>(groupWithValue(kKRPersonPhoneProperty, strings(numbers)), info(0),
                                                  editing);
    }
    // Focuses the row's field as a tap on it does.
    void focus(KRMultiCellContentView_Simple& shown) {
        // A failed assertion here leaves only this helper, not the test that called it. The
        // closing heard() drops the lines that gaining focus produced, so later counts cover
        // typing alone.
        driver->tap(*shown.textField());
        ASSERT_TRUE(shown.textField()->isFirstResponder());
        heard();
    }
};

TEST_F(SimpleRowTest, GeometryWithTheBaseProviderAndMeasuredEqualsLaidOut) {
    // Base provider: rows 44 high, label column 80, value insets (12, 3, 11, 5) in both modes.
    struct Case {
        bool editing;
        float width;
        // The label column and the left inset put the field at x = 80 + 3 = 83, the top inset at y
        // = 12. At width 300 it is 300 - 83 - 5 = 212 wide and 44 - 12 - 11 = 21 high; at width
        // 200 only the width shrinks, to 112.
        const char* field;
    } cases[] = {
        {false, 300, "(83, 12, 212, 21)"},
        {true, 300, "(83, 12, 212, 21)"},
        {false, 200, "(83, 12, 112, 21)"},
    };
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const base::Dictionary first = info(0);
        // The height is worked out without a row view, so the same group, info, provider and mode
        // must give the height that the built row then has. The 10000 offered is far more than a
        // row needs and does not limit the answer.
        const tk::Size measured = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(c.width, 10000), &phones, &first, provider.get(), c.editing);
        auto& shown = row<KRMultiCellContentView_Simple>(phones, first, c.editing, c.width);
        EXPECT_EQ(measured.height, 44);
        EXPECT_EQ(shown.frame().size.height, measured.height);
        EXPECT_EQ(text(shown.textField()->frame()), c.field);
        EXPECT_EQ(text(shown.labelViewRect()), "(0, 0, 80, 44)");
        // The divider is the last point of the 80-wide label column, at 80 - 1 = 79, so it takes
        // no room from the value.
        EXPECT_EQ(text(shown.labelDivider()->frame()), "(79, 0, 1, 44)");
    }
}

TEST_F(SimpleRowTest, TypingIntoAPhoneFieldReportsEachAcceptedKeystroke) {
    auto& shown = phoneRow();
    focus(shown);
    EXPECT_EQ(heard(), std::vector<std::string>{});
    // Letters into an empty phone field are refused one by one.
    EXPECT_EQ(driver->type("ab"), 0u);
    EXPECT_TRUE(heard().empty());
    // type() returns the number of accepted keystrokes: none of the two letters above, all ten
    // digits here. The heard() just before has emptied the record, so the ten lines below come
    // from these digits.
    EXPECT_EQ(driver->type("4155550100"), 10u);
    std::vector<std::string> lines = heard();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "value 4 for -");
    // The platform's as-you-type form replaces the typed text once the number is whole.
    EXPECT_EQ(shown.text(), "(415) 555-0100");
    EXPECT_EQ(lines.back(), "value (415) 555-0100 for -");
    // The remembered suggestion equals the text here but is separate state, so clearing the field
    // has to drop it as well.
    EXPECT_EQ(shown.previousValue(), std::optional<std::string>("(415) 555-0100"));
    // Deleting is always accepted.
    driver->pressBackspace();
    EXPECT_EQ(heard().size(), 1u);
    // The clear button forgets the last suggestion.
    ASSERT_TRUE(shown.textField()->clearButtonTapped());
    EXPECT_EQ(shown.previousValue(), std::nullopt);
    EXPECT_EQ(shown.text(), "");
}

// In the listed cases the joined text passes when it holds a digit: "555 0100" + "abc" and "ext" +
// "5" do, "ext" + "x" does not.
TEST_F(SimpleRowTest, PhoneKeystrokesAreJudgedOnTheCurrentTextFollowedByTheReplacement) {
    struct Case {
        const char* current;
        const char* replacement;
        bool accepted;
    } cases[] = {
        {"", "x", false},
        {"", "5", true},
        // A paste into the middle of a number is judged with the text before it.
        {"555 0100", "abc", true},
        {"ext", "5", true},
        {"ext", "x", false},
        {"555", "", true},
    };
    auto& shown = phoneRow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.replacement);
        shown.textField()->setText(c.current);
        // The range is an insertion at the very start in each case, yet the verdict follows the
        // text with the replacement after it. The call only asks; the field keeps the text set
        // above.
        EXPECT_EQ(shown.textField_shouldChangeCharactersInRange_replacementString(shown.textField(), base::Range{0, 0},
                                                                                  c.replacement),
                  c.accepted);
    }
    // Other properties take anything.
    auto& email = row<KRMultiCellContentView_Simple>(groupWithValue(kKRPersonEmailProperty, strings({"ann@example.com"})),
                                                     info(0), true);
    // Emptied first, so that "x" meets the same blank field in which the phone row refuses it.
    email.textField()->setText("");
    EXPECT_TRUE(
        email.textField_shouldChangeCharactersInRange_replacementString(email.textField(), base::Range{0, 0}, "x"));
}

TEST_F(SimpleRowTest, ValidValues) {
    auto& phone = phoneRow();
    // The table below points at both rows, so making this second one must not release the first.
    auto& email = row<KRMultiCellContentView_Simple>(groupWithValue(kKRPersonEmailProperty, strings({"ann@example.com"})),
                                                     info(0), true);
    struct Case {
        KRMultiCellContentView* shown;
        Value value;
        bool valid;
    } cases[] = {
        {&phone, Value(""), true},        {&phone, Value("555 0100"), true}, {&phone, Value("call me"), false},
        {&email, Value("call me"), true}, {&phone, Value(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.stringOr("(nothing)"));
        // The phone row turns down "call me" but takes an empty string and an absent value, so a
        // blank row is no error. The same words pass in the e-mail row.
        EXPECT_EQ(c.shown->isValidValue(c.value), c.valid);
    }
}

TEST_F(SimpleRowTest, RebindingSwapsKeyboardSettingsOnTheSameField) {
    auto& shown = phoneRow({"555 0100"});
    const base::Dictionary phoneSettings = KRKeyboardSettings::newKeyboardSettingsForProperty(kKRPersonPhoneProperty);
    KRHighlightingTextField* field = shown.textField();
    EXPECT_EQ(field->inputTraits().keyboardType, 5);
    EXPECT_EQ(field->inputTraits().singleValue, KRKeyboardSettings::contentsIsSingleValue(&phoneSettings));
    EXPECT_EQ(field->suggestionDelegate(), static_cast<tk::TextSuggestionDelegate*>(&shown));
    // Asked for directly to give the row a remembered suggestion. Without one, the later check
    // that the refresh forgets it would also pass on a row that never had any.
    shown.suggestionsForString_inputIndex("4155550100", 10);
    ASSERT_TRUE(shown.previousValue());

    KRPropertyGroup& emails = groupWithValue(kKRPersonEmailProperty, strings({"ann@example.com"}));
    // Only the group and the info change, while the row and its field stay. The reload must
    // therefore replace the keyboard type and remove the suggestion delegate that the phone
    // binding left on the field.
    shown.setPropertyGroup_andInfo(&emails, info(0));
    shown.reloadIfNeeded_reloadFromModel(true, true);
    EXPECT_EQ(shown.textField(), field);
    EXPECT_EQ(field->inputTraits().keyboardType, 7);
    EXPECT_EQ(field->suggestionDelegate(), nullptr);
    EXPECT_EQ(shown.text(), "ann@example.com");
    // The refresh forgets the phone suggestion, and an e-mail row offers none.
    EXPECT_EQ(shown.previousValue(), std::nullopt);
    EXPECT_ASSERTION(shown.suggestionsForString_inputIndex("a", 1), "expected proper cleanup when recycling cells");
}

TEST_F(SimpleRowTest, TabbingLandsOnTheFieldAndLeavesTheRowFromIt) {
    auto& shown = phoneRow({"555 0100"});
    shown.KRTabToNextResponder_fromView(true, nullptr);
    EXPECT_TRUE(shown.textField()->isFirstResponder());
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "did begin"}));
    // The keyboard's next key in the field moves on to the next row.
    EXPECT_FALSE(shown.textField()->tabKeyPressed(true) && shown.textField()->isFirstResponder());
    // The row has a single field, so either direction leaves it. The row reports the direction and
    // leaves finding the neighbouring row to its listener.
    EXPECT_EQ(heard(), std::vector<std::string>{"tab next"});
    shown.textField()->tabKeyPressed(false);
    EXPECT_EQ(heard(), std::vector<std::string>{"tab previous"});
}

TEST_F(SimpleRowTest, AlertRowsOpenTheirPickerAndAreNeverTypedInto) {
    KRPropertyGroup& sounds = group(kKRPersonSoundProperty, {person({})});
    auto& alert = row<KRMultiCellContentView_Simple>(sounds, info(0), true);
    EXPECT_FALSE(alert.wantsLabelDivider());
    EXPECT_EQ(alert.labelDivider(), nullptr);
    EXPECT_EQ(alert.pickerView(), alert.textField());
    // Typing is closed off at each level: the row offers no view to focus, refuses focus itself,
    // and its field takes no touches, which then go to the row.
    EXPECT_EQ(alert.viewForFirstResponder(), nullptr);
    EXPECT_FALSE(alert.canBecomeFirstResponder());
    EXPECT_FALSE(alert.textField()->isUserInteractionEnabled());
    // A touch on the value reaches the delegate (which opens the picker) and the cell.
    const tk::Point onValue = alert.convertPoint_toView(tk::Point(200, 20), nullptr);
    alert.touchesBegan({tk::Touch{onValue}});
    alert.touchesEnded({tk::Touch{onValue}});
    EXPECT_EQ(heard(), (std::vector<std::string>{"began part", "ended part"}));
    EXPECT_FALSE(alert.textField()->isFirstResponder());
    EXPECT_TRUE(alert.shouldSendTouchesToSuperviewForHitView(alert.textField()));
    EXPECT_FALSE(alert.entryFieldShouldBeginEditing(alert.textField()));
}

TEST_F(SimpleRowTest, ARelatedNameRowTakesAPickedName) {
    KRPropertyGroup& related = groupWithValue(kKRPersonRelatedNamesProperty, strings({"Bob"}));
    base::Ref<KRMultiCell> cell = KRMultiCell::initWithStyle_reuseIdentifier(0, "KRMultiCellContentView_RelatedName");
    auto& shown = row<KRMultiCellContentView_RelatedName>(related, info(0), true);
    // The cell has to be set before the setup call, which is given only the row and the provider
    // and yet must place the button on the cell.
    shown.setCell(cell.ptr());
    KRMultiCellContentView_RelatedName::setupRelatedNamesView_withStyleProvider(&shown, provider.get());
    tk::Button* button = shown.accessoryButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(cell->editingAccessoryView(), button);
    EXPECT_EQ(shown.textField()->clearButtonMode(), tk::TextFieldViewModeNever);
    // Made once; a rebuilt field still has no clear button.
    KRMultiCellContentView_RelatedName::setupRelatedNamesView_withStyleProvider(&shown, provider.get());
    EXPECT_EQ(shown.accessoryButton(), button);
    shown.reload();
    EXPECT_EQ(shown.textField()->clearButtonMode(), tk::TextFieldViewModeNever);

    // A picked name is reported just like typed text, as one line with the whole name, though no
    // key was pressed.
    shown.setName("Carol Doe");
    EXPECT_EQ(shown.text(), "Carol Doe");
    EXPECT_EQ(heard(), std::vector<std::string>{"value Carol Doe for -"});
}

}  // namespace
