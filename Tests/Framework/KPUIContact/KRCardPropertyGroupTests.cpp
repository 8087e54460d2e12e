/*
 * Saves people into a test database, links them into one unified contact and checks the property
 * group built over editable copies of the linked records. The tests read the group's display and
 * editing rows as short strings, change rows through the group, then inspect the rows, the
 * editable copies or the stored records. The fixture's `cards` and `unified` carry the state, so
 * addCard has to run before group, which reads the linked contacts of `unified`. An edit travels
 * in two steps: saveChanges puts the rows into the editable copies, and saving those copies puts
 * them into the database.
 */
#include "KPUIContact/KRCardPropertyGroup.h"

#include "Base/Locale.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "Testing/DatabaseTest.h"

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// Goes through a RefPtr to the base class, so that any object type ends up in a Value as a plain
// base::Object.
template <typename T> Value object(const Ref<T>& o) { return Value(RefPtr<base::Object>(o.ptr())); }
Value phone(const std::string& number) { return object(KPPhoneNumber::phoneNumberWithStringValue(number)); }
Ref<KPLabeledValue> lv(std::optional<std::string> label, Value value) {
    return KPLabeledValue::labeledValueWithLabel_value(std::move(label), std::move(value));
}

// Held as std::string so that the expected rows can be built with `+`, as in kHome + " (415)
// 555-1234".
const std::string kHome(KPLabelHome), kWork(KPLabelWork), kOther(KPLabelOther);

class KRCardPropertyGroupTests : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // The locale and the default country decide how numbers are displayed: with these two,
        // "4155551234" reads "(415) 555-1234", the form the expected rows are written in.
        base::Locale::setCurrentIdentifier("en_US");
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }
    void TearDown() override {
        // The contacts go first, so that none of them outlives what the base fixture tears down.
        cards.clear();
        unified = nullptr;
        DatabaseHandleTest::TearDown();
    }

    // A saved person (in `source`, or the default source) given values by
    // `fill`, linked to the first card; the card's contact is then the unified
    // contact of the first card.
    void addCard(const std::function<void(KPMutableContact&)>& fill, KRRecordRef source = nullptr) {
        // The person is already saved when the contact wraps it, so the save below updates an
        // existing record with the values from `fill`.
        Ref<KPMutableContact> card =
            KPMutableContact::contactWithRecord(addPerson(kinroll.get(), Saving::Saved, "Ann", "", source).ptr());
        fill(*card);
        // A failed ASSERT leaves only this helper, not the calling test; the card is then missing
        // from `cards`.
        ASSERT_TRUE(card->saveContact());
        if (!cards.empty()) {
            ASSERT_TRUE(cards.front()->linkToContact(card.ptr()));
        }
        cards.push_back(card);
        // Fetched again after each card so that it includes the new link. A group made before a
        // later addCard keeps the contact it was built with.
        unified = KPContact::contactWithRecord(cards.front()->record());
    }
    // A source that takes at most `maximum` phone numbers under `labels`.
    KRRecordRef policySource(std::optional<int> maximum, std::vector<std::pair<std::string, int>> labels) {
        // std::nullopt for `maximum` sets no total, which suits tests about labels; a number such
        // as 2 lets a test reach the point where no further row may be added.
        KRTestSourceSeed seed;
        seed.name = "Nubilo";
        seed.hasPolicy = true;
        seed.policyRules.push_back({kKRPersonType, kKRPersonPhoneProperty, maximum, std::move(labels)});
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // The group of the property over editable copies of the linked records,
    // as the card makes it.
    Ref<KRCardPropertyGroup> group(const std::string& property) {
        // One mutable copy is made for each linked record, in linked order. Tests read the result
        // of saveChanges from these copies through the group's contacts().
        KPContacts editable;
        for (const Ref<KPContact>& linked : unified->linkedContacts())
            editable.push_back(Ref<KPContact>(linked->mutableCopy()));
        return KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(property, unified, editable);
    }
    // Each row as "label value", placeholders as "+", other rows by class.
    static std::vector<std::string> texts(const std::optional<KRCardGroupItems>& rows) {
        std::vector<std::string> out;
        // A missing list is read like an empty one, so a test that must tell the two apart has to
        // look at the optional itself.
        for (const Ref<KRCardGroupItem>& row : rows.value_or(KRCardGroupItems())) {
            // A missing label or display value turns into "-", while an empty string stays empty.
            // An unlabelled row without a value therefore reads "- -", and an unlabelled row with
            // an empty text reads "- ".
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr()))
                out.push_back(item->labeledValue()->label().value_or("-") + " " + item->displayValue().value_or("-"));
            else if (dynamic_cast<KRPropertyPlaceholderItem*>(row.ptr())) out.push_back("+");
            else out.push_back(row->className());
        }
        return out;
    }
    // Returns null when the row is of another class, such as the placeholder. The pointer is
    // borrowed: it stays valid only while the group or a list held by the test keeps the row.
    // `rows` must have a value, and an index past its end throws.
    static KRPropertyGroupItem* itemAt(const std::optional<KRCardGroupItems>& rows, size_t index) {
        return dynamic_cast<KRPropertyGroupItem*>(rows->at(index).ptr());
    }
    static std::vector<std::string> storedNumbers(KRRecordID id, KRKinrollRef handle) {
        std::vector<std::string> out;
        // Unifying is turned off so that only this record's own numbers are listed, not those of
        // the people linked to it. Each entry is "number#identifier", which lets a test compare
        // both at once.
        RefPtr<KPContact> stored = KPContact::contactWithRecord_unify(KRKinrollGetPersonWithRecordID(handle, id), false);
        for (const Ref<KPLabeledValue>& v : stored->phoneNumbers().value_or(KPLabeledValues()))
            out.push_back(v->value().asObjectOf<KPPhoneNumber>()->stringValue().value_or("") + "#" +
                          std::to_string(v->multiValueIdentifier()));
        return out;
    }

    std::vector<Ref<KPMutableContact>> cards;
    RefPtr<KPContact> unified;
};

