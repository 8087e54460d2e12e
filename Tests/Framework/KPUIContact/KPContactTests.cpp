/*
 * Checks how a contact object reads and changes the database record beneath it. The tests build
 * people through KPMutableContact or the record functions, then ask a KPContact over the same
 * record what it sees, so edits, saves and reads meet in one record object. The fixture supplies
 * `kinroll`, the database handle that saves and lookups by identifier go through, and seeded
 * sources add read-only or policy-bound people. Order matters inside the tests: a contact needs a
 * save with a handle before a plain save or a link, and a unified contact keeps its list of linked
 * records until it is reloaded.
 */
#include "KPUIContact/KPContact.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRCapabilitiesManager.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

namespace {

using base::Ref;
using base::RefPtr;

// Adds only builders and a flattener for labelled values. They are static and keep no state, so
// each test's people come from its own body and the inherited handle.
class KPContactTests : public testing_support::DatabaseHandleTest {
protected:
    // Makes an entry without passing a multi-value identifier, which lets the tests see the setter
    // assign one. The number is wrapped as an object, not as a string, because readers ask the
    // value for a KPPhoneNumber.
    static Ref<KPLabeledValue> phone(const char* label, const char* number) {
        return KPLabeledValue::labeledValueWithLabel_value(
            std::string(label),
            base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(number).ptr())));
    }
    // A sound entry is told apart by its identifier and has no label. The tests use -1 for the
    // ringtone and -101 for its vibration, -2 and -102 for the text tone. Without a sound name the
    // entry carries a none value.
    static Ref<KPLabeledValue> tone(int32_t slot, std::optional<std::string> identifier) {
        return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(
            slot, std::nullopt, identifier ? base::Value(*identifier) : base::Value());
    }
    // Flattens a list for comparison: phone numbers by their text, strings as they are, anything
    // else as "(none)". A missing list and an empty one both come out empty, so tests that care
    // about the difference compare the optional itself.
    static std::vector<std::string> strings(const std::optional<KPLabeledValues>& values) {
        std::vector<std::string> out;
        for (const auto& v : values.value_or(KPLabeledValues())) {
            if (auto number = v->value().asObjectOf<KPPhoneNumber>()) out.push_back(number->stringValue().value_or(""));
            else out.push_back(v->value().stringOr("(none)"));
        }
        return out;
    }
};

TEST_F(KPContactTests, ReadsNamesAndValuesOfItsRecord) {
    Ref<KPMutableContact> edit = KPMutableContact::contact();
    edit->setGivenName("Ann");
    edit->setFamilyName("Lee");
    edit->setPhoneNumbers(KPLabeledValues{phone("_$!<Mobile>!$_", "555-0100"), phone("_$!<Home>!$_", "555-0101")});
    // Only month and day are set. The year has to read back as absent, not as zero or a default.
    base::DateComponents day;
    day.month = 5;
    day.day = 3;
    edit->setBirthday(day);
    Ref<KPMutablePostalAddress> address = KPMutablePostalAddress::postalAddress();
    address->setCity("Paris");
    address->setISOCountryCode("fr");
    edit->setPostalAddresses(KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(
        std::string(kKRHomeLabel), base::Value(base::RefPtr<base::Object>(address.ptr())))});
    ASSERT_TRUE(edit->saveContactInKinroll(kinroll.get()));

    // Wraps the same record object that `edit` wrote to, so what follows tests the reading of a
    // record and not a fetch from the database. Unifying is the default here; the plain contact
    // further down passes false.
    RefPtr<KPContact> contact = KPContact::contactWithRecord(edit->record());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->givenName(), "Ann");
    EXPECT_EQ(contact->fullName(), "Ann Lee");
    EXPECT_EQ(contact->displayName(), "Ann Lee");
    EXPECT_EQ(contact->recordID(), KRRecordGetRecordID(edit->record()));
    EXPECT_EQ(strings(contact->phoneNumbers()), (std::vector<std::string>{"555-0100", "555-0101"}));
    // The label comes back in its stored, marked form; turning it into display text is not part of
    // reading.
    EXPECT_EQ((*contact->phoneNumbers())[0]->label(), "_$!<Mobile>!$_");
    EXPECT_EQ(contact->birthday()->month, 5);
    EXPECT_EQ(contact->birthday()->year, std::nullopt);
    auto stored = (*contact->postalAddresses())[0]->value().asObjectOf<KPPostalAddress>();
    EXPECT_EQ(stored->city(), "Paris");
    // No values: none rather than an empty list; the note is empty.
    EXPECT_EQ(contact->emailAddresses(), std::nullopt);
    EXPECT_EQ(contact->note(), "");
    EXPECT_EQ(contact->contactType(), 0);
    // Not unified: it is its own only linked contact, equal to a contact over the same record.
    EXPECT_EQ(contact->linkedContacts().size(), 1u);
    RefPtr<KPContact> plain = KPContact::contactWithRecord_unify(edit->record(), false);
    EXPECT_EQ(plain->linkedContacts()[0].ptr(), plain.get());
    // Each call makes a new object, so equality has to come from the record and not from the
    // object's address. The hashes must then agree as well, since equal objects with different
    // hashes break hashed collections.
    EXPECT_TRUE(plain->isEqual(KPContact::contactWithRecord_unify(edit->record(), false).get()));
    EXPECT_EQ(plain->hash(), KPContact::contactWithRecord_unify(edit->record(), false)->hash());
    EXPECT_FALSE(contact->isEqual(contact.get()));  // a unified contact equals nothing
}

