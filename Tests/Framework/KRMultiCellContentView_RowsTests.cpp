// The legacy card's stacked rows: their geometry (n row heights with a
// divider at each row boundary) measured and laid out by one arithmetic, tab
// order within and out of a row and the row's end of editing, the
// instant-message fields and service picker, the social-profile user name and
// the profile address that follows from it, and the header's name rows.

#include "MultiCellRowFixtures.h"

#include "KRMultiCellContentView_Rows.h"
#include "KRNamePropertyGroup.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::Value;
using person_cell_testing::text;

// Fixture for rows that stack several fields. It builds the stored dictionaries of message and
// profile items and the name groups of the header, and it owns those groups, because the rows are
// made from plain references to them.
class StackedRowTest : public MultiCellRowTest {
protected:
    static base::Dictionary message(const char* username, const char* service) {
        return {{std::string(kKRPersonInstantMessageUsernameKey), Value(username)},
                {std::string(kKRPersonInstantMessageServiceKey), Value(service)}};
    }
    // Without a url the key is left out altogether, so the item has no address rather than an
    // empty one.
    static base::Dictionary profile(const char* username, const char* service, const char* url = nullptr) {
        base::Dictionary value{{std::string(kKRPersonSocialProfileUsernameKey), Value(username)},
                               {std::string(kKRPersonSocialProfileServiceKey), Value(service)}};
        if (url) value.set(std::string(kKRPersonSocialProfileURLKey), Value(url));
        return value;
    }
    // The returned reference stays good when a later call grows the vector, since the vector holds
    // references to groups allocated on their own. The group takes the provider as it is at the
    // call, so a test that wants another one sets it first.
    KRNamePropertyGroup& names(std::vector<base::Ref<KRUIPerson>> people) {
        base::Ref<KRNamePropertyGroup> made = KRNamePropertyGroup::init();
        made->setStyleProvider(provider);
        made->setPeople(std::move(people));
        nameGroups.push_back(made);
        return *made;
    }
    // The base class releases its objects first, so the name groups outlive them.
    void releaseTestObjects() override {
        MultiCellRowTest::releaseTestObjects();
        nameGroups.clear();
    }
    std::vector<base::Ref<KRNamePropertyGroup>> nameGroups;
};

// The expected frames follow from one sum. A field starts 12 points into its 44-point row and is
// 44 - 12 - 11 = 21 high, so the second one is at y 44 + 12 = 56. Across, it starts at 80 + 3 = 83
// and is 300 - 83 - 5 = 212 wide.
TEST_F(StackedRowTest, RowsAreStackedRowHeightsWithADividerAtEachBoundary) {
    KRPropertyGroup& messages = groupWithValue(kKRPersonInstantMessageProperty, dictionaries({message("ann", "Jabber")}));
    KRNamePropertyGroup& name = names({person({{kKRPersonFirstNameProperty, Value("Ann")},
                                               {kKRPersonLastNameProperty, Value("Berg")},
                                               {kKRPersonOrganizationProperty, Value("Fair Co")}})});
    ASSERT_TRUE(messages.instantMessageServiceIsSupported());
    const int64_t nameRows = name.namePropertiesCount();
    // Each of the three properties given above needs a row. The name case takes its field count
    // and height from this number, so further name rows don't break it.
    ASSERT_GE(nameRows, 3);
    // Base provider: rows 44 high, label column 80, value insets (12, 3, 11, 5).
    struct Case {
        const char* name;
        KRAbstractPropertyGroup* group;
        bool editing;
        int64_t fields;
        float height;
        const char* lastField;
    } cases[] = {
        {"message while editing", &messages, true, 2, 88, "(83, 56, 212, 21)"},
        {"message in display", &messages, false, 2, 44, "(83, 12, 212, 21)"},
        {"name rows while editing", &name, true, nameRows, 44.0f * float(nameRows),
         nullptr},  // no label: the value area is the whole width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::Dictionary first = info(0);
        // Name rows belong to no single item, so they are measured with a null info and built with
        // none. The message cases use the info of item 0 for both.
        const bool named = c.group == &name;
        const tk::Size measured = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(300, 10000), c.group, named ? nullptr : &first, provider.get(), c.editing);
        EXPECT_EQ(measured.height, c.height);
        auto& shown = row<KRMultiCellContentView_Rows>(*c.group, named ? std::nullopt : std::optional(first), c.editing);
        // The height measured without a row must be the one the built row takes, or the card would
        // reserve the wrong space for it.
        EXPECT_EQ(shown.frame().size.height, measured.height);
        // Display mode has both message fields and their divider too, although the row is then
        // only one row high.
        ASSERT_EQ(int64_t(shown.entryFields().size()), c.fields);
        ASSERT_EQ(shown.horizontalDividers().size(), size_t(c.fields - 1));
        // The positions below hold only for stacked fields; in display the whole row is 44 points
        // high.
        if (!c.editing) continue;
        // Starts at 1 because there is no divider above the first row. Divider i - 1 lies on the
        // top edge of row i, so divider 0 is at y 44, and the tag is one more than the row number:
        // row 1 has tag 2.
        for (int64_t i = 1; i < c.fields; ++i) {
            EXPECT_EQ(shown.horizontalDividers()[size_t(i - 1)]->frame().origin.y, 44.0f * float(i));
            EXPECT_EQ(shown.entryFieldForRow(i)->tag(), i + 1);
        }
        EXPECT_EQ(shown.valueViewRect().size.height, c.height);
        // The background of a lower field is its own row of the value area.
        KRHighlightingTextField* last = shown.entryFieldForRow(c.fields - 1);
        const tk::Rect value = shown.valueViewRect();
        EXPECT_EQ(text(shown.backgroundRectForView(last)),
                  text(tk::Rect(value.origin.x, 44.0f * float(c.fields - 1), value.size.width, 44)));
        if (c.lastField) {
            EXPECT_EQ(text(shown.entryFieldForRow(c.fields - 1)->frame()), c.lastField);
            // The divider takes the last point of the 80-point label column, x 79 to 80, and runs
            // through all rows: 88 points for two.
            EXPECT_EQ(text(shown.labelDivider()->frame()), base::format("(79, 0, 1, %@)", double(c.height)));
        } else {
            // With no label column the field spans the row less its insets, 300 - 3 - 5 = 292.
            // With three rows the last field would be at y 44 * 2 + 12 = 100.
            EXPECT_EQ(text(shown.entryFieldForRow(c.fields - 1)->frame()),
                      base::format("(3, %@, 292, 21)", double(44 * (c.fields - 1) + 12)));
        }
    }
}

