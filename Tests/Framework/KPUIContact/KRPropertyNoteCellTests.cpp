#include "KPUIContact/KRPropertyNoteCell.h"

#include "CardControllerStandIn.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using base::Ref;
using base::RefPtr;

class KRPropertyNoteCellTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        controller = CardControllerStandIn::create();
    }
    void releaseTestObjects() override {
        controller->forget();
        controller = nullptr;
    }

    // Saving gives the contact a record ID, which storedNote needs to find it again. A failed save
    // is reported by EXPECT_TRUE, but the contact is still returned and the test goes on.
    Ref<KPMutableContact> savedContact(const std::string& note) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName("Ann");
        contact->setNote(note);
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    // An empty contact list is enough for tests that measure or colour the row. The saving tests
    // pass the contacts that the edit has to reach.
    static Ref<KRPropertyGroupItem> noteRow(const std::string& note, const KPContacts& contacts) {
        Ref<KPLabeledValue> value = KPLabeledValue::labeledValueWithLabel_value(std::nullopt, base::Value(note));
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contacts(value.ptr(), "note", contacts);
    }
    Ref<KRPropertyNoteCell> cellFor(const Ref<KRPropertyGroupItem>& item) {
        Ref<KRPropertyNoteCell> cell = KRPropertyNoteCell::initWithStyle_reuseIdentifier(0, "KRPropertyNoteCell");
        cell->setFrame(tk::makeRect(0, 0, 320, 88));
        cell->setDelegate(controller.get());
        cell->setPresentingDelegate(controller.get());
        cell->setPropertyItem(item.ptr());
        return cell;
    }
    // Each call opens its own handle, so a change that was not saved cannot show up in the result.
    // A record that is not found gives "(gone)", which no test uses as a note, so a lost record
    // cannot pass for an empty note.
    std::string storedNote(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        RefPtr<KPContact> stored =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        return stored ? stored->note() : std::string("(gone)");
    }

    RefPtr<CardControllerStandIn> controller;
};

// The expected height is rebuilt from the cell's own fonts, margins and padding, so the test does
// not depend on what a given font measures.
TEST_F(KRPropertyNoteCellTests, HeightFollowsTheTextAndTakesATrailingLineFeedOff) {
    const float width = 320;
    struct Case {
        const char* note;
        bool endsWithLineFeed;
    };
    // The flag looks at the last character alone. "First line\nsecond line" has a line feed inside
    // and keeps its full height, while "Two line feeds\n\n" loses one leading, not two.
    const Case cases[] = {
        {"", false},
        {"Met at the harbour.", false},
        {"First line\nsecond line", false},
        {"Ends with a line feed\n", true},
        {"Two line feeds\n\n", true},
        {"A note long enough to wrap over several lines of the row, since it goes on and on about the "
         "time we met at the harbour and what was said there.",
         false},
    };
    for (const Case& c : cases) {
        Ref<KRPropertyNoteCell> cell = cellFor(noteRow(c.note, {}));
        const tk::Font& labelFont = *cell->labelLabel()->font();
        const tk::Font& textFont = *cell->textView()->font();
        // The text gets less than the row's width: with margins of 15 on both sides, for example,
        // 320 - 15 - 15 - 15 leaves 275 points. Measuring with another width would wrap the long
        // note differently and change the height.
        const float available = width - cell->leftContentMargin() - cell->rightContentMargin() - 15;
        const float fitting =
            cell->textView()->sizeThatFits(tk::Size{available, std::numeric_limits<float>::max()}).height;
        const float p = KRPropertyCell::labelsPadding();
        // The text view's top inset is -3, which adds 3 points.
        const float expected = labelFont.capHeight() + fitting - (c.endsWithLineFeed ? textFont.leading() : 0) + 2 * p +
                               37 + textFont.descender() + 3;
        const tk::Size size = cell->sizeThatFits(tk::Size{width, 0});
        // The height is a sum of float font metrics and is compared with a small tolerance. The
        // width must come back exactly as it was passed in.
        EXPECT_FLOAT_EQ(size.height, expected) << '"' << c.note << '"';
        EXPECT_EQ(size.width, width);
    }
    // A longer note never measures shorter, a trailing line feed included.
    EXPECT_GT(cellFor(noteRow("One\nTwo", {}))->sizeThatFits({width, 0}).height,
              cellFor(noteRow("One", {}))->sizeThatFits({width, 0}).height);
    // Equal heights are allowed here, because taking off the leading can cancel the line that the
    // final line feed adds.
    EXPECT_GE(cellFor(noteRow("One\n", {}))->sizeThatFits({width, 0}).height,
              cellFor(noteRow("One", {}))->sizeThatFits({width, 0}).height);
}