TEST_F(KPContactTests, MisuseAndMissingRecordsAssert) {
    EXPECT_ASSERTION(KPContact::initWithRecord(nullptr), "Missing KRRecordRef for KPContact init.");
    // No name at all is an ordinary input and yields -1, whereas a name that is given but unknown
    // asserts.
    EXPECT_EQ(KPContact::propertyIDForProperty(std::nullopt), -1);
    EXPECT_ASSERTION(KPContact::propertyIDForProperty("shoeSize"), "Failed to convert \"shoeSize\" to KRPropertyID");
    // The link property exists in the database but has no contact property name, so the conversion
    // from identifier to name has to assert for it too.
    EXPECT_ASSERTION(KPContact::propertyForPropertyID(kKRPersonLinkProperty),
                     "Failed to convert property ID \"15\" to KP property name");
    Ref<KPMutableContact> contact = KPMutableContact::contact();
    EXPECT_ASSERTION(contact->previousFamilyName(), "previousFamilyName property not supported");
    // This contact was never saved with a handle, so there is no database for a plain save to go
    // to. saveContactInKinroll is the call that takes one.
    EXPECT_ASSERTION(contact->saveContact(), "Can only save contacts that are already in Kinroll.");
    // Shares the mutable contact's record, so the assertion comes from mixing the two kinds of
    // contact and not from a difference in their data.
    RefPtr<KPContact> immutable = KPContact::contactWithRecord_unify(contact->record(), false);
    EXPECT_ASSERTION(contact->isEqual(immutable.get()),
                     "isEqual: not implemented for comparing mutable and immutable contacts");
}

// The mapping is not one to one: ringtone and text tone share the sound property. Going back from
// that single identifier gives "ringtone", while the list form gives both names, so two
// identifiers become three names. A missing list stays missing instead of turning empty.
TEST_F(KPContactTests, PropertyNameMapping) {
    EXPECT_EQ(KPContact::propertyIDForProperty("ringtone"), kKRPersonSoundProperty);
    EXPECT_EQ(KPContact::propertyIDForProperty("textTone"), kKRPersonSoundProperty);
    EXPECT_EQ(KPContact::propertyIDForProperty("familyName"), kKRPersonLastNameProperty);
    EXPECT_EQ(KPContact::propertyForPropertyID(kKRPersonSoundProperty), "ringtone");
    EXPECT_EQ(
        KPContact::propertiesFromPropertyIDs(std::vector<KRPropertyID>{kKRPersonPhoneProperty, kKRPersonSoundProperty}),
        (std::vector<std::string>{"phoneNumbers", "textTone", "ringtone"}));
    EXPECT_EQ(KPContact::propertiesFromPropertyIDs(std::nullopt), std::nullopt);
}