// This provider has separate figures for editing. Two fields measure 100 points, so a row is 50,
// and the second field at y 60 sits 10 points into its own row. Display stays at 44, which shows
// that the editing figures are not used there.
TEST_F(StackedRowTest, EditingFiguresOfAnotherProviderStackTheSameWay) {
    provider = person_cell_testing::RowStyle::create();
    KRPropertyGroup& messages = groupWithValue(kKRPersonInstantMessageProperty, dictionaries({message("ann", "Jabber")}));
    const base::Dictionary first = info(0);
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        const tk::Size measured = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(300, 10000), &messages, &first, provider.get(), editing);
        EXPECT_EQ(measured.height, editing ? 100 : 44);
        auto& shown = row<KRMultiCellContentView_Rows>(messages, first, editing);
        EXPECT_EQ(shown.frame().size.height, measured.height);
        if (editing) {
            EXPECT_EQ(text(shown.entryFieldForRow(1)->frame()), "(88, 60, 206, 31)");
        }
    }
}

TEST_F(StackedRowTest, MessageFieldsReportUnderTheirKeysAndTheServiceOpensAPicker) {
    KRPropertyGroup& messages = groupWithValue(kKRPersonInstantMessageProperty, dictionaries({message("ann", "Jabber")}));
    auto& shown = row<KRMultiCellContentView_IM>(messages, info(0), true);
    KRHighlightingTextField* user = shown.entryFieldForRow(0);
    KRHighlightingTextField* service = shown.entryFieldForRow(1);
    EXPECT_EQ(user->text(), "ann");
    EXPECT_FALSE(service->text().empty());
    // The picker is anchored to the service field itself, not to a view of its own. Its right view
    // is set to show at all times, so it doesn't depend on the field being edited, which it never
    // is.
    EXPECT_EQ(shown.pickerView(), service);
    EXPECT_TRUE(service->rightView());
    EXPECT_EQ(service->rightViewMode(), tk::TextFieldViewModeAlways);
    EXPECT_FALSE(user->rightView());
    EXPECT_EQ(shown.viewForFirstResponder(), user);

    driver->tap(*user);
    ASSERT_TRUE(user->isFirstResponder());
    // Reading the record also empties it, so this call drops what the tap caused and the next
    // check sees only the typed letter.
    heard();
    driver->type("e");
    EXPECT_EQ(heard(), std::vector<std::string>{"value anne for username"});
    // The end of editing names the field's row.
    user->resignFirstResponder();
    EXPECT_EQ(heard(), (std::vector<std::string>{"end field for 0", "end row"}));
    // The service field is touched, never focused.
    EXPECT_FALSE(shown.entryFieldShouldBeginEditing(service));
    // If the group had no text for the item, the comparison would be with a question mark and
    // fail, instead of reading an empty optional.
    EXPECT_EQ(shown.displayText(), messages.displayTextForInfo(info(0)).value_or("?"));
}