TEST_F(KRCardPropertyGroupTests, LinkedContactsShareRowsOfEqualValues) {
    // The three cards hold four values: home 1234 on the first, work 9999 and other 1234 on the
    // second, home 9999 on the third. Equal numbers share a row under the label met first, so home
    // 1234 covers cards one and two, and work 9999 covers cards two and three.
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155551234"))}); });
    addCard([](KPMutableContact& c) {
        // Written with punctuation on purpose: it has to match the bare digits "4155551234" of the
        // first card.
        c.setPhoneNumbers(KPLabeledValues{lv(kWork, phone("4155559999")), lv(kOther, phone("(415) 555-1234"))});
    });
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155559999"))}); });
    Ref<KRCardPropertyGroup> phones = group("phoneNumbers");
    // The property items are the rows before merging, one for each stored value.
    EXPECT_EQ(phones->propertyItems().size(), 4u);
    // The first row of each kind keeps its place; rows absorb the later ones.
    EXPECT_EQ(texts(phones->displayItems()),
              (std::vector<std::string>{kHome + " (415) 555-1234", kWork + " (415) 555-9999"}));
    // Editing merges anew: each row stands for each contact once.
    std::optional<KRCardGroupItems> editing = phones->editingItems();
    EXPECT_EQ(texts(editing), (std::vector<std::string>{kHome + " (415) 555-1234", kWork + " (415) 555-9999", "+"}));
    // Both merged rows come from two different cards, so each must list two contacts and two
    // labeled values; the placeholder at index 2 is left out.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(itemAt(editing, i)->contacts().size(), 2u) << i;
        EXPECT_EQ(itemAt(editing, i)->labeledValues().size(), 2u) << i;
    }
    // Both returned lists live until the end of the statement, so equal addresses mean the same
    // row object and not memory used twice.
    EXPECT_EQ(phones->displayItems()->at(0).ptr(), phones->displayItems()->at(0).ptr());  // kept
}

TEST_F(KRCardPropertyGroupTests, AReadOnlyRecordsValueIsARowOfItsOwnInEditing) {
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155551234"))}); });
    KRTestSourceSeed seed;
    seed.name = "Directory";
    KRRecordRef directory = KRTestSeedSource(kinroll.get(), seed);
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kWork, phone("4155551234"))}); }, directory);
    // The source turns read-only only after the card has been saved into it, because addCard
    // asserts that its save succeeds.
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
    Ref<KRCardPropertyGroup> phones = group("phoneNumbers");
    EXPECT_EQ(texts(phones->displayItems()).size(), 1u);
    // The numbers are equal and share one display row, but in editing the read-only value stays
    // apart; a merged row would mix a value that can be changed with one that cannot.
    EXPECT_EQ(texts(phones->editingItems()),
              (std::vector<std::string>{kHome + " (415) 555-1234", kWork + " (415) 555-1234", "+"}));
    EXPECT_TRUE(itemAt(phones->editingItems(), 1)->isReadonly());
}