TEST_F(KPContactTests, NewLabelledValuesReceiveTheDatabaseIdentifiersAndEmptyListsRemove) {
    Ref<KPMutableContact> contact = KPMutableContact::contact();
    // The list is kept in a local because the setter writes the new identifiers into these same
    // entry objects; passing a temporary would leave nothing to inspect.
    KPLabeledValues numbers{phone("_$!<Home>!$_", "1"), phone("_$!<Work>!$_", "2")};
    contact->setPhoneNumbers(numbers);
    // -1 stands for an entry the database has not numbered yet. Both entries must lose it and
    // receive different identifiers, or a later edit could not tell one number from the other.
    EXPECT_NE(numbers[0]->multiValueIdentifier(), -1);
    EXPECT_NE(numbers[1]->multiValueIdentifier(), -1);
    EXPECT_NE(numbers[0]->multiValueIdentifier(), numbers[1]->multiValueIdentifier());
    auto read = contact->phoneNumbers();
    EXPECT_EQ((*read)[1]->multiValueIdentifier(), numbers[1]->multiValueIdentifier());
    // An empty list and no list must act alike: either one removes the property, and the next read
    // gives no list at all.
    for (const std::optional<KPLabeledValues>& removal :
         {std::optional<KPLabeledValues>(KPLabeledValues{}), std::optional<KPLabeledValues>()}) {
        // Fills the property again in each round, so the second removal also has something to
        // remove.
        contact->setPhoneNumbers(numbers);
        contact->setPhoneNumbers(removal);
        EXPECT_EQ(contact->phoneNumbers(), std::nullopt);
    }
}

TEST_F(KPContactTests, SoundSlotsFollowTheVibrator) {
    Ref<KPMutableContact> contact = KPMutableContact::contact();
    // Both slots are written in one call and read back in a fixed order: index 0 is the tone,
    // index 1 the vibration. The checks below rely on that order.
    contact->setRingtone(KPLabeledValues{tone(-1, "bells"), tone(-101, "pulse")});
    KPLabeledValues sounds = contact->ringtone();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->multiValueIdentifier(), -1);
    EXPECT_EQ(sounds[0]->value().stringOr(), "bells");
    EXPECT_EQ(sounds[1]->multiValueIdentifier(), -101);

    // Only the tone given: the vibration is cleared on a device that offers it.
    contact->setRingtone(KPLabeledValues{tone(-1, "chimes")});
    EXPECT_TRUE(contact->ringtone()[1]->value().isNone());
    contact->setTextTone(KPLabeledValues{tone(-2, "ding"), tone(-102, "buzz")});
    // Clearing the sounds differs from clearing phone numbers: the list keeps its two slots and
    // each one reads as none, so callers can still index them.
    contact->setTextTone(KPLabeledValues{});
    EXPECT_TRUE(contact->textTone()[0]->value().isNone());
    EXPECT_TRUE(contact->textTone()[1]->value().isNone());

    // Without a vibrator only the tone slot is offered, and saving the tone
    // leaves a vibration chosen on another device alone.
    contact->setRingtone(KPLabeledValues{tone(-1, "bells"), tone(-101, "pulse")});
    // The idiom changes after both sounds are stored, so the record holds a vibration that the
    // contact no longer offers. The next read has one entry instead of two.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    ASSERT_EQ(contact->ringtone().size(), 1u);
    contact->setRingtone(KPLabeledValues{tone(-1, "harp")});
    // Asks the record directly, because the contact no longer lists slot -101. "pulse" must still
    // be there although the list just saved did not mention it, while slot -1 has gone from
    // "bells" to "harp".
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(contact->record(), -101), "pulse");
    EXPECT_EQ(KRPersonCopySoundIdentifierForMultiValueIdentifier(contact->record(), -1), "harp");
}