TEST_F(StackedRowTest, AMessageWithoutServiceSupportHasOneField) {
    // A source that takes no further instant-message addresses.
    KRTestSourceSeed seed;
    seed.name = "Server";
    seed.hasPolicy = true;
    seed.policyRules = {KRTestPolicyRule{kKRPersonType, kKRPersonInstantMessageProperty, 0, std::nullopt}};
    KRPropertyGroup& messages = groupWithValue(kKRPersonInstantMessageProperty, dictionaries({message("ann", "Jabber")}),
                                               KRTestSeedSource(kinroll.get(), seed));
    // Support depends on the source, not on the item: the same user name and service give two
    // fields in the tests above. The check makes sure that the policy took effect before the row
    // is built.
    ASSERT_FALSE(messages.instantMessageServiceIsSupported());
    auto& shown = row<KRMultiCellContentView_IM>(messages, info(0), true);
    EXPECT_EQ(shown.entryFields().size(), 1u);
    EXPECT_EQ(shown.pickerView(), nullptr);
    EXPECT_EQ(shown.frame().size.height, 44);
}

TEST_F(StackedRowTest, ATouchOnALowerRowFocusesItsField) {
    KRNamePropertyGroup& name = names({person({{kKRPersonFirstNameProperty, Value("Ann")}})});
    auto& shown = row<KRMultiCellContentView_Name>(name, std::nullopt, true);
    ASSERT_GE(shown.entryFields().size(), 2u);
    // y 64 is 20 points into the second row, which spans 44 to 88. The point is converted out of
    // the row's coordinates because the hit test takes touches that are not relative to the row.
    const tk::Point onSecond = shown.convertPoint_toView(tk::Point(100, 44 + 20), nullptr);
    // The hit test has a side effect: besides returning the field it focuses it, so the focus
    // check has to come after this call.
    EXPECT_EQ(shown.hitTestForTouches({tk::Touch{onSecond}}), shown.entryFieldForRow(1));
    EXPECT_TRUE(shown.entryFieldForRow(1)->isFirstResponder());
    // The row now names the focused field, whereas an unfocused message row names its first.
    EXPECT_EQ(shown.viewForFirstResponder(), shown.entryFieldForRow(1));
}

TEST_F(StackedRowTest, TabbingMovesWithinTheRowWithoutEndingItAndLeavesAtEitherEnd) {
    KRNamePropertyGroup& name = names({person({{kKRPersonFirstNameProperty, Value("Ann")}})});
    auto& shown = row<KRMultiCellContentView_Name>(name, std::nullopt, true);
    const size_t n = shown.entryFields().size();
    ASSERT_GE(n, 2u);
    // Backward into the row lands on its last field, forward on its first.
    shown.KRTabToNextResponder_fromView(false, nullptr);
    EXPECT_TRUE(shown.entryFieldForRow(int64_t(n) - 1)->isFirstResponder());
    // The last field still has the focus, so there is nowhere further to go inside the row. The
    // delegate hears "tab next" and no other field begins editing, which is why only one begin is
    // recorded.
    shown.KRTabToNextResponder_fromView(true, nullptr);
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "did begin", "tab next"}));
    shown.entryFieldForRow(0)->becomeFirstResponder();
    heard();

    // From one field to the next: the field's end of editing, not the row's.
    shown.entryFieldForRow(0)->tabKeyPressed(true);
    EXPECT_TRUE(shown.entryFieldForRow(1)->isFirstResponder());
    // The next field is asked before the old one ends, and "end row" must not appear: a delegate
    // that heard it would take the row as finished while the user is still in it.
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "end field for 0", "did begin"}));
    // The mark of a move in progress has to be down again afterwards, since a later end of editing
    // must count as the row's own, as the last step here checks.
    EXPECT_FALSE(shown.isAttemptingFirstResponder());
    // Backward from the first field leaves the row.
    shown.entryFieldForRow(1)->tabKeyPressed(false);
    // The first step back moves from field 1 to field 0, the second finds nothing before it and
    // reports "tab previous". No end is reported for field 0: it keeps the focus until it is
    // resigned below.
    shown.entryFieldForRow(0)->tabKeyPressed(false);
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "end field for 1", "did begin", "tab previous"}));
    // The field's own end of editing, outside a move, ends the row.
    shown.entryFieldForRow(0)->resignFirstResponder();
    EXPECT_EQ(heard(), (std::vector<std::string>{"end field for 0", "end row"}));
}