TEST_F(KRCardPropertyGroupTests, TwoAddressesOfOneContactAreEditedApart) {
    // Without a street the address is just city and country, which makes it a part of the fuller
    // address with the same city.
    const auto address = [](std::optional<std::string> street) {
        Ref<KPMutablePostalAddress> a = KPMutablePostalAddress::postalAddress();
        a->setStreet(std::move(street));
        a->setCity("Springfield");
        a->setISOCountryCode("us");
        return object(a);
    };
    addCard([&](KPMutableContact& c) {
        c.setPostalAddresses(KPLabeledValues{lv(kWork, address(std::nullopt)), lv(kHome, address("1 Main St"))});
    });
    Ref<KRCardPropertyGroup> addresses = group("postalAddresses");
    EXPECT_EQ(addresses->displayItems()->size(), 1u);  // the city alone reads as part of the full address
    std::optional<KRCardGroupItems> rows = addresses->editingItems();
    // Two address rows and the placeholder. Both addresses belong to one contact, so editing does
    // not merge them although display does.
    ASSERT_EQ(texts(rows).size(), 3u);
    ASSERT_EQ(itemAt(rows, 0)->contacts().size(), 1u);
    // Row 0 is the work address without a street. Had editing merged the two, removing this row
    // would have taken the home address with it.
    addresses->removeEditingItem(itemAt(rows, 0));
    addresses->saveChanges();
    const Ref<KPContact>& editable = addresses->contacts()[0];
    ASSERT_TRUE(editable->postalAddresses());
    ASSERT_EQ(editable->postalAddresses()->size(), 1u);  // only the row removed went
    EXPECT_EQ((*editable->postalAddresses())[0]->label(), kHome);
}

TEST_F(KRCardPropertyGroupTests, WhenAGroupShowsInDisplay) {
    addCard([](KPMutableContact&) {});
    Ref<KRCardPropertyGroup> tones = group("ringtone");
    EXPECT_TRUE(tones->displayItems()->empty());
    // In editing its slots are rows to pick a tone in (a fixed value: no placeholder).
    const std::vector<std::string> slots = texts(tones->editingItems());
    // Stops here on an empty list, since front() below needs at least one element.
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots.front(), "- Default");
    EXPECT_EQ(std::count(slots.begin(), slots.end(), "+"), 0);
    EXPECT_FALSE(tones->allowsAdding());

    // A stored contact's note is required: its row shows even when empty.
    Ref<KRCardPropertyGroup> note = group("note");
    EXPECT_TRUE(note->isRequired());
    EXPECT_EQ(texts(note->displayItems()), std::vector<std::string>{"- "});
    // An unknown contact's empty note is hidden.
    Ref<KPMutableContact> unknown = KPMutableContact::contact();
    // This contact was never saved, and it serves both as the contact and as its only linked
    // contact. A change made to it is therefore what the group reads at its next reload.
    Ref<KRCardPropertyGroup> unknownNote =
        KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts("note", unknown.ptr(), {unknown});
    EXPECT_FALSE(unknownNote->isRequired());
    EXPECT_TRUE(unknownNote->displayItems()->empty());
    unknown->setNote("Met at the fair");
    // The rows were already asked for while the note was empty, so the group has to read the
    // contact again to show the new text.
    unknownNote->reloadData();
    EXPECT_EQ(texts(unknownNote->displayItems()), std::vector<std::string>{"- Met at the fair"});

    // Actions show without values only when asked to.
    Ref<KRCardPropertyGroup> urls = group("urlAddresses");
    // The null target and empty selector are enough, as the action is never performed; only its
    // presence in the group matters.
    urls->addActionWithTitle_target_selector("Open", nullptr, tk::Selector());
    EXPECT_TRUE(urls->displayItems()->empty());
    urls->setShowActionsWhenEmpty(true);
    EXPECT_EQ(texts(urls->displayItems()), std::vector<std::string>{"KRCardActionGroupItem"});
}