TEST_F(KPContactTests, ContactTypeFromNames) {
    // `before` is the type the contact starts with, `preserve` is the argument of
    // updateContactType and `after` is the type expected. An absent string means that the name is
    // not set at all.
    struct Case {
        std::optional<std::string> organization, given, family;
        int before;
        bool preserve;
        int after;
    };
    // An organization alone gives type 1, and a personal name alone gives 0 even when preserving.
    // The flag matters when both are present: "Acme" with "Ann" starting from 1 drops to 0 without
    // it and stays 1 with it. With no names at all, a contact that was 1 remains 1.
    const Case cases[] = {
        {"Acme", std::nullopt, std::nullopt, 0, false, 1},
        {"Acme", "Ann", std::nullopt, 1, false, 0},
        {"Acme", "Ann", std::nullopt, 1, true, 1},
        {"", std::nullopt, std::nullopt, 0, false, 1},  // an empty name is present
        {std::nullopt, std::nullopt, std::nullopt, 1, false, 1},
        {std::nullopt, "Ann", std::nullopt, 1, true, 0},
    };
    for (const Case& c : cases) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setContactType(c.before);
        contact->setOrganizationName(c.organization);
        contact->setGivenName(c.given);
        contact->setFamilyName(c.family);
        // Runs after the setters because it decides from the names the contact holds at that
        // moment.
        contact->updateContactType(c.preserve);
        EXPECT_EQ(contact->contactType(), c.after) << c.organization.value_or("-") << c.given.value_or("-");
    }
}

TEST_F(KPContactTests, SavingAddingAndDeleting) {
    // A null record is accepted here and gives a fresh contact. Although unifying was asked for,
    // there is nothing to unify, and with no handle or source both unlinking and deleting answer
    // false instead of asserting.
    Ref<KPMutableContact> contact = KPMutableContact::contactWithRecord_unify(nullptr, true);
    EXPECT_FALSE(contact->isUnified());
    EXPECT_EQ(contact->recordID(), -1);
    EXPECT_EQ(contact->kinroll(), nullptr);
    EXPECT_EQ(contact->source(), nullptr);
    EXPECT_FALSE(contact->unlinkContact());
    EXPECT_FALSE(contact->deleteContact());

    contact->setGivenName("Ann");
    // Saving with a handle ties the contact to the database. From then on it has an identifier, a
    // handle and a source, which is why the saveContact call without arguments can succeed a few
    // lines below.
    ASSERT_TRUE(contact->saveContactInKinroll(kinroll.get()));
    EXPECT_TRUE(contact->hasValidRecordID());
    EXPECT_EQ(contact->kinroll(), kinroll.get());
    ASSERT_TRUE(contact->source());
    contact->setNote("met at the fair");
    EXPECT_TRUE(contact->saveContact());

    // A failed save is reported, and nothing stays removed.
    RefPtr<KPContact> shown = KPContact::contactWithRecord(contact->record());
    // Taken before any delete, so the person can still be looked up by number once the record is
    // gone.
    const KRRecordID id = contact->recordID();
    // Makes one save fail. The failure is used up by the first delete, so the second delete below
    // goes through without any reset.
    KRTestFailOperation(KRTestOperation::Save);
    EXPECT_FALSE(shown->deleteContact());
    // The person must still be found through the same handle, which shows that the removal was
    // undone there and is not left waiting for the next save.
    EXPECT_TRUE(KRKinrollGetPersonWithRecordID(kinroll.get(), id));

    EXPECT_TRUE(shown->deleteContact());
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(kinroll.get(), id));
}

TEST_F(KPContactTests, ReadOnlyContactsAreNeitherSavedNorDeleted) {
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.readOnly = true;
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    ASSERT_TRUE(source);
    // A directory's person as a card shows it (the source refuses new records).
    Ref<KRRecord> person = KRPersonCreateInSource(source);
    RefPtr<KPContact> contact = KPContact::contactWithRecord(person.ptr());
    EXPECT_TRUE(contact->isReadonly());
    // The person was never added to the handle, so the contact has to reach the handle by way of
    // the source the person was created in.
    EXPECT_EQ(contact->kinroll(), kinroll.get());
    // A false answer alone would also fit a save that was tried and failed. The unchanged counter
    // shows that no save was attempted.
    const int savesBefore = KRTestGetCounters().saves;
    EXPECT_FALSE(contact->deleteContact());  // nothing it could remove
    EXPECT_EQ(KRTestGetCounters().saves, savesBefore);

    // Clears earlier messages, so the single message counted below must come from the refused
    // save. The mutable copy stays read-only, since making it editable does not change the source
    // it belongs to.
    logs().clear();
    Ref<KPMutableContact> editable = contact->mutableCopy();
    EXPECT_FALSE(editable->saveContact());
    const std::vector<std::string> messages = logs().messages();
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 matches only at the start of the text, so this compares the fixed
    // opening and leaves the rest of the message open.
    EXPECT_EQ(messages[0].rfind("Attempting to save readonly contact, ", 0), 0u);
}