TEST_F(StackedRowTest, ProfileUserNamesReportTheNameAndTheAddressThatFollows) {
    struct Case {
        const char* name;
        const char* service;
        const char* typed;
        // The expected reports in order: the name first, then the address derived from it. An
        // empty list means that the row must stay silent.
        std::vector<std::string> heard;
    } cases[] = {
        {"twitter drops the at sign",
         "twitter",
         "@ann",
         {"value ann for username", "value https://twitter.com/ann for url (derived)"}},
        {"trimmed",
         "facebook",
         " bob\n",
         {"value bob for username", "value https://www.facebook.com/bob for url (derived)"}},
        {"only spaces report nothing", "twitter", "   ", {}},
        // A cleared field clears the saved name and its address.
        {"cleared", "twitter", "", {"value  for username", "value  for url (derived)"}},
        // A service without public profiles has no address: the old one goes.
        {"no public profile", "Glimchat", "ann", {"value ann for username", "value  for url (derived)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every item starts with a saved name and address, so a case without a new address has an
        // old one to clear, which the row does by reporting an empty value for the url key.
        KRPropertyGroup& profiles = groupWithValue(kKRPersonSocialProfileProperty,
                                                   dictionaries({profile("old", c.service, "https://old.example/old")}));
        auto& shown = row<KRMultiCellContentView_SocialProfile>(profiles, info(0), true);
        KRHighlightingTextField* field = shown.entryFieldForRow(0);
        EXPECT_EQ(field->text(), "old");
        // The text is set whole and the change handler called directly, so a case yields one set
        // of reports for its final text instead of one for each character.
        field->setText(c.typed);
        shown.textFieldTextDidChange(field);
        EXPECT_EQ(heard(), c.heard);
    }
}

// Covers the other half of the cleared case: the reports are read back from the record and written
// into the group, where an empty value has to remove its key rather than be stored as an empty
// string.
TEST_F(StackedRowTest, WritingWhatAClearedProfileFieldReportsDropsTheOldNameAndAddress) {
    KRPropertyGroup& profiles = groupWithValue(kKRPersonSocialProfileProperty,
                                               dictionaries({profile("ann", "Glimchat", "x-orvane:profile:old")}));
    auto& shown = row<KRMultiCellContentView_SocialProfile>(profiles, info(0), true);
    KRHighlightingTextField* field = shown.entryFieldForRow(0);
    field->setText("");
    shown.textFieldTextDidChange(field);
    // What the card's delegate does with the reports: each value into the group under its key.
    for (const std::string& line : heard()) {
        const size_t valueEnd = line.find(" for ");
        ASSERT_NE(valueEnd, std::string::npos) << line;
        // "value " is 6 characters long, so the value starts there. In "value  for username" the
        // separator is also found at 6, which gives an empty value, and the key starts 5
        // characters later.
        const std::string value = line.substr(6, valueEnd - 6);
        std::string key = line.substr(valueEnd + 5);
        // Cuts the " (derived)" mark off the address report. The name report has no space after
        // its key and stays whole.
        key = key.substr(0, key.find(' '));
        profiles.setValue_forKey_forIndex(Value(value), key, 0);
    }
    const Value stored = profiles.propertyValueAtIndex(0);
    // With both entries gone the group may not hold a dictionary at all; that is accepted too,
    // since neither key can then be present.
    if (const base::Dictionary* value = stored.asDictionary()) {
        EXPECT_FALSE(value->contains(kKRPersonSocialProfileUsernameKey));
        EXPECT_FALSE(value->contains(kKRPersonSocialProfileURLKey));
    }
    // Dropping the entries has to count as an edit, or the cleared profile would not be seen as a
    // change to save.
    EXPECT_TRUE(profiles.hasChanges());
}

TEST_F(StackedRowTest, ProfileFieldsOfTwitterAndOfReadonlyItems) {
    KRPropertyGroup& twitter = groupWithValue(kKRPersonSocialProfileProperty, dictionaries({profile("ann", "Twitter")}));
    auto& shown = row<KRMultiCellContentView_SocialProfile>(twitter, info(0), true);
    KRHighlightingTextField* field = shown.entryFieldForRow(0);
    // The at sign is a label beside the text, not part of it, in keeping with the reports, which
    // drop a typed one. The cast gives null for a missing view or one of another type, and the
    // next line stops the test then.
    auto* prefix = dynamic_cast<tk::Label*>(field->leftView());
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->text(), "@");
    EXPECT_FALSE(field->placeholder().empty());
    // Calls the handler directly, without real focus: beginning to edit is what removes the
    // placeholder.
    shown.textFieldDidBeginEditing(field);
    EXPECT_EQ(field->placeholder(), "");

    KRPropertyGroup& readonly =
        groupWithValue(kKRPersonSocialProfileProperty, dictionaries({profile("bob", "facebook")}), readonlySource());
    // Although the row is built for editing, the field of a readonly item holds the row's display
    // text, where an editable one holds the bare user name.
    auto& locked = row<KRMultiCellContentView_SocialProfile>(readonly, info(0, false), true);
    EXPECT_FALSE(locked.displayText().empty());
    EXPECT_EQ(locked.entryFieldForRow(0)->text(), locked.displayText());
    EXPECT_EQ(locked.entryFieldForRow(0)->leftView(), nullptr);
}

// The label and the fields exist side by side in both modes and only their alpha changes, so one
// row can be switched to editing and back without being rebuilt.
TEST_F(StackedRowTest, DisplayAndEditingShowEitherTheTextOrTheFields) {
    KRPropertyGroup& messages = groupWithValue(kKRPersonInstantMessageProperty, dictionaries({message("ann", "Jabber")}));
    auto& shown = row<KRMultiCellContentView_IM>(messages, info(0), false);
    ASSERT_TRUE(shown.displayLabel());
    EXPECT_EQ(shown.displayLabel()->alpha(), 1);
    EXPECT_EQ(shown.entryFieldForRow(0)->alpha(), 0);
    shown.setEditing(true);
    EXPECT_EQ(shown.displayLabel()->alpha(), 0);
    EXPECT_EQ(shown.entryFieldForRow(0)->alpha(), 1);
    EXPECT_EQ(shown.horizontalDividers().front()->alpha(), 1);
    shown.setEditing(false);
    EXPECT_EQ(shown.entryFieldForRow(1)->alpha(), 0);
    // Frames are only up to date after layout, so it is forced before they are read. The label
    // then starts at 80 + 3 = 83, where the fields do.
    shown.layoutIfNeeded();
    EXPECT_EQ(shown.displayLabel()->frame().origin.x, 83);
    EXPECT_EQ(shown.frame().size.height, 44);
}

TEST_F(StackedRowTest, NameRowsOfDifferingLinkedNamesShowTheClearButtonUntilTyping) {
    KRNamePropertyGroup& name = names(
        {person({{kKRPersonFirstNameProperty, Value("Anna")}}), person({{kKRPersonFirstNameProperty, Value("Ann")}})});
    // The row is looked up rather than assumed, because its number depends on which name
    // properties the group shows.
    const int64_t firstRow = name.rowForProperty(kKRPersonFirstNameProperty);
    ASSERT_TRUE(name.showsMultipleValuePlaceholderAtRow(firstRow));
    auto& shown = row<KRMultiCellContentView_Name>(name, std::nullopt, true);
    EXPECT_EQ(shown.label(), nullptr);
    KRHighlightingTextField* field = shown.entryFieldForRow(firstRow);
    // The differing names show as the placeholder, over an empty field.
    EXPECT_EQ(field->text(), "");
    // This is the field's setting and holds before any focus; whether the button is due on the
    // empty field is checked once the field is being edited.
    EXPECT_TRUE(field->showsClearButtonWhenEmpty());
    driver->tap(*field);
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->shouldShowClearButtonOnEmptyField());
    heard();
    driver->type("B");
    // The first letter replaces the differing names with one value, so the setting is gone. The
    // report carries the row number as its key, unlike message and profile fields, which use a
    // property key.
    EXPECT_FALSE(field->showsClearButtonWhenEmpty());
    EXPECT_EQ(heard(), std::vector<std::string>{base::format("value B for %@", firstRow)});
}

}  // namespace
