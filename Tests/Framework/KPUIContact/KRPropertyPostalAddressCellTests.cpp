// A postal address added and edited on the current person card, end to end:
// Edit, the add row, the country picker, typing over both street rows and
// the city, Done; then the database, read through a fresh handle.

#include "CardControllerStandIn.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRCountryPickerController.h"
#include "KPUIContact/KRPostalAddressEditorView.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRPropertyPostalAddressCell.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRCapabilitiesManager.h"
#include "Base/RunLoop.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Selector.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

const std::string kAddresses(KPContactPostalAddressesProperty);

// Hears the editor's events in order.
class EditorEvents final : public base::Object {
public:
    // The sender is ignored, because the test compares just the order in which the two kinds of
    // event arrive.
    void valueChanged(base::Object*) { events.push_back("value"); }
    void layoutChanged(base::Object*) { events.push_back("layout"); }
    std::vector<std::string> events;
};

class KRPropertyPostalAddressCellTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        listener = base::adoptRef(new EditorEvents);
    }
    void releaseTestObjects() override {
        listener = nullptr;
        navigation = nullptr;
        card = nullptr;
        // The capabilities manager is shared and outlives the fixture, so it is reset here to keep
        // one test's state out of the next.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // The person is read again by record ID, so the card edits its own contact object and not the
    // one the test holds. The person must have been saved first, since releaseNonNull() needs a
    // record that was found.
    void show(const KPContact& person) {
        Ref<KPContact> unified =
            KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), person.recordID())).releaseNonNull();
        card = KRContactViewController::initWithContact(unified);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // The same button starts editing and, while the card is editing, finishes it, so each test
    // calls this twice. The action is sent straight to the button's target. A failed ASSERT leaves
    // this helper but not the calling test.
    void tapRightButton() {
        tk::BarButtonItem* item = card->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    // Taps the add row of the addresses, as a person does.
    void tapAddAddress() {
        // Row 0 has to be the placeholder, so this helper works only while the person has no
        // address row yet. The row is scrolled into view and laid out before the tap.
        const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kAddresses));
        ASSERT_GE(section, 0);
        ASSERT_TRUE(dynamic_cast<KRPropertyPlaceholderItem*>(card->_itemAtIndexPath(tk::IndexPath{section, 0})));
        KRContactView* table = card->contactView();
        table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, 0}, tk::TableViewScrollPositionTop,
                                                                false);
        table->layoutIfNeeded();
        table->tapRowAtIndexPath(tk::IndexPath{section, 0});
        driver->settle();
    }
    // Scrolls and lays out first, so that the wanted row is in view and has its cell. The result
    // is null when there is no cell or it is of another class, so callers check it before use.
    KRPropertyPostalAddressCell* addressCell(int64_t row) {
        const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kAddresses));
        KRContactView* table = card->contactView();
        table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, row},
                                                                tk::TableViewScrollPositionTop, false);
        table->layoutIfNeeded();
        return dynamic_cast<KRPropertyPostalAddressCell*>(table->cellForRowAtIndexPath(tk::IndexPath{section, row}));
    }
    // The field is looked up by its key, such as "Street1", on each call and not kept between
    // calls, because choosing a country rebuilds the editor's rows.
    void typeInto(KRPostalAddressEditorView& editor, const std::string& key, const std::string& text) {
        editor.tableView()->layoutIfNeeded();
        auto it = editor.textFields().find(key);
        ASSERT_NE(it, editor.textFields().end()) << key;
        ASSERT_TRUE(it->second->becomeFirstResponder()) << key;
        driver->type(text);
        driver->settle();
    }

    RefPtr<KRContactViewController> card;
    RefPtr<tk::NavigationController> navigation;
    RefPtr<EditorEvents> listener;
};

