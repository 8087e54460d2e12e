// What the legacy card's pickers report, applied by its pickers delegate: a
// result of each picker class lands in the row's group (and the insertion);
// the null value cancels while no item from a tone picker clears the tone; a
// tone chosen on the displayed card is saved at once for every linked person.

#include "LegacyCardEditingFixture.h"

#include "KRCountryPickerViewController.h"
#include "KRInstantMessageServicePickerViewController.h"
#include "KRLabelPickerViewController.h"
#include "KRPersonPickersDelegate.h"
#include "KRPersonTableViewMultiCellDelegate.h"
#include "KRServicePickerViewController.h"
#include "KRSocialProfileServicePickerViewController.h"
#include "KRTonePickerViewController.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRSeams.h"

#include <functional>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// Adds two things to the shared card fixture: access to the delegate under test, which is reached
// through the card's source, and a second handle for reading what has really been stored, as
// opposed to what the card holds in memory.
class KRPersonPickersDelegateTest : public LegacyCardEditingTest {
protected:
    // The extra handle is dropped before the base class releases its own objects. A test may call
    // this between cases, so the fixture has to be fit to show another card afterwards.
    void releaseTestObjects() override {
        other = nullptr;
        LegacyCardEditingTest::releaseTestObjects();
    }
    // Looked up at each call, so a test that shows several cards gets the delegate of whichever
    // source is current.
    KRPersonPickersDelegate* pickers() { return source->pickersDelegate(); }
    // A picker opened from the row, as the card opens it.
    template <typename Picker> Ref<Picker> openedFrom(Ref<Picker> picker, KRMultiCellContentView* row) {
        // The row set as context is what leads from a result to its group and item: these pickers
        // are made without a group, or with a null one. A picker drops the context once it has
        // reported, so it must be given its row again before a second result.
        picker->setDelegate(pickers());
        picker->setContext(row);
        return picker;
    }
    // The ringtone of a person as another handle reads it.
    std::optional<std::string> storedRingtone(const KRUIPerson& who) {
        // A new handle is opened for each reading and kept in the fixture while its record is
        // used. Values that were set but not saved do not show up here. A person who is not in the
        // store gives nullopt.
        other = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(other.get(), who.recordID());
        return stored ? KRPersonCopySoundIdentifierForMultiValueIdentifier(stored, kKRPersonRingtoneSoundSlot)
                      : std::nullopt;
    }
    RefPtr<KRKinroll> other;
};