// A note is held by one of two views: the text view while editing is allowed, the value label
// otherwise. The view not in use is hidden and also emptied, so no old text stays behind in it.
TEST_F(KRPropertyNoteCellTests, WithoutEditingTheValueLabelShowsAndMeasuresTheNote) {
    const std::string note = "Met at the harbour.\nLikes sailing.";
    Ref<KRPropertyNoteCell> cell = cellFor(noteRow(note, {}));
    ASSERT_TRUE(cell->allowsEditing());
    EXPECT_FALSE(cell->textView()->isHidden());
    EXPECT_TRUE(cell->textView()->isEditable());
    EXPECT_EQ(cell->textView()->text(), note);
    EXPECT_TRUE(cell->valueLabel()->isHidden());
    EXPECT_EQ(cell->valueLabel()->text(), "");
    // This reference belongs to the state before the switch and is not used after it. The set is
    // fetched again below, since switching modes makes a new one.
    const auto& editableSet = cell->contentViewConstraints();
    EXPECT_TRUE(std::any_of(editableSet.begin(), editableSet.end(),
                            [&](const auto& c) { return c->firstItem() == cell->textView(); }));

    cell->setAllowsEditing(false);
    EXPECT_TRUE(cell->textView()->isHidden());
    EXPECT_FALSE(cell->textView()->isEditable());
    EXPECT_EQ(cell->textView()->text(), "");
    EXPECT_FALSE(cell->valueLabel()->isHidden());
    EXPECT_EQ(cell->valueLabel()->text(), note);
    EXPECT_EQ(cell->valueLabel()->numberOfLines(), 0);
    // The constraint set was made again, now for the value label.
    const auto& labelSet = cell->contentViewConstraints();
    EXPECT_TRUE(std::none_of(labelSet.begin(), labelSet.end(),
                             [&](const auto& c) { return c->firstItem() == cell->textView(); }));
    EXPECT_TRUE(std::any_of(labelSet.begin(), labelSet.end(), [&](const auto& c) {
        return c->firstItem() == cell->valueLabel() && c->firstAttribute() == tk::LayoutAttributeTrailing;
    }));

    const float width = 320;
    const float available = width - cell->leftContentMargin() - cell->rightContentMargin() - 15;
    // In label mode the height has no terms for the inset, the descender or a trailing line feed.
    // With a cap height of 10, a text height of 40 and a padding of 8 it would be 10 + 40 + 3 * 8
    // = 74.
    EXPECT_FLOAT_EQ(cell->sizeThatFits({width, 0}).height,
                    cell->labelLabel()->font()->capHeight() +
                        cell->valueLabel()->sizeThatFits(tk::Size{available, 0}).height +
                        3 * KRPropertyCell::labelsPadding());
}