// The order of the steps matters: the country is picked first, because it decides which rows there
// are, then the rows are filled in, and then Done saves the address.
TEST_F(KRPropertyPostalAddressCellTests, AnAddressAddedOnTheCardIsSavedWithItsCountryAndTwoStreetLines) {
    Ref<KPMutableContact> person = KPMutableContact::contact();
    person->setGivenName("Ann");
    ASSERT_TRUE(person->saveContactInKinroll(kinroll.get()));
    show(*person);
    tapRightButton();
    ASSERT_TRUE(card->isEditing());

    // The add row of the addresses makes a new address row with its editor.
    const int64_t section = card->indexOfGroup(card->cardGroupForProperty(kAddresses));
    ASSERT_GE(section, 0);
    KRContactView* table = card->contactView();
    tapAddAddress();
    KRPropertyPostalAddressCell* cell = addressCell(0);
    ASSERT_TRUE(cell);
    // The test holds its own reference, so the editor stays valid even if the table lets go of the
    // cell.
    RefPtr<KRPostalAddressEditorView> editor = cell->addressEditor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isHidden());
    EXPECT_TRUE(cell->valueLabel()->isHidden());
    editor->addTarget_action_forControlEvents(listener.get(), TK_SELECTOR(EditorEvents, valueChanged),
                                              tk::ControlEventValueChanged);
    editor->addTarget_action_forControlEvents(listener.get(), TK_SELECTOR(EditorEvents, layoutChanged),
                                              kKRPostalAddressEditorLayoutChangedEvent);

    // Touching the country row opens the picker; a tap on United Kingdom rebuilds the rows.
    editor->tableView()->layoutIfNeeded();
    ASSERT_TRUE(editor->textFields().count("Country"));
    // The country field refuses to become first responder, and being asked is what opens the
    // picker. False is therefore the right answer here, unlike for the text rows, where typeInto
    // expects true.
    EXPECT_FALSE(editor->textFields().at("Country")->becomeFirstResponder());
    driver->settle();
    RefPtr<KRCountryPickerController> picker = editor->countryPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->presentingViewController() != nullptr, true);
    std::optional<tk::IndexPath> britain;
    // The search goes by country code, so it does not depend on how the names are sorted. The
    // positions found are used directly as section and row of the table, so sections() has to
    // match what the table shows.
    for (size_t s = 0; s < picker->sections().size() && !britain; ++s)
        for (size_t r = 0; r < picker->sections()[s].size(); ++r)
            if (picker->sections()[s][r]->countryCode() == "gb") britain = tk::IndexPath{int64_t(s), int64_t(r)};
    ASSERT_TRUE(britain);
    tk::TableView* countries = picker->tableViewController()->tableView();
    // The row is brought into view without animation, so the layout that follows already works
    // with the final scroll position.
    countries->scrollToRowAtIndexPath_atScrollPosition_animated(*britain, tk::TableViewScrollPositionMiddle, false);
    countries->layoutIfNeeded();
    countries->tapRowAtIndexPath(*britain);
    driver->settle();
    // The value event comes before the layout event, so whoever measures the row again on the
    // second one finds the new country already in place.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"value", "layout"}));
    // The picker can still be asked after the editor has dropped it, because the test keeps a
    // reference of its own.
    EXPECT_FALSE(picker->presentingViewController());
    EXPECT_FALSE(editor->countryPicker());
    const KRPostalAddressEditorView::RowLayout britishRows = {{"Street1"}, {"Street2"}, {"City"},
                                                              {"State"},   {"ZIP"},     {"Country"}};
    EXPECT_EQ(editor->cellsLayout(), britishRows);
    // The row is measured again for its new rows.
    EXPECT_FLOAT_EQ(card->tableView_heightForRowAtIndexPath(table, tk::IndexPath{section, 0}),
                    editor->sizeThatFits(tk::Size{}).height);

    typeInto(*editor, "Street1", "10 High St");
    typeInto(*editor, "Street2", "Flat 2");
    typeInto(*editor, "City", "York");
    tapRightButton();
    ASSERT_FALSE(card->isEditing());

    Ref<KRKinroll> fresh = open();
    RefPtr<KPContact> stored =
        KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), person->recordID()), false);
    ASSERT_TRUE(stored);
    std::optional<KPLabeledValues> addresses = stored->postalAddresses();
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 1u);
    RefPtr<KPPostalAddress> address = (*addresses)[0]->value().asObjectOf<KPPostalAddress>();
    ASSERT_TRUE(address);
    // The two street rows are saved as one street with a line feed between them: "10 High St" and
    // "Flat 2" become "10 High St\nFlat 2". State and ZIP were left empty and do not stop the
    // save.
    EXPECT_EQ(address->street(), "10 High St\nFlat 2");
    EXPECT_EQ(address->city(), "York");
    // One tap in the picker sets both the country code and the country's name.
    EXPECT_EQ(address->ISOCountryCode(), "gb");
    EXPECT_EQ(address->country(), "United Kingdom");
}

// The editor fills in the country: an added row left with nothing typed
// saves no address.
TEST_F(KRPropertyPostalAddressCellTests, AnAddedRowWithNothingTypedSavesNoAddress) {
    Ref<KPMutableContact> person = KPMutableContact::contact();
    person->setGivenName("Ann");
    ASSERT_TRUE(person->saveContactInKinroll(kinroll.get()));
    show(*person);
    tapRightButton();
    tapAddAddress();
    KRPropertyPostalAddressCell* cell = addressCell(0);
    ASSERT_TRUE(cell && cell->addressEditor());
    // A letter is typed and taken back, so the row has been edited but ends up empty. That is a
    // harder case than a row never touched, and the country alone must still not count as an
    // address.
    typeInto(*cell->addressEditor(), "City", "x");
    driver->pressBackspace();
    driver->settle();
    // The empty city shows that the backspace reached the address itself and not just the text
    // field. Without this check, a leftover "x" could be the reason for a saved address.
    EXPECT_EQ(cell->addressEditor()->address()->city(), "");
    tapRightButton();

    Ref<KRKinroll> fresh = open();
    RefPtr<KPContact> stored =
        KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), person->recordID()), false);
    ASSERT_TRUE(stored);
    // With nothing stored the result holds no value at all, which is not the same as an empty
    // list.
    EXPECT_FALSE(stored->postalAddresses());
}

}  // namespace