TEST_F(KPContactTests, PolicyAnswers) {
    // The device's own source has no policy: it accepts anything.
    RefPtr<KPContact> local = KPContact::contactWithRecord(addPerson(kinroll.get(), Saving::Saved, "Ann").ptr());
    // The largest 32-bit signed integer serves as "no limit", so callers can compare counts with
    // it without a special case.
    EXPECT_EQ(local->maximumNumberOfValuesForProperty("phoneNumbers"), 2147483647);
    EXPECT_EQ(local->supportedLabelsForProperty("phoneNumbers"),
              KPLabeledValue::builtinLabelsForProperty("phoneNumbers"));
    EXPECT_TRUE(local->supportsCustomLabelsForProperty("phoneNumbers"));

    KRTestSourceSeed seed;
    seed.name = "Nubilo";
    seed.hasPolicy = true;
    // A rule names the record type, the property, a maximum and the labels allowed. An absent
    // maximum or label list sets no restriction, which is not the same as the empty label list
    // given for e-mail below.
    seed.policyRules.push_back({kKRPersonType, kKRPersonPhoneProperty, 3,
                                std::vector<std::pair<std::string, int>>{
                                    {"_$!<Pager>!$_", 1}, {"Custom", 1}, {"_$!<Work>!$_", 1}, {"_$!<Home>!$_", 2}}});
    seed.policyRules.push_back(
        {kKRPersonType, kKRPersonEmailProperty, std::nullopt, std::vector<std::pair<std::string, int>>{}});
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    ASSERT_TRUE(source);
    Ref<KRRecord> person = KRPersonCreateInSource(source);
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.get(), person.ptr()));
    RefPtr<KPContact> contact = KPContact::contactWithRecord_unify(person.ptr(), false);
    EXPECT_EQ(contact->maximumNumberOfValuesForProperty("phoneNumbers"), 3);
    // The answer does not follow the rule's order, which is Pager, Custom, Work, Home. The
    // built-in labels come first as Home, Work, Pager, and the plain label "Custom" comes last.
    EXPECT_EQ(contact->supportedLabelsForProperty("phoneNumbers"),
              (std::vector<std::string>{"_$!<Home>!$_", "_$!<Work>!$_", "_$!<Pager>!$_", "Custom"}));
    // A label that happens to be called "Custom" does not allow labels of the user's own; having a
    // label list is what rules them out. For e-mail the list is empty and still rules them out.
    EXPECT_FALSE(contact->supportsCustomLabelsForProperty("phoneNumbers"));
    EXPECT_FALSE(contact->supportsCustomLabelsForProperty("emailAddresses"));
    // The policy has no rule for URLs, so the answers are the same as for a source without a
    // policy.
    EXPECT_TRUE(contact->supportsCustomLabelsForProperty("urlAddresses"));
    EXPECT_EQ(contact->supportedLabelsForProperty("urlAddresses"),
              KPLabeledValue::builtinLabelsForProperty("urlAddresses"));
}

