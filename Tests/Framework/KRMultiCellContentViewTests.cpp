// The legacy card's row view: the row class for each property and the reuse
// identifiers, binding and rebinding to a group, the colours of the row's
// states, touch routing, the entry-field protocol and leaving a row by tab.

#include "MultiCellRowFixtures.h"

#include "KRMultiCellContentView_Rows.h"
#include "KRMultiCellContentView_Simple.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::Value;

// Row building, groups and the recorder come from the base fixture. heard() hands over the events
// recorded so far and empties the record, so a bare call to it discards what came before.
class MultiCellContentViewTest : public MultiCellRowTest {};

TEST_F(MultiCellContentViewTest, RowClassFollowsTheProperty) {
    // Properties edited in a single plain field share the Simple row, birthday and other dates
    // share the Date row, and the first name and organisation share the Name row. The id -1, which
    // stands for no particular property here, falls back to Simple.
    struct Case {
        KRPropertyID property;
        const char* rowClass;
    } cases[] = {
        {-1, "KRMultiCellContentView_Simple"},
        {kKRPersonPhoneProperty, "KRMultiCellContentView_Simple"},
        {kKRPersonEmailProperty, "KRMultiCellContentView_Simple"},
        {kKRPersonURLProperty, "KRMultiCellContentView_Simple"},
        {kKRPersonSoundProperty, "KRMultiCellContentView_Simple"},
        {kKRPersonNoteProperty, "KRMultiCellContentView_Note"},
        {kKRPersonAddressProperty, "KRMultiCellContentView_Address"},
        {kKRPersonBirthdayProperty, "KRMultiCellContentView_Date"},
        {kKRPersonDateProperty, "KRMultiCellContentView_Date"},
        {kKRPersonRelatedNamesProperty, "KRMultiCellContentView_RelatedName"},
        {kKRPersonInstantMessageProperty, "KRMultiCellContentView_IM"},
        {kKRPersonSocialProfileProperty, "KRMultiCellContentView_SocialProfile"},
        {kKRPersonFirstNameProperty, "KRMultiCellContentView_Name"},
        {kKRPersonOrganizationProperty, "KRMultiCellContentView_Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // The lookup and the initialiser are checked apart: the base class's initialiser has to
        // return an instance of the subclass that the lookup names, not of the base class.
        EXPECT_STREQ(KRMultiCellContentView::classForProperty(c.property).name, c.rowClass);
        base::Ref<KRMultiCellContentView> made = KRMultiCellContentView::initWithFrame_property(tk::Rect(), c.property);
        EXPECT_STREQ(made->viewClass().name, c.rowClass);
        EXPECT_EQ(made->property(), c.property);
        // A new row starts out needing a reload, because it has no content until it is bound to a
        // group.
        EXPECT_TRUE(made->needsReload());
        EXPECT_TRUE(made->clipsToBounds());
    }
    // Leaving the property out gives the same row class as passing -1.
    EXPECT_STREQ(KRMultiCellContentView::initWithFrame(tk::Rect())->viewClass().name, "KRMultiCellContentView_Simple");
}

TEST_F(MultiCellContentViewTest, ReuseIdentifiersTellAddressCountriesApart) {
    // The two addresses differ in nothing but their country code, so a difference between the
    // identifiers can come from nowhere else.
    auto address = [](const char* code) {
        return base::Dictionary{{std::string(kKRPersonAddressStreetKey), Value("1 Main St")},
                                {std::string(kKRPersonAddressCountryCodeKey), Value(code)}};
    };
    KRPropertyGroup& addresses = group(
        kKRPersonAddressProperty, {person({{kKRPersonAddressProperty, dictionaries({address("us"), address("de")})}})});
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100"}));
    // Both infos are used with the same address group. The index picks the item, and the item's
    // country code becomes the suffix: item 0 gives "-us" and item 1 gives "-de".
    const base::Dictionary first = info(0), second = info(1);
    EXPECT_EQ(KRMultiCellContentView::reuseIdentifierForPropertyGroup_info(&addresses, &first),
              "KRMultiCellContentView_Address-us");
    EXPECT_EQ(KRMultiCellContentView::reuseIdentifierForPropertyGroup_info(&addresses, &second),
              "KRMultiCellContentView_Address-de");
    // A phone row looks the same for every item, so its identifier is the bare class name without
    // a suffix.
    EXPECT_EQ(KRMultiCellContentView::reuseIdentifierForPropertyGroup_info(&phones, &first),
              "KRMultiCellContentView_Simple");
}

TEST_F(MultiCellContentViewTest, BindingRefusesAGroupTheRowCannotShow) {
    KRPropertyGroup& messages =
        groupWithValue(kKRPersonInstantMessageProperty,
                       dictionaries({{{std::string(kKRPersonInstantMessageUsernameKey), Value("ann")},
                                      {std::string(kKRPersonInstantMessageServiceKey), Value("Jabber")}}}));
    KRPropertyGroup& emails = groupWithValue(kKRPersonEmailProperty, strings({"ann@example.com"}));
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100"}));

    base::Ref<KRMultiCellContentView> email =
        KRMultiCellContentView::initWithFrame_property(tk::Rect(), kKRPersonEmailProperty);
    // An instant message has its own row class, so the single-field e-mail row must refuse the
    // group instead of showing it wrongly.
    EXPECT_ASSERTION(email->setPropertyGroup_andInfo(&messages, info(0)), "incompatible reuse scheme");
    // Every single-field row takes a phone group, and a phone row any group.
    email->setPropertyGroup_andInfo(&phones, info(0));
    // Binding replaces the property the row was made with. The row now counts as a phone row, and
    // it is in that role that it takes the e-mail group next.
    EXPECT_EQ(email->property(), kKRPersonPhoneProperty);
    email->setPropertyGroup_andInfo(&emails, info(0));
    EXPECT_EQ(email->property(), kKRPersonEmailProperty);

    base::Ref<KRMultiCellContentView> im =
        KRMultiCellContentView::initWithFrame_property(tk::Rect(), kKRPersonInstantMessageProperty);
    EXPECT_ASSERTION(im->setPropertyGroup_andInfo(&phones, info(0)), "incompatible reuse scheme");
    // The refusal comes before anything is stored: a row that was never bound still has no group
    // afterwards.
    EXPECT_EQ(im->propertyGroup(), nullptr);
}

TEST_F(MultiCellContentViewTest, ColoursFollowTheRowState) {
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProvider();
    // Compares colours by value, and a null on either side counts as a mismatch, so a colour that
    // was never set cannot pass by being missing from both.
    auto same = [](const base::RefPtr<tk::Color>& a, const base::RefPtr<tk::Color>& b) {
        return a && b && a->isEqual(b.get());
    };
    // The flags say how the row is set up and the last three colours what it must show. Read
    // together, the cases show that a read-only item is dimmed while editing but not in display,
    // and that importance has no effect unless the row is emphasised as well.
    struct Case {
        const char* name;
        KRPropertyID property;
        bool editing, writable, emphasized, important;
        base::RefPtr<tk::Color> value, highlighted, label;
    } cases[] = {
        {"phone in display", kKRPersonPhoneProperty, false, true, false, false, p->cardValueTextColor(),
         p->cardValueHighlightedTextColor(), p->cardLabelTextColor()},
        {"e-mail is tappable in display", kKRPersonEmailProperty, false, true, false, false, p->cardValueTappableColor(),
         p->cardValueHighlightedTextColor(), p->cardLabelTextColor()},
        {"e-mail while editing", kKRPersonEmailProperty, true, true, false, false, p->cardValueTextColor(),
         p->cardValueHighlightedTextColor(), p->cardLabelEditingTextColor()},
        {"read-only half while editing", kKRPersonPhoneProperty, true, false, false, false,
         p->cardValueDisabledTextColor(), p->cardValueHighlightedTextColor(), p->cardLabelDisabledTextColor()},
        {"read-only in display", kKRPersonPhoneProperty, false, false, false, false, p->cardValueTextColor(),
         p->cardValueHighlightedTextColor(), p->cardLabelTextColor()},
        {"emphasised", kKRPersonPhoneProperty, false, true, true, false, p->personValueEmphasizedColor(),
         p->personValueEmphasizedHighlightColor(), p->cardLabelTextColor()},
        {"emphasised and important", kKRPersonPhoneProperty, false, true, true, true, p->personValueImportantColor(),
         p->personValueImportantHighlightColor(), p->cardLabelTextColor()},
        {"important alone", kKRPersonPhoneProperty, false, true, false, true, p->cardValueTextColor(),
         p->cardValueHighlightedTextColor(), p->cardLabelTextColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRPropertyGroup& shown =
            groupWithValue(c.property, strings({c.property == kKRPersonPhoneProperty ? "555 0100" : "ann@example.com"}));
        // Whether the item can be written travels in the info, while editing is a state of the
        // row, so the two can be combined freely.
        auto& made = row<KRMultiCellContentView_Simple>(shown, info(0, c.writable), c.editing);
        // Both flags are set after the row has been built, so the field that already exists has to
        // pick up the new colour, which is checked on the field itself below.
        made.setEmphasized(c.emphasized);
        made.setImportant(c.important);
        EXPECT_TRUE(same(made.displayTextColor(), c.value));
        EXPECT_TRUE(same(made.displayHighlightedTextColor(), c.highlighted));
        EXPECT_TRUE(same(made.textField()->textColor(), c.value));
        ASSERT_TRUE(made.label());
        EXPECT_TRUE(same(made.label()->textColor(), c.label));
        EXPECT_TRUE(made.labelDivider());
        // The divider exists in both states and is merely hidden by its alpha in display, so
        // switching to editing can fade it in.
        EXPECT_EQ(made.labelDivider()->alpha(), c.editing ? 1 : 0);
    }
}

TEST_F(MultiCellContentViewTest, RebindingToTheSameInfoKeepsTheRow) {
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100", "555 0199"}));
    auto& made = row<KRMultiCellContentView_Simple>(phones, info(0), false);
    // Remembered to tell a field that was refilled from one that was replaced.
    KRHighlightingTextField* field = made.textField();
    made.setPropertyGroup_andInfo(&phones, info(0));
    // Moves the row from item 0 to item 1 of the same group, which calls for new text but not for
    // a new field.
    made.setPropertyGroup_andInfo(&phones, info(1));
    made.reloadIfNeeded_reloadFromModel(true, true);
    // Nothing asks for a rebuild: the field stays and shows the other item.
    EXPECT_EQ(made.textField(), field);
    // The expected text goes through the phone formatter as well, so the check does not depend on
    // how numbers are written.
    EXPECT_EQ(made.text(), KRPhoneFormatting::krCopyPhoneNumberFromString("555 0199"));
    // Binding and refreshing report nothing.
    EXPECT_TRUE(heard().empty());
}

TEST_F(MultiCellContentViewTest, TouchesOnTheLabelSelectTheCellAndOnAnEditingFieldReachTheDelegate) {
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100"}));
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        auto& made = row<KRMultiCellContentView_Simple>(phones, info(0), editing);
        // The names are worked out from this round's row, so the function has to be installed
        // again for each new row.
        recorder->partName = [&made](tk::View* part) {
            return part == made.label() ? "label" : part == made.textField() ? "field" : "other";
        };
        // The points are chosen in the row's own coordinates, x 10 on the label and x 200 on the
        // value, and then converted for the touches.
        const tk::Point onLabel = made.convertPoint_toView(tk::Point(10, 20), nullptr);
        const tk::Point onValue = made.convertPoint_toView(tk::Point(200, 20), nullptr);
        made.touchesBegan({tk::Touch{onLabel}});
        made.touchesEnded({tk::Touch{onLabel}});
        made.touchesBegan({tk::Touch{onValue}});
        made.touchesCancelled({tk::Touch{onValue}});
        // While editing, a touch on the value first makes the field the first responder, so the
        // two begin events come before "began field". In display the start of a touch is not
        // reported, just its end or cancellation.
        if (editing)
            EXPECT_EQ(heard(), (std::vector<std::string>{"began label", "ended label", "should begin", "did begin",
                                                         "began field", "cancelled field"}));
        else EXPECT_EQ(heard(), (std::vector<std::string>{"ended label", "cancelled field"}));
        EXPECT_EQ(made.shouldSendTouchesToSuperviewForHitView(made.label()), true);
        // A touch on the label goes to the cell in both states. One on the field goes there in
        // display, but stays with the field while editing so that text can be entered.
        EXPECT_EQ(made.shouldSendTouchesToSuperviewForHitView(made.textField()), !editing);
        EXPECT_EQ(made.textField()->isFirstResponder(), editing);
        // Ends the editing that the touch started and throws away the events this causes, so
        // nothing leaks into another round.
        window->endEditing(true);
        heard();
    }
}

TEST_F(MultiCellContentViewTest, EntryFieldsAskTheRowBeforeTheDelegate) {
    KRPropertyGroup& phones = groupWithValue(kKRPersonPhoneProperty, strings({"555 0100"}));
    auto& display = row<KRMultiCellContentView_Simple>(phones, info(0), false);
    // A row in display turns the field down by itself, before any delegate is asked.
    EXPECT_FALSE(display.entryFieldShouldBeginEditing(display.textField()));
    auto& editing = row<KRMultiCellContentView_Simple>(phones, info(0), true);
    editing.setAllowsEditing(false);
    EXPECT_FALSE(editing.entryFieldShouldBeginEditing(editing.textField()));
    // Neither refusal above reached the delegate; both the display state and the editing switch
    // are checked first.
    EXPECT_TRUE(heard().empty());
    editing.setAllowsEditing(true);
    recorder->allowsBeginning = false;
    // With the row willing, the question goes on to the delegate, and its refusal is final.
    EXPECT_FALSE(editing.entryFieldShouldBeginEditing(editing.textField()));
    EXPECT_EQ(heard(), std::vector<std::string>{"should begin"});

    editing.setShouldIgnoreEndEditing(true);
    // While the flag is set the field may not give up editing; clearing it restores the normal
    // answer.
    EXPECT_FALSE(editing.entryFieldShouldEndEditing(editing.textField()));
    editing.setShouldIgnoreEndEditing(false);
    EXPECT_TRUE(editing.entryFieldShouldEndEditing(editing.textField()));

    // Return in a row's only field moves on to the next row and inserts nothing.
    recorder->allowsBeginning = true;
    // The delegate has to allow beginning again, or the field could not become first responder.
    // The events this causes are discarded so that the return key is heard alone.
    ASSERT_TRUE(editing.textField()->becomeFirstResponder());
    heard();
    EXPECT_FALSE(editing.entryFieldShouldReturn(editing.textField()));
    EXPECT_EQ(heard(), std::vector<std::string>{"tab next"});
    // One call reports the end of the field and then the end of the row. The key passed is an
    // empty Value, which the record shows as "-".
    editing.entryField_didEndEditingForKey(editing.textField(), Value());
    EXPECT_EQ(heard(), (std::vector<std::string>{"end field for -", "end row"}));
}

}  // namespace