TEST_F(KRPersonPickersDelegateTest, EachPickerClassAppliesItsResultToTheRowsItem) {
    struct Case {
        const char* name;
        KRPropertyID property;
        Value values;
        // A factory and not a finished picker, so that the picker is made when its case runs,
        // after the card is shown.
        std::function<Ref<KRPickerViewController>()> make;
        Value item;
        std::function<std::optional<std::string>(KRPropertyGroup&)> read;
        std::optional<std::string> expected;
    };
    base::Dictionary address;
    address.set(std::string(kKRPersonAddressStreetKey), Value("1 Main St"));
    address.set(std::string(kKRPersonAddressCountryCodeKey), Value("us"));
    // Wraps one dictionary as a multi-value with a single entry labelled home, so the item under
    // test is at index 0, where the readers below look.
    auto dictionaries = [](const base::Dictionary& value) {
        auto list = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
        KRMultiValueAddValueAndLabel(list.ptr(), Value(value), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(list.ptr()));
    };
    base::Dictionary im;
    im.set(std::string(kKRPersonInstantMessageUsernameKey), Value("ada"));
    im.set(std::string(kKRPersonInstantMessageServiceKey), Value(std::string(kKRPersonInstantMessageServiceJabber)));
    auto labelPicker = [] {
        Ref<KRLabelPickerViewController> picker =
            KRLabelPickerViewController::initWithKinroll_propertyGroup_itemIndex_additionalLabels(nullptr, nullptr, 0,
                                                                                                  {});
        // The label picker is given its action here, while the other pickers are used with the
        // action they come with. The loop then calls whatever action the picker holds, so all take
        // the same path into the delegate.
        picker->setSelectionAction(KRLabelPickerViewController::shouldDismissAfterSelectingLabelAction());
        return Ref<KRPickerViewController>(picker);
    };
    auto label = [](KRPropertyGroup& g) { return g.propertyLabelAtIndex(0); };
    auto country = [](KRPropertyGroup& g) { return g.countryCodeAtIndex(0); };
    auto service = [](KRPropertyGroup& g) { return g.serviceAtIndex(0); };
    // An absent item leaves the old value alone: the label stays home and the country stays "us".
    // The last case reports ICQ from a picker class the delegate does not handle, and the service
    // stays Jabber.
    const std::vector<Case> cases{
        {"label", kKRPersonPhoneProperty, strings({"+1 415 555 0100"}), labelPicker, Value(std::string(kKRWorkLabel)),
         label, std::string(kKRWorkLabel)},
        {"label, cancelled", kKRPersonPhoneProperty, strings({"+1 415 555 0100"}), labelPicker, Value(), label,
         std::string(kKRHomeLabel)},
        {"country", kKRPersonAddressProperty, dictionaries(address),
         [] { return Ref<KRPickerViewController>(KRCountryPickerViewController::init()); }, Value("de"), country,
         std::string("de")},
        {"country, nothing chosen", kKRPersonAddressProperty, dictionaries(address),
         [] { return Ref<KRPickerViewController>(KRCountryPickerViewController::init()); }, Value(), country,
         std::string("us")},
        {"instant-message service", kKRPersonInstantMessageProperty, dictionaries(im),
         [] { return Ref<KRPickerViewController>(KRInstantMessageServicePickerViewController::init()); },
         Value(std::string(kKRPersonInstantMessageServiceICQ)), service, std::string(kKRPersonInstantMessageServiceICQ)},
        {"picker of no known class", kKRPersonInstantMessageProperty, dictionaries(im),
         [] { return Ref<KRPickerViewController>(KRServicePickerViewController::init()); },
         Value(std::string(kKRPersonInstantMessageServiceICQ)), service,
         std::string(kKRPersonInstantMessageServiceJabber)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        people = {person({{c.property, c.values}})};
        showCard({c.property});
        setEditing(true);
        // Fetched only after editing has begun, so that the context is the row of the editing
        // card.
        KRMultiCellContentView* row = rowView(rowOf(c.property, 0));
        ASSERT_TRUE(row);
        Ref<KRPickerViewController> picker = openedFrom(c.make(), row);
        // The action answers true, meaning the picker may close, even when the result was
        // cancelled or ignored. The answer therefore says nothing about success, and the group has
        // to be read to see what happened.
        EXPECT_TRUE(picker->selectionAction()(*pickers(), picker.ptr(), c.item));
        EXPECT_EQ(c.read(*group(c.property)), c.expected);
        EXPECT_FALSE(picker->context()) << "the picker lets go of its row";
        releaseTestObjects();
    }
}

TEST_F(KRPersonPickersDelegateTest, ALabelOrCountryOfTheInsertionFollowsIntoTheInsertion) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
    showCard({kKRPersonPhoneProperty});
    // The insertion is set on the source first and the stores are reset afterwards, so that the
    // rebuilt phone group contains it. Without the reset the group made by showCard would know
    // nothing of it.
    source->setInsertionProperty_value_label(kKRPersonPhoneProperty, Value("+1 415 555 0199"), std::nullopt);
    source->resetPropertyGroupStores();
    setEditing(true);
    KRPropertyGroup* phones = group(kKRPersonPhoneProperty);
    // The position is asked of the group and checked, since the person already has a saved phone
    // and the insertion is a further item beside it.
    const int64_t insertion = phones->insertionIndex();
    ASSERT_NE(insertion, kKRPropertyGroupNotFound);
    KRMultiCellContentView* row =
        rowView(*source->_indexPathForPropertyGroup_index_editableFlag(phones, insertion, true));
    ASSERT_TRUE(row);
    Ref<KRLabelPickerViewController> picker =
        KRLabelPickerViewController::initWithKinroll_propertyGroup_itemIndex_additionalLabels(nullptr, nullptr, 0, {});
    openedFrom(picker, row);
    // With this flag the chosen label counts as a new one, so besides becoming the insertion's
    // label it must be listed among the additional labels.
    picker->setDidCreateNewLabel(true);
    EXPECT_TRUE(pickers()->labelPickerViewController_shouldDismissAfterSelectingLabel(picker.ptr(), "Boat"));
    EXPECT_EQ(source->insertionLabel(), std::optional<std::string>("Boat"));
    ASSERT_TRUE(source->additionalLabels());
    EXPECT_EQ(*source->additionalLabels(), std::vector<std::string>{"Boat"});
    // Deleting the label empties the list but does not unset it, which is why the list can still
    // be dereferenced.
    pickers()->labelPickerViewController_didDeleteLabel(picker.ptr(), "Boat");
    EXPECT_TRUE(source->additionalLabels()->empty());
}