// The row listens to the notes colour key alone. The second half passes blue under the general
// foreground key and expects both label and text to ignore it. The value colour goes to the text
// view and the value label alike, so it is right in either mode.
TEST_F(KRPropertyNoteCellTests, NotesColourKeyColoursLabelAndText) {
    Ref<KRPropertyNoteCell> cell = cellFor(noteRow("Hello", {}));
    Ref<tk::Color> red = tk::Color::colorWithRed_green_blue_alpha(1, 0, 0, 1);
    base::Dictionary attributes;
    attributes.set(KRNotesAttributeTextColor, base::Value(RefPtr<base::Object>(red.ptr())));
    cell->setLabelTextAttributes(attributes);
    cell->setValueTextAttributes(attributes);
    EXPECT_TRUE(tk::colorsEqual(cell->labelLabel()->textColor(), red.ptr()));
    EXPECT_TRUE(tk::colorsEqual(cell->textView()->textColor(), red.ptr()));
    EXPECT_TRUE(tk::colorsEqual(cell->valueLabel()->textColor(), red.ptr()));

    // Without the key: the separator colour for the label, the card's value colour for the text.
    Ref<tk::Color> blue = tk::Color::colorWithRed_green_blue_alpha(0, 0, 1, 1);
    base::Dictionary plain;
    plain.set(TextAttributes::kForegroundColorAttribute, base::Value(RefPtr<base::Object>(blue.ptr())));
    cell->setLabelTextAttributes(plain);
    cell->setValueTextAttributes(plain);
    EXPECT_TRUE(tk::colorsEqual(cell->labelLabel()->textColor(), KRUIDefaultColors::cardCellSeparatorColor().get()));
    EXPECT_TRUE(tk::colorsEqual(cell->textView()->textColor(), KRUIDefaultColors::cardValueTextColor().get()));
    // A change of tint must not repaint the label, which keeps the separator colour.
    cell->tintColorDidChange();
    EXPECT_TRUE(tk::colorsEqual(cell->labelLabel()->textColor(), KRUIDefaultColors::cardCellSeparatorColor().get()));
}

TEST_F(KRPropertyNoteCellTests, TypingIsNotUndoneByTheRefreshAndEndingSavesOnlyContactsInADatabase) {
    Ref<KPMutableContact> saved = savedContact("Old");
    // A linked contact that belongs to no database: asking it to save would be a programming error.
    Ref<KPMutableContact> loose = KPMutableContact::contact();
    loose->setNote("Old");
    // Both contacts stand behind the same row, so ending the edit has to update both objects but
    // save just the one that has a database.
    Ref<KRPropertyGroupItem> row = noteRow("Old", {saved, loose});
    Ref<KRPropertyNoteCell> cell = cellFor(row);
    window->addSubview(cell.ptr());
    ASSERT_TRUE(cell->shouldPerformDefaultAction());
    cell->performDefaultAction();
    ASSERT_TRUE(cell->textView()->isFirstResponder());
    // Typed at the start: a refresh that set the text again would move the caret to the end.
    cell->textView()->setSelectedRange(base::Range{0, 0});
    // The eight characters are typed one by one, so eight values reach the delegate. The last one
    // holds the whole text, "New and Old", and not just the typed part.
    driver->type("New and ");
    driver->settle();
    // Every change went to the delegate, whose refresh left the text view alone.
    ASSERT_EQ(controller->values.size(), 8u);
    EXPECT_EQ(controller->values.back().item.get(), row.ptr());
    EXPECT_EQ(*controller->values.back().value.asString(), "New and Old");
    EXPECT_EQ(cell->textView()->text(), "New and Old");
    // Nothing reaches the database before editing ends.
    EXPECT_EQ(storedNote(saved->recordID()), "Old");

    // Giving up first responder ends the editing, and the save follows from that.
    cell->textView()->resignFirstResponder();
    driver->settle();
    EXPECT_EQ(storedNote(saved->recordID()), "New and Old");
    // The contact without a database gets the new text in memory and still belongs to no database
    // afterwards.
    EXPECT_EQ(loose->note(), "New and Old");
    EXPECT_FALSE(loose->kinroll());
    cell->removeFromSuperview();
}

// In edit mode, ending the typing updates the row's item but leaves the database alone. Done is
// not pressed here, so the stored note stays "Old" while the item already reads "Old!".
TEST_F(KRPropertyNoteCellTests, EndingInEditModeLeavesSavingToDone) {
    Ref<KPMutableContact> saved = savedContact("Old");
    Ref<KRPropertyNoteCell> cell = cellFor(noteRow("Old", {saved}));
    window->addSubview(cell.ptr());
    cell->setEditing_animated(true, false);
    ASSERT_TRUE(cell->shouldPerformDefaultAction());
    cell->performDefaultAction();
    // The caret is not moved first, so the "!" lands after the existing text.
    driver->type("!");
    cell->textView()->resignFirstResponder();
    driver->settle();
    EXPECT_EQ(storedNote(saved->recordID()), "Old");
    EXPECT_EQ(cell->propertyItem()->displayValue().value_or(""), "Old!");
    cell->removeFromSuperview();
}

}  // namespace