TEST_F(KRCardPropertyGroupTests, TheNextLabelIsTheFirstUnusedCandidate) {
    // The policy fixes the candidates to home, work and other, in that order, which the expected
    // labels below rely on.
    KRRecordRef source = policySource(std::nullopt, {{kHome, 5}, {kWork, 5}, {kOther, 5}});
    addCard([](KPMutableContact&) {}, source);
    Ref<KRCardPropertyGroup> phones = group("phoneNumbers");
    phones->editingItems();
    EXPECT_EQ(unified->supportedLabelsForProperty("phoneNumbers"), (std::vector<std::string>{kHome, kWork, kOther}));
    struct Case {
        std::vector<std::string> labels;
        std::string next;
    };
    // The first candidate not in use wins. When all are in use, the number of distinct labels
    // modulo the number of candidates picks one: home, work, other and "Boat" make 4, 4 mod 3 is
    // 1, and candidate 1 is work. A doubled home still counts once, so 3 mod 3 gives candidate 0,
    // home.
    const Case cases[] = {
        {{}, kHome},
        {{kHome, kWork}, kOther},
        {{kWork, kWork}, kHome},
        {{kHome, kWork, kOther}, kHome},          // 3 used keys mod 3 candidates
        {{kHome, kWork, kOther, "Boat"}, kWork},  // 4 mod 3
        {{kHome, kHome, kWork, kOther}, kHome},   // keys counted once
    };
    for (const Case& c : cases) {
        KRCardGroupItems rows;
        for (const std::string& label : c.labels)
            rows.push_back(KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
                lv(label, phone("1")).ptr(), "phoneNumbers", cards[0].ptr()));
        // The placeholder ends the list as it does in real editing and must not count as a used
        // label: the case without labels has only this row and still expects home.
        rows.push_back(KRPropertyPlaceholderItem::initWithProperty("phoneNumbers"));
        phones->setEditingItems(rows);
        EXPECT_EQ(phones->nextAvailableLabel(), c.next) << c.labels.size();
    }
}

TEST_F(KRCardPropertyGroupTests, NewServiceRowsStartOnTheFirstUnusedService) {
    addCard([](KPMutableContact& c) {
        c.setSocialProfiles(KPLabeledValues{
            lv(kHome, object(KPSocialProfile::socialProfileWithUsername_service("jdoe", std::string("twitter"))))});
    });
    Ref<KRCardPropertyGroup> profiles = group("socialProfiles");
    profiles->editingItems();
    // "twitter" is taken by the stored profile, so the new row gets the first service not in use.
    // It goes in before the placeholder, giving stored profile, new row, placeholder.
    ASSERT_TRUE(profiles->addEditingItem());
    std::optional<KRCardGroupItems> rows = profiles->editingItems();
    ASSERT_EQ(rows->size(), 3u);
    RefPtr<KPSocialProfile> added = itemAt(rows, 1)->labeledValue()->value().asObjectOf<KPSocialProfile>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->service(), "facebook");
    EXPECT_EQ(added->username(), "");
    EXPECT_EQ(itemAt(rows, 1)->labeledValue()->label(), "facebook");
    // -1 marks a value that has no identifier from the database yet.
    EXPECT_EQ(itemAt(rows, 1)->labeledValue()->multiValueIdentifier(), -1);
    // A row whose value is not a profile cannot name a service.
    KRCardGroupItems odd{KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
        lv(kHome, Value("text")).ptr(), "socialProfiles", cards[0].ptr())};
    // Choosing the next service means reading the service from each row's value; a plain text has
    // none to read, so the call has to end in the assertion.
    profiles->setEditingItems(odd);
    EXPECT_ASSERTION(profiles->nextAvailableLabel(),
                     "A valueSelector has been specified but the value doesn’t support it.");
}