TEST_F(KRPersonPickersDelegateTest, AnotherCountryReloadsThePinnedAddressRowAndEditingGoesOnInIt) {
    base::Dictionary address;
    address.set(std::string(kKRPersonAddressStreetKey), Value("1 Main St"));
    address.set(std::string(kKRPersonAddressCountryCodeKey), Value("us"));
    // The saved address and the insertion share the country but differ in street, so they stay two
    // distinct items in one group.
    base::Dictionary home = address;
    home.set(std::string(kKRPersonAddressStreetKey), Value("2 Home Rd"));
    auto addresses = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
    KRMultiValueAddValueAndLabel(addresses.ptr(), Value(home), kKRHomeLabel, nullptr);
    people = {person({{kKRPersonAddressProperty, Value(RefPtr<base::Object>(addresses.ptr()))}})};
    showCard({kKRPersonAddressProperty});
    source->setInsertionProperty_value_label(kKRPersonAddressProperty, Value(address), std::nullopt);
    source->resetPropertyGroupStores();
    setEditing(true);
    KRPropertyGroup* shown = group(kKRPersonAddressProperty);
    const int64_t insertion = shown->insertionIndex();
    ASSERT_NE(insertion, kKRPropertyGroupNotFound);
    const tk::IndexPath path = *source->_indexPathForPropertyGroup_index_editableFlag(shown, insertion, true);
    // Held by a strong reference, because the same row is handed to the picker a second time
    // further down.
    RefPtr<KRMultiCellContentView> row = rowView(path);
    ASSERT_TRUE(row);
    // The pin marks the path whose row is being edited. It must survive a result that changes
    // nothing and be gone after one that reloads the row.
    source->setPinningMultiCellIndexPath(path);
    Ref<KRCountryPickerViewController> picker = openedFrom(KRCountryPickerViewController::init(), row.get());

    // The same country again changes nothing.
    const size_t batches = batchCount();
    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value("us")));
    EXPECT_EQ(batchCount(), batches);
    EXPECT_EQ(source->pinningMultiCellIndexPath(), path);

    // The first result made the picker let go of its row although the country was the same, so the
    // row is set again.
    picker->setContext(row);
    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value("de")));
    // The new country has to arrive in two places, the group's item and the source's insertion
    // value. If only the group changed, the insertion would still carry "us".
    EXPECT_EQ(shown->countryCodeAtIndex(insertion), std::optional<std::string>("de"));
    const base::Dictionary* inserted = source->insertionValue().asDictionary();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->get(kKRPersonAddressCountryCodeKey), Value("de"));
    EXPECT_EQ(batchCount(), batches + 1);
    EXPECT_FALSE(source->pinningMultiCellIndexPath());
    // Looked up again after the reload, as the view at this path may be another one now. It must
    // be the active row, or editing would go on in a view that is no longer shown.
    KRMultiCellContentView* reloaded = rowView(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(source->lastActiveMultiCellContentView(), reloaded);
}