TEST_F(KPContactTests, InstantMessageServiceFollowsTheSourcePolicy) {
    // A person of a source seeded with `rules` (or with no policy at all).
    const auto personInSource = [&](bool hasPolicy, std::vector<KRTestPolicyRule> rules) {
        KRTestSourceSeed seed;
        seed.name = "Nubilo";
        seed.hasPolicy = hasPolicy;
        seed.policyRules = std::move(rules);
        return addPerson(kinroll.get(), Saving::Pending, "", {}, KRTestSeedSource(kinroll.get(), seed));
    };
    // Either argument may be absent, meaning that the rule says nothing on that point.
    const auto imRule = [](std::optional<int> maximum, std::optional<std::vector<std::pair<std::string, int>>> labels) {
        return KRTestPolicyRule{kKRPersonType, kKRPersonInstantMessageProperty, maximum, std::move(labels)};
    };
    struct Case {
        const char* name;
        Ref<KRRecord> person;
        bool supported;
    };
    // Support needs a policy that takes at least one address and leaves a work label alone. A
    // maximum of 0 fails the first condition; a list with only the home label fails the second,
    // while one with only the work label passes.
    const Case cases[] = {
        // A source without a policy accepts anything: the device's own source too.
        {"local source", addPerson(kinroll.get(), Saving::Saved, "Ann"), true},
        {"source without a policy", personInSource(false, {}), true},
        {"policy without an address rule", personInSource(true, {}), true},
        {"policy taking any address", personInSource(true, {imRule(std::nullopt, std::nullopt)}), true},
        {"policy taking work addresses", personInSource(true, {imRule(2, {{{"_$!<Work>!$_", 1}}})}), true},
        {"policy taking no address", personInSource(true, {imRule(0, std::nullopt)}), false},
        {"policy relabelling addresses", personInSource(true, {imRule(std::nullopt, {{{"_$!<Home>!$_", 1}}})}), false},
    };
    for (const Case& c : cases) {
        RefPtr<KPContact> contact = KPContact::contactWithRecord_unify(c.person.ptr(), false);
        EXPECT_EQ(contact->supportsInstantMessageService(), c.supported) << c.name;
    }
    // A contact that belongs to no source yet.
    EXPECT_TRUE(KPContact::contact()->supportsInstantMessageService());
}

TEST_F(KPContactTests, MergingTakesMissingValuesAndAppendsNewListEntries) {
    Ref<KPMutableContact> mine = KPMutableContact::contact();
    mine->setGivenName("Ann");
    mine->setPhoneNumbers(KPLabeledValues{phone("_$!<Home>!$_", "555-0100")});
    Ref<KPMutableContact> theirs = KPMutableContact::contact();
    theirs->setGivenName("Anne");
    theirs->setFamilyName("Lee");
    theirs->setNote("from the card");
    theirs->setPhoneNumbers(KPLabeledValues{phone("_$!<Home>!$_", "555-0100"), phone("_$!<Work>!$_", "555-0199")});
    // The arguments are the properties to merge, those to leave out, and the contact to take from.
    // "Ann" stays because a value is already there, and "Lee" is not taken because familyName is
    // excluded although missing. Of the two numbers, 555-0100 is already present, so only 555-0199
    // is appended.
    mine->addProperties_excludingProperties_fromContact({"givenName", "familyName", "phoneNumbers", "note"},
                                                        {"familyName"}, theirs.ptr());
    EXPECT_EQ(mine->givenName(), "Ann");
    EXPECT_EQ(mine->familyName(), std::nullopt);
    EXPECT_EQ(mine->note(), "");  // a contact always has a note
    EXPECT_EQ(strings(mine->phoneNumbers()), (std::vector<std::string>{"555-0100", "555-0199"}));
}

TEST_F(KPContactTests, RestorationFindsTheSamePersonOnly) {
    Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    struct Case {
        std::optional<std::string> first, last;
        int64_t identifier;
        bool found;
    };
    const int64_t id = KRRecordGetRecordID(person.ptr());
    // A name that was stored must match the person found, and one that was not stored is not
    // checked. So the identifier alone is enough, while "Bea" or "Kim" with the right identifier
    // finds nobody. A right name does not rescue a wrong identifier either, because there is no
    // search by name.
    const Case cases[] = {
        {std::nullopt, std::nullopt, id, true},
        {"Ann", "Lee", id, true},
        {"Bea", std::nullopt, id, false},
        {std::nullopt, "Kim", id, false},
        {"Ann", "Lee", -1, false},
        {std::nullopt, std::nullopt, id + 100, false},
        // A stored identifier past the range of record identifiers names no
        // record, not the one its low bits would.
        {std::nullopt, std::nullopt, id + (int64_t(1) << 32), false},
        {"Ann", "Lee", id - (int64_t(1) << 32), false},
    };
    for (const Case& c : cases) {
        Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
        // A key is written only when the case has a name, so an absent name means a missing key
        // and not an empty string.
        if (c.first) coder->encodeString_forKey(*c.first, "FirstName");
        if (c.last) coder->encodeString_forKey(*c.last, "LastName");
        coder->encodeInteger_forKey(c.identifier, "Identifier");
        EXPECT_EQ(bool(KPContact::contactWithStateRestorationCoder_kinroll(*coder, kinroll.get())), c.found)
            << c.first.value_or("-") << " " << c.identifier;
    }
}