TEST_F(KRCardPropertyGroupTests, AddingAndRemovingRowsKeepsThePlaceholderBelowTheMaximum) {
    KRRecordRef source = policySource(2, {{kHome, 2}, {kWork, 2}});
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155551234"))}); }, source);
    Ref<KRCardPropertyGroup> phones = group("phoneNumbers");
    EXPECT_TRUE(phones->canAddEditingItem());  // judged on no rows yet
    EXPECT_EQ(texts(phones->editingItems()), (std::vector<std::string>{kHome + " (415) 555-1234", "+"}));
    ASSERT_TRUE(phones->addEditingItem());
    // The second row reaches the maximum of 2, so the placeholder goes away. The new row is
    // labelled work because home is in use, and it has no value yet.
    EXPECT_EQ(texts(phones->editingItems()), (std::vector<std::string>{kHome + " (415) 555-1234", kWork + " -"}));
    EXPECT_FALSE(phones->canAddEditingItem());
    EXPECT_FALSE(phones->addEditingItem());

    // Holds a reference of its own, because the row leaves the editing list below and is still
    // examined afterwards.
    Ref<KRPropertyGroupItem> first(*itemAt(phones->editingItems(), 0));
    phones->removeEditingItem(first.ptr());
    // One row is left of two allowed, so there is room again and the placeholder returns.
    EXPECT_EQ(texts(phones->editingItems()), (std::vector<std::string>{kWork + " -", "+"}));
    ASSERT_EQ(phones->deletedItems().size(), 1u);
    EXPECT_EQ(phones->deletedItems()[0].ptr(), first.ptr());
    // A removed row is emptied and marked modified rather than merely dropped, and it waits in
    // deletedItems until the changes are saved or the group is reloaded.
    EXPECT_TRUE(first->isEmpty());
    EXPECT_TRUE(first->modified());
    // A null row is ignored and leaves no entry among the deleted ones.
    phones->removeEditingItem(nullptr);
    EXPECT_EQ(phones->deletedItems().size(), 1u);

    // A single value with a value: no adding, no placeholder.
    addCard([](KPMutableContact& c) { c.setJobTitle("Pilot"); });
    Ref<KRCardPropertyGroup> job = group("jobTitle");
    EXPECT_FALSE(job->allowsAdding());
    EXPECT_EQ(texts(job->editingItems()), std::vector<std::string>{"- Pilot"});
    EXPECT_TRUE(group("urlAddresses")->allowsAdding());
}

TEST_F(KRCardPropertyGroupTests, AddingToAGroupWithoutRowsMarksItAdded) {
    addCard([](KPMutableContact&) {});
    Ref<KRCardPropertyGroup> birthday = group("birthday");
    EXPECT_TRUE(birthday->propertyItems().empty());
    // Called before editingItems, so there is no row list to insert into; the group is only marked
    // as added. For a single value the property items then supply one empty row.
    EXPECT_TRUE(birthday->addEditingItem());  // no editing rows asked for yet
    EXPECT_TRUE(birthday->isAdded());
    EXPECT_EQ(birthday->propertyItems().size(), 1u);  // the empty row of the added single value
    EXPECT_EQ(texts(birthday->editingItems()), std::vector<std::string>{"- -"});

    Ref<KRCardPropertyGroup> emails = group("emailAddresses");
    EXPECT_TRUE(emails->addEditingItem());
    EXPECT_TRUE(emails->isAdded());
    EXPECT_EQ(texts(emails->editingItems()), std::vector<std::string>{"+"});  // a list adds no row this way
    // The editing rows exist now, so this second call does insert a row, unlike the first one on
    // the same group.
    EXPECT_TRUE(emails->addEditingItem());
    EXPECT_EQ(texts(emails->editingItems()), (std::vector<std::string>{kHome + " -", "+"}));
}