TEST_F(KRPersonPickersDelegateTest, CancellingAToneKeepsItWhileNoToneClearsIt) {
    KRRecordRef record = seed({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}});
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(record, kKRPersonRingtoneSoundSlot, "ringtone:Comet"));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    people = {*KRUIPerson::initWithKRPerson(record)};
    showCard({kKRPersonPhoneProperty, kKRPersonSoundProperty}, true);
    setEditing(true);
    KRPropertyGroup* alerts = group(kKRPersonSoundProperty);
    ASSERT_TRUE(alerts);
    // The sound group holds more than one kind of alert, so the ringtone's index is asked for and
    // not assumed.
    const int64_t ringtone = alerts->indexOfRingtoneInAlertEquivalentMultiValue();
    KRMultiCellContentView* row = rowView(*source->_indexPathForPropertyGroup_index_editableFlag(alerts, ringtone, true));
    ASSERT_TRUE(row);

    // Opened from the row: the tone picker of calls.
    source->multiCellContentViewDelegate()->_multiCellContentView_selectedAlert(row, row->pickerView());
    // The cast gives null both when no picker was presented and when it is of another class, so
    // the assertion covers both.
    auto* tones = dynamic_cast<KRTonePickerViewController*>(delegate->picker.get());
    ASSERT_TRUE(tones);
    EXPECT_FALSE(tones->isTextToneViewController());
    Ref<KRPickerViewController> picker(*tones);

    // Two different empty results: null means cancelled and keeps Comet, while an absent value
    // means that no tone was chosen and clears the item. Label and country pickers differ here, as
    // an absent value leaves their item unchanged.
    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value::null()));
    EXPECT_EQ(alerts->propertyValueAtIndex(ringtone), Value("ringtone:Comet"));

    picker->setContext(row);
    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value()));
    EXPECT_TRUE(alerts->propertyValueAtIndex(ringtone).isAbsent());
    // Editing: nothing is written before the card's save.
    EXPECT_EQ(storedRingtone(people.front()), std::optional<std::string>("ringtone:Comet"));
    // This announcement belongs to a save made by the delegate itself, and while editing there is
    // none.
    EXPECT_EQ(delegate->count("personTableViewDataSourceShouldIgnoreNextLocalChange"), 0u);
}

TEST_F(KRPersonPickersDelegateTest, AToneChosenOnTheDisplayedCardIsSavedForEveryLinkedPerson) {
    KRRecordRef first = seed({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}});
    KRRecordRef second = seed({{kKRPersonEmailProperty, strings({"ada@example.org"})}});
    // Only the first person gets a tone, so finding one on the second later proves that the choice
    // was written to both.
    ASSERT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(first, kKRPersonRingtoneSoundSlot, "ringtone:Comet"));
    people = {*KRUIPerson::initWithKRPerson(first), *KRUIPerson::initWithKRPerson(second)};
    // The link is made before the save, so the card is shown for two people who are already linked
    // in the store.
    ASSERT_TRUE(people[0]->linkToPerson(*people[1]));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    showCard({kKRPersonPhoneProperty, kKRPersonSoundProperty}, true);
    KRPropertyGroup* alerts = group(kKRPersonSoundProperty);
    ASSERT_TRUE(alerts);
    const int64_t ringtone = alerts->indexOfRingtoneInAlertEquivalentMultiValue();
    // The row is looked up at each use, and the group is captured by reference: it is fetched
    // again after the first save, and the second result needs the row that belongs to the new
    // group.
    auto rowOfRingtone = [&] {
        return rowView(*source->_indexPathForPropertyGroup_index_editableFlag(alerts, ringtone, true));
    };
    ASSERT_TRUE(rowOfRingtone());
    Ref<KRTonePickerViewController> picker = openedFrom(KRTonePickerViewController::init(), rowOfRingtone());

    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value("ringtone:Harbor")));
    EXPECT_EQ(storedRingtone(people[0]), std::optional<std::string>("ringtone:Harbor"));
    EXPECT_EQ(storedRingtone(people[1]), std::optional<std::string>("ringtone:Harbor"));
    // One announcement covers the whole save, although two people were written; the same goes for
    // the update reported below.
    EXPECT_EQ(delegate->count("personTableViewDataSourceShouldIgnoreNextLocalChange"), 1u);
    EXPECT_EQ(delegate->count("personTableViewDataSourceCancelIgnoringNextLocalChange"), 0u);
    EXPECT_EQ(delegate->count("personTableViewDataSource_didUpdateValueForProperty"), 1u);

    // A save that fails takes back the change it announced, and is logged.
    alerts = group(kKRPersonSoundProperty);
    picker->setContext(rowOfRingtone());
    // Armed only now, after the row has been found, so that the failure hits the delegate's own
    // save.
    KRTestFailOperation(KRTestOperation::Save, 1);
    EXPECT_TRUE(pickers()->pickerViewController_shouldDismissAfterSelectingItem(picker.ptr(), Value("ringtone:Meadow")));
    // The counts run on from the first half: two announcements in all, of which the failed one is
    // withdrawn. The picker may still close, and the store keeps Harbor.
    EXPECT_EQ(delegate->count("personTableViewDataSourceShouldIgnoreNextLocalChange"), 2u);
    EXPECT_EQ(delegate->count("personTableViewDataSourceCancelIgnoringNextLocalChange"), 1u);
    EXPECT_EQ(storedRingtone(people[0]), std::optional<std::string>("ringtone:Harbor"));
}

}  // namespace