TEST_F(KPContactTests, UnifiedContactReadsEveryLinkedRecord) {
    std::vector<Ref<KPMutableContact>> cards;
    // Three saved people share a given name but have one number each, so the numbers show which
    // records a contact has read.
    for (const char* number : {"555-0100", "555-0101", "555-0102"}) {
        Ref<KPMutableContact> card = KPMutableContact::contact();
        card->setGivenName("Ann");
        card->setPhoneNumbers(KPLabeledValues{phone("_$!<Home>!$_", number)});
        ASSERT_TRUE(card->saveContactInKinroll(kinroll.get()));
        cards.push_back(card);
    }
    // Both links start from card 0. Cards 1 and 2 are never linked to each other directly, yet all
    // three must end up in one group.
    ASSERT_TRUE(cards[0]->linkToContact(cards[1].ptr()));
    ASSERT_TRUE(cards[0]->linkToContact(cards[2].ptr()));

    // Starts from card 1, not from the card that made the links: any member must lead to the whole
    // group, and the contact keeps the identifier of the record it was given.
    RefPtr<KPContact> contact = KPContact::contactWithRecord(cards[1]->record());
    EXPECT_TRUE(contact->isUnified());
    EXPECT_TRUE(contact->hasLinkedContacts());
    EXPECT_EQ(contact->recordID(), cards[1]->recordID());
    auto numbers = strings(contact->phoneNumbers());
    // Sorted because the order in which linked records are read is not what this test settles.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"555-0100", "555-0101", "555-0102"}));
    ASSERT_EQ(contact->linkedContacts().size(), 3u);
    for (const Ref<KPContact>& linked : contact->linkedContacts()) EXPECT_FALSE(linked->isUnified());
    EXPECT_FALSE(contact->isReadonly());

    // Unlinking keeps this contact's list until its record is read again.
    ASSERT_TRUE(cards[2]->unlinkContact());
    EXPECT_EQ(contact->linkedContacts().size(), 3u);
    contact->reloadRecord();
    EXPECT_EQ(contact->linkedContacts().size(), 2u);
    EXPECT_EQ(contact->phoneNumbers()->size(), 2u);

    // After the reload the contact covers cards 0 and 1, and deleting it removes both records.
    // Card 2 was unlinked before and must survive.
    EXPECT_TRUE(contact->deleteContact());
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(kinroll.get(), cards[0]->recordID()));
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(kinroll.get(), cards[1]->recordID()));
    EXPECT_TRUE(KRKinrollGetPersonWithRecordID(kinroll.get(), cards[2]->recordID()));
}

// The crop is a square of the shorter side, centred along the longer one. For 300 by 400 the
// offset is (400 - 300) / 2 = 50 from the top. For 100 by 103 the half difference of 1.5 becomes
// 2, so the origin stays on a whole pixel.
TEST_F(KPContactTests, SquareCropRectangles) {
    EXPECT_EQ(KPContact::_squareCropRectForSize({300, 400}), gfx::Rect(0, 50, 300, 300));
    EXPECT_EQ(KPContact::_squareCropRectForSize({400, 300}), gfx::Rect(50, 0, 300, 300));
    EXPECT_EQ(KPContact::_squareCropRectForSize({100, 103}), gfx::Rect(0, 2, 100, 100));
}

}  // namespace