TEST_F(KRCardPropertyGroupTests, SavingPutsTheValuesWithTheirIdentifiersInTheDatabase) {
    addCard([](KPMutableContact& c) {
        c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155551234")), lv(kWork, phone("4155550000"))});
    });
    addCard([](KPMutableContact& c) { c.setPhoneNumbers(KPLabeledValues{lv(kHome, phone("4155551234"))}); });
    Ref<KRCardPropertyGroup> phones = group("phoneNumbers");
    std::optional<KRCardGroupItems> rows = phones->editingItems();
    // The shared home number makes one row for both cards, the first card's work number makes
    // another, and the placeholder is the third.
    ASSERT_EQ(rows->size(), 3u);
    // This row stands for both cards, so the new number has to reach both records.
    itemAt(rows, 0)->updateLabeledValueWithValue(phone("4155557777"));
    phones->removeEditingItem(itemAt(rows, 1));
    ASSERT_TRUE(phones->addEditingItem());
    // The removed row has left the list, so the added one sits at index 1, right after the edited
    // row.
    KRPropertyGroupItem* added = itemAt(phones->editingItems(), 1);
    // The typed text is turned into a value of the property's own kind by the row itself, here a
    // phone number.
    added->updateLabeledValueWithValue(added->valueForDisplayString("4155558888"));
    phones->saveChanges();
    EXPECT_TRUE(phones->deletedItems().empty());

    std::vector<std::vector<std::string>> kept;
    for (const Ref<KPContact>& editable : phones->contacts()) {
        // saveChanges has only filled the copies; this save writes them to the database. The cast
        // is needed because contacts() hands the mutable copies out as const contacts.
        ASSERT_TRUE(dynamic_cast<KPMutableContact&>(const_cast<KPContact&>(*editable)).saveContact());
        std::vector<std::string> numbers;
        for (const Ref<KPLabeledValue>& v : editable->phoneNumbers().value_or(KPLabeledValues())) {
            // After the save no value may still carry -1, the mark of a value not yet stored.
            EXPECT_NE(v->multiValueIdentifier(), -1);
            numbers.push_back(v->value().asObjectOf<KPPhoneNumber>()->stringValue().value_or("") + "#" +
                              std::to_string(v->multiValueIdentifier()));
        }
        kept.push_back(numbers);
        // Read through a second handle, so the comparison sees what reached the database and not
        // what the first handle holds in memory.
        EXPECT_EQ(storedNumbers(editable->recordID(), open().ptr()), numbers);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].size(), 2u);  // the edited one and the new one
    // rfind with position 0 matches only at the start, so this checks the number and leaves the
    // identifier after "#" open.
    EXPECT_EQ(kept[0][0].rfind("4155557777#", 0), 0u);
    EXPECT_EQ(kept[0][1].rfind("4155558888#", 0), 0u);
    // The second record began with one number; it now has the edited one and also the new one,
    // since an added value goes to each linked record.
    EXPECT_EQ(kept[1].size(), 2u);
}

TEST_F(KRCardPropertyGroupTests, ANameEditedOnOneRowReachesEveryLinkedRecord) {
    addCard([](KPMutableContact& c) { c.setNickname("Annie"); });
    addCard([](KPMutableContact& c) { c.setNickname("Nan"); });
    struct Case {
        const char* name;
        Value typed;
        std::optional<std::string> stored;
    };
    const Case cases[] = {{"changed", Value("Anna"), "Anna"}, {"cleared", Value(), std::nullopt}};
    for (const Case& c : cases) {
        Ref<KRCardPropertyGroup> nick = group("nickname");
        std::optional<KRCardGroupItems> rows = nick->editingItems();
        ASSERT_EQ(rows->size(), 2u) << c.name;  // two values, no placeholder for names
        // Only the first row is edited. The second, with the other card's nickname, is left alone,
        // yet both records must end up with the typed value or with none.
        itemAt(rows, 0)->updateLabeledValueWithValue(c.typed);
        nick->saveChanges();
        for (const Ref<KPContact>& editable : nick->contacts()) {
            EXPECT_EQ(editable->nickname(), c.stored) << c.name;
            dynamic_cast<KPMutableContact&>(const_cast<KPContact&>(*editable)).saveContact();
        }
        // The records were written through the group's copies, so the cards reload before they are
        // changed. Without two different names the next case would not find its two rows. After
        // the cleared case, the last one, nothing needs putting back.
        if (c.stored) {
            // Put the two names back apart for the next case.
            cards[0]->reloadRecord();
            cards[0]->setNickname("Annie");
            ASSERT_TRUE(cards[0]->saveContact());
            cards[1]->reloadRecord();
            cards[1]->setNickname("Nan");
            ASSERT_TRUE(cards[1]->saveContact());
        }
    }
}

TEST_F(KRCardPropertyGroupTests, ReloadingForgetsRowsAndDeletedRows) {
    addCard([](KPMutableContact& c) { c.setEmailAddresses(KPLabeledValues{lv(kHome, Value("a@b.c"))}); });
    Ref<KRCardPropertyGroup> emails = group("emailAddresses");
    std::optional<KRCardGroupItems> rows = emails->editingItems();
    // The removal is never saved, so the reload below has to bring the address back as well as
    // empty the deleted rows.
    emails->removeEditingItem(itemAt(rows, 0));
    emails->reloadData();
    EXPECT_TRUE(emails->deletedItems().empty());
    EXPECT_EQ(texts(emails->editingItems()), (std::vector<std::string>{kHome + " a@b.c", "+"}));
    EXPECT_EQ(emails->description().find("[emailAddresses]: 0/2 items, 0 actions") != std::string::npos, true);
}

}  // namespace
