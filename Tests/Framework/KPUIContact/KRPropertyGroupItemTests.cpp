/*
 * Exercises the rows a contact card shows for one property: a factory turns a labelled value, a
 * property name and a contact into a row of the matching kind, which then displays, compares,
 * merges, edits, saves and opens that value. Free helpers build the values, and the fixture
 * supplies a database, linked contacts and a loop that merges rows as the card does. The editing
 * tests follow one path: update a row's labelled value, call saveChanges() to write it into the
 * contacts in memory, then saveContact() to store them. The tests that tap or save with data
 * collection on switch that global setting off again before they end.
 */
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/Bundle.h"
#include "Base/Locale.h"
#include "Base/Log.h"
#include "Base/TimeZone.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyGroupAlertItem.h"
#include "KPUIContact/KRPropertyGroupDateItem.h"
#include "KPUIContact/KRPropertyGroupInstantMessageItem.h"
#include "KPUIContact/KRPropertyGroupPhoneItem.h"
#include "KPUIContact/KRPropertyGroupSocialProfileItem.h"
#include "Services/ToneLibrary.h"
#include "Services/UsageStatistics.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Application.h"
#include "Toolkit/Recorder.h"

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// Upcasting to the common base lets one helper wrap phone numbers, dates, addresses and profiles
// alike. The tests get the concrete type back with asObjectOf<T>().
template <typename T> Value object(const Ref<T>& o) { return Value(RefPtr<base::Object>(o.ptr())); }

// The text goes in as written, without formatting, so "4155551234" and "415 555 1234" can stand
// for two spellings of one number.
Value phone(const char* number) { return object(KPPhoneNumber::phoneNumberWithStringValue(std::string(number))); }

// Without a year neither the era nor the year is set, so day(std::nullopt, 5, 5) holds just a
// month and a day. That is a different value from day(1604, 5, 5), although a birthday row shows
// "May 5" for both.
Value day(std::optional<int> year, int month, int dayOfMonth) {
    base::DateComponents c;
    if (year) {
        c.era = 1;
        c.year = year;
    }
    c.month = month;
    c.day = dayOfMonth;
    return object(KPDateComponents::componentsWith(c));
}

// Passing std::nullopt for the street gives a city-only address, which the equivalence rules treat
// differently from a full one. Since the country defaults to "us", two addresses differ in country
// just where a case says so.
Value address(std::optional<std::string> street, std::optional<std::string> city,
              std::optional<std::string> country = "us") {
    Ref<KPMutablePostalAddress> a = KPMutablePostalAddress::postalAddress();
    a->setStreet(std::move(street));
    a->setCity(std::move(city));
    a->setISOCountryCode(std::move(country));
    return object(a);
}

// The service alone is required. The page, user name and identifier are each optional because a
// match between two profiles can rest on any one of them, and the shown name matters for display.
Value profile(std::optional<std::string> url, std::optional<std::string> user, std::optional<std::string> identifier,
              const char* service, std::optional<std::string> shown = std::nullopt) {
    return object(KPSocialProfile::socialProfileWithUrlString_username_userIdentifier_service_displayname(
        std::move(url), std::move(user), std::move(identifier), std::string(service), std::move(shown)));
}

Value im(const char* user, std::optional<std::string> service) {
    return object(KPInstantMessageAddress::instantMessageAddressWithUsername_service(std::string(user), service));
}

// The default identifier -1 marks an entry that has not been stored yet, and saving a row with it
// appends to a list property. For ringtones and text tones the identifier is instead the slot, so
// those callers pass it explicitly.
Ref<KPLabeledValue> lv(std::optional<std::string> label, Value value, int32_t identifier = -1) {
    return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(identifier, std::move(label),
                                                                            std::move(value));
}

// Held as std::string so that they can be passed to lv() and compared directly with the optional
// strings that label() returns.
const std::string kHome(KPLabelHome), kWork(KPLabelWork), kOther(KPLabelOther), kMobile(KPPhoneNumberLabelMobile),
    kHandix(KPPhoneNumberLabelHandix);

// Fixture for rows on top of the test database handle `kinroll`. Tests that merge or save fill
// `cards` first, through makeLinkedCards(); the helpers below read that list, so its order decides
// the order of merged rows.
class KRPropertyGroupItemTests : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // The expected texts depend on these three settings: "May 5, 1980" on the locale, "(415)
        // 555-1234" on the default country, and the midnight in a calendar URL on the time zone.
        // Without them the results would follow the machine the tests run on.
        base::Locale::setCurrentIdentifier("en_US");
        base::TimeZone::setCurrent(*base::TimeZone::named("America/New_York"));
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }
    void TearDown() override {
        // The contacts belong to records of the base fixture's database, so their references are
        // dropped before the base class takes its state down.
        cards.clear();
        DatabaseHandleTest::TearDown();
    }

    // `count` saved and linked people, each as the editable contact of its own
    // record, as the card edits them.
    void makeLinkedCards(int count) {
        for (int i = 0; i < count; ++i) {
            Ref<KPMutableContact> card = KPMutableContact::contact();
            card->setGivenName("Ann");
            // Each card is saved before it is linked, so that linking joins two existing records.
            // A failed ASSERT leaves just this helper, not the calling test, which would then go
            // on with fewer cards than it asked for.
            ASSERT_TRUE(card->saveContactInKinroll(kinroll.get()));
            if (!cards.empty()) {
                // Every later card is linked to the first one, so a count of 3 makes the links 1-2
                // and 1-3, and a count of 1 makes none.
                ASSERT_TRUE(cards.front()->linkToContact(card.ptr()));
            }
            cards.push_back(card);
        }
    }
    // A person of a directory that turns read-only once the person is in it
    // (and linked to the first card, when there is one).
    Ref<KPMutableContact> readOnlyCard(const std::map<KRPropertyID, Value>& values = {}) {
        KRTestSourceSeed seed;
        seed.name = "Directory";
        KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
        Ref<KPMutableContact> card = KPMutableContact::contactWithRecord(KRTestSeedPerson(kinroll.get(), source, values));
        // EXPECT is used here because the ASSERT macros need a function that returns void. With no
        // cards yet, as in the alert and equivalence tests, the read-only contact stays unlinked.
        if (!cards.empty()) {
            EXPECT_TRUE(cards.front()->linkToContact(card.ptr()));
        }
        EXPECT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));
        EXPECT_TRUE(card->isReadonly());
        return card;
    }
    // The contact may be null: the tests that merely convert typed text have no need of one.
    static Ref<KRPropertyGroupItem> row(std::string_view property, Ref<KPLabeledValue> value,
                                        const RefPtr<KPContact>& contact) {
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(value.ptr(), property, contact);
    }
    // The rows of the property of every card, merged as the card merges them.
    std::vector<Ref<KRPropertyGroupItem>> mergedRows(std::string_view property, bool editing) {
        std::vector<Ref<KRPropertyGroupItem>> merged;
        for (const Ref<KPMutableContact>& card : cards) {
            const Value values = card->valueForProperty(property);
            // A card without a value for the property has no array, and the empty one makes the
            // loop skip it. Both branches give an array by value, which the range-for keeps alive
            // until the loop ends.
            for (const Value& element : values.asArray() ? *values.asArray() : base::Array()) {
                Ref<KRPropertyGroupItem> item = row(property, *element.asObjectOf<KPLabeledValue>(), card.ptr());
                // Each new row is offered to the merged rows in order and goes into the first that
                // accepts it; otherwise it starts a row of its own. `editing` matters here: it
                // keeps a read-only contact's number apart, while for display the same number is
                // merged.
                auto into = std::find_if(merged.begin(), merged.end(), [&](const Ref<KRPropertyGroupItem>& m) {
                    return m->isEquivalentToItem_whenEditing(item.ptr(), editing);
                });
                // mergeItem() asserts on rows that are not equivalent, so the search above has to
                // come first.
                if (into != merged.end()) (*into)->mergeItem(item.ptr());
                else merged.push_back(item);
            }
        }
        return merged;
    }
    // Writes each number as "text@identifier", for example "415 555 9999@3", so that one
    // comparison covers both what an entry says and which entry it is. A contact without numbers
    // gives an empty list.
    static std::vector<std::string> numbers(const KPContact& contact) {
        std::vector<std::string> out;
        for (const Ref<KPLabeledValue>& v : contact.phoneNumbers().value_or(KPLabeledValues()))
            out.push_back(v->value().asObjectOf<KPPhoneNumber>()->stringValue().value_or("") + "@" +
                          std::to_string(v->multiValueIdentifier()));
        return out;
    }

    // Order matters: the first card is the one the others are linked to, and a merged row lists
    // its contacts in this order.
    std::vector<Ref<KPMutableContact>> cards;
};

// Display text and editing text are checked separately because they can differ, as they do for the
// Facebook profile with an empty user name: it shows "Jane Doe" but offers "77" for editing.
TEST_F(KRPropertyGroupItemTests, RowsOfEachKindShowTheirValue) {
    struct Case {
        const char* property;
        Value value;
        std::optional<std::string> display, editing;
    };
    const Case cases[] = {
        {"relatedNames", Value("Bea"), "Bea", "Bea"},
        {"phoneNumbers", phone("4155551234"), "(415) 555-1234", "(415) 555-1234"},
        {"emailAddresses", Value("ann@example.com"), "ann@example.com", "ann@example.com"},
        {"urlAddresses", Value("example.com/a b"), "http://example.com/a%20b", "http://example.com/a%20b"},
        {"urlAddresses", Value("ftp://files.example.com"), "ftp://files.example.com", "ftp://files.example.com"},
        {"dates", day(1980, 5, 5), "May 5, 1980", "May 5, 1980"},
        {"birthday", day(std::nullopt, 5, 5), "May 5", "May 5"},
        {"birthday", day(1604, 5, 5), "May 5", "May 5"},
        {"dates", Value(), std::nullopt, std::nullopt},
        {"instantMessageAddresses", im("ann.lee", "Skype"), "ann.lee", "ann.lee"},
        {"postalAddresses", address("1 Main St", "Springfield"), "1 Main St\nSpringfield", "1 Main St\nSpringfield"},
        {"socialProfiles", profile(std::nullopt, "jdoe", "42", "twitter"), "@jdoe", "@jdoe"},
        {"socialProfiles", profile(std::nullopt, "@jdoe", "42", "Twitter"), "@jdoe", "@jdoe"},
        {"socialProfiles", profile(std::nullopt, std::nullopt, "1001", "twitter"), "1001", "1001"},
        {"socialProfiles", profile(std::nullopt, "jdoe", "42", "flickr", "Jane Doe"), "Jane Doe", "Jane Doe"},
        {"socialProfiles", profile(std::nullopt, "", "77", "facebook", "Jane Doe"), "Jane Doe", "77"},
        {"note", Value("line one\nline two"), "line one\nline two", "line one\nline two"},
    };
    for (const Case& c : cases) {
        Ref<KRPropertyGroupItem> item = row(c.property, lv(kHome, c.value), KPContact::contact());
        EXPECT_EQ(item->displayValue(), c.display) << c.property << " " << c.value.debugText();
        EXPECT_EQ(item->editingStringValue(), c.editing) << c.property << " " << c.value.debugText();
        // In this table the date row without a value is the one that must report itself empty; a
        // value that displays as text must not.
        EXPECT_EQ(item->isEmpty(), c.value.isAbsent()) << c.property;
    }
}

// The new value is built from the typed text plus whatever the row's old value knows and the text
// cannot say, such as the service. The row itself is not changed: valueForDisplayString() returns
// the value, and a caller passes it to updateLabeledValueWithValue().
TEST_F(KRPropertyGroupItemTests, TypedTextBecomesAValueOfTheRowsKind) {
    Ref<KRPropertyGroupItem> twitter =
        row("socialProfiles", lv(kHome, profile("https://twitter.example/old", "old", "42", "twitter")), nullptr);
    // The leading "@" is decoration added for display, so it is taken off again and "@jdoe" is
    // stored as "jdoe". The identifier and page of the old user must not be assumed to fit the new
    // name.
    RefPtr<KPSocialProfile> typed = twitter->valueForDisplayString("@jdoe").asObjectOf<KPSocialProfile>();
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->username(), "jdoe");
    EXPECT_EQ(typed->service(), "twitter");
    EXPECT_EQ(typed->urlString(), std::nullopt);  // it named the old user
    // Just one "@" is removed, so a second one counts as part of the name: "@@x" becomes "@x".
    EXPECT_EQ(twitter->valueForDisplayString("@@x").asObjectOf<KPSocialProfile>()->username(), "@x");

    // The text names the user alone, so the service has to be carried over from the row's old
    // value, "Skype".
    Ref<KRPropertyGroupItem> chat = row("instantMessageAddresses", lv(kHome, im("old", "Skype")), nullptr);
    RefPtr<KPInstantMessageAddress> address = chat->valueForDisplayString("ann").asObjectOf<KPInstantMessageAddress>();
    EXPECT_EQ(address->username(), "ann");
    EXPECT_EQ(address->service(), "Skype");

    Ref<KRPropertyGroupItem> number = row("phoneNumbers", lv(kHome, phone("1")), nullptr);
    EXPECT_EQ(number->valueForDisplayString("555 0100").asObjectOf<KPPhoneNumber>()->stringValue(), "555 0100");
    EXPECT_EQ(row("emailAddresses", lv(kHome, Value("a")), nullptr)->valueForDisplayString("b@c.d"), Value("b@c.d"));
    // A date row does not parse typed text and gives an absent value, even for "May 5", which is
    // what such a row may display.
    EXPECT_EQ(row("dates", lv(kHome, day(2000, 1, 2)), nullptr)->valueForDisplayString("May 5"), Value());
}

// Where a label comes from depends on the kind of row. Phone numbers, e-mail addresses and dates
// use the stored label, or the property's name if there is none; chats and profiles ignore the
// stored "home" and name their service; alert rows name their slot.
TEST_F(KRPropertyGroupItemTests, LabelsOfEachKind) {
    Ref<KPContact> contact = KPContact::contact();
    struct Case {
        const char* property;
        Ref<KPLabeledValue> value;
        std::optional<std::string> label;
    };
    // The predefined labels come out as readable words, such as "mobile" and "anniversary", while
    // "Custom" is shown unchanged. The two textTone cases differ just in their identifier, which
    // is what turns "text tone" into "vibration".
    const Case cases[] = {
        {"phoneNumbers", lv(kMobile, phone("1")), "mobile"},
        {"phoneNumbers", lv(std::nullopt, phone("1")), "Phone"},
        {"emailAddresses", lv("Custom", Value("a@b.c")), "Custom"},
        {"birthday", lv(std::nullopt, day(1980, 5, 5)), "Birthday"},
        {"dates", lv(std::string(KPDateLabelAnniversary), day(1980, 5, 5)), "anniversary"},
        {"instantMessageAddresses", lv(kHome, im("a", "Skype")), "Skype"},
        {"instantMessageAddresses", lv(kHome, im("a", std::nullopt)), "Instant message"},
        {"socialProfiles", lv(kHome, profile(std::nullopt, "a", std::nullopt, "twitter")), "twitter"},
        {"note", lv(std::nullopt, Value("")), "Notes"},
        {"ringtone", lv(std::nullopt, Value(), KPContactRingtoneSlot), "ringtone"},
        {"textTone", lv(std::nullopt, Value(), KPContactTextToneSlot), "text tone"},
        {"textTone", lv(std::nullopt, Value(), KPContactTextToneVibrationSlot), "vibration"},
    };
    for (const Case& c : cases) EXPECT_EQ(row(c.property, c.value, contact)->displayLabel(), c.label) << c.property;
    // The placeholder names the property rather than the entry, so the "home" label has no
    // influence on it.
    EXPECT_EQ(row("phoneNumbers", lv(kHome, phone("1")), contact)->placeholderString(), "Phone");
}

TEST_F(KRPropertyGroupItemTests, AlertRowsNameTheirSlot) {
    Ref<KPContact> contact = KPContact::contact();
    // Both rows belong to the "ringtone" property and have no value. The identifier of the
    // labelled value is what makes one the tone and the other the vibration.
    Ref<KRPropertyGroupItem> tone = row("ringtone", lv(std::nullopt, Value(), KPContactRingtoneSlot), contact);
    Ref<KRPropertyGroupItem> vibration =
        row("ringtone", lv(std::nullopt, Value(), KPContactRingtoneVibrationSlot), contact);
    auto* alert = dynamic_cast<KRPropertyGroupAlertItem*>(tone.ptr());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isTone());
    EXPECT_FALSE(alert->isVibration());
    EXPECT_TRUE(dynamic_cast<KRPropertyGroupAlertItem*>(vibration.ptr())->isVibration());
    // An alert row without a chosen tone shows "Default" instead of staying blank.
    EXPECT_EQ(tone->displayValue(), "Default");
    // Removal depends on the property and on the contact: alert and note rows refuse it, a phone
    // number allows it, and the same phone number refuses it once its contact is read-only.
    EXPECT_FALSE(tone->canRemove());
    EXPECT_FALSE(row("note", lv(std::nullopt, Value("x")), contact)->canRemove());
    EXPECT_TRUE(row("phoneNumbers", lv(kHome, phone("1")), contact)->canRemove());
    EXPECT_FALSE(row("phoneNumbers", lv(kHome, phone("1")), readOnlyCard().ptr())->canRemove());
}

TEST_F(KRPropertyGroupItemTests, MisuseIsRefused) {
    EXPECT_ASSERTION(KRPropertyGroupItem::init(), "Use the factory method to create instances of this class.");
    Ref<KPContact> a = KPContact::contact();
    // The two numbers differ, so the rows are not equivalent and merging them has to stop with an
    // assertion instead of losing one of the numbers.
    Ref<KRPropertyGroupItem> one = row("phoneNumbers", lv(kHome, phone("5550100")), a);
    Ref<KRPropertyGroupItem> other = row("phoneNumbers", lv(kHome, phone("5550199")), KPContact::contact());
    EXPECT_ASSERTION(one->mergeItem(other.ptr()), "These two items can’t be merged");
    // Without a labelled value a row starts empty and holds no entries.
    Ref<KRPropertyGroupItem> blank =
        KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(nullptr, "emailAddresses", a);
    EXPECT_EQ(blank->labeledValue()->label(), kHome);
    EXPECT_TRUE(blank->isEmpty());
    EXPECT_TRUE(blank->labeledValues().empty());
    // The walk hands the block a contact together with its labelled value, so it needs as many of
    // one as of the other. This row was given contact `a` but no value, which breaks that rule.
    EXPECT_ASSERTION(blank->_enumerateContactsAndValuesWithBlock([](KPContact&, KPLabeledValue&) {}),
                     "We should have the same number of contacts and labeled values");
}

// Two rows of the same property, of the same contact or of two contacts.
TEST_F(KRPropertyGroupItemTests, EquivalenceByKind) {
    Ref<KPContact> a = KPContact::contact(), b = KPContact::contact();
    Ref<KPMutableContact> locked = readOnlyCard();
    // `display` and `editing` are the expected answers for showing and for editing the card.
    // `sameContact` puts both rows on `a`, which matters because two equal numbers within one
    // contact stay two rows.
    struct Case {
        const char* name;
        const char* property;
        Value first, second;
        bool sameContact;
        bool display, editing;
    };
    // Phone numbers match across spellings, dates by day and month whatever the year, and profiles
    // by name, identifier or page; the page match holds even between two services. A city-only
    // address matches a full one in the same city and country, but two full addresses stay apart
    // even when equal. Within one contact that city match holds for display and not for editing,
    // where each entry must remain reachable.
    const Case cases[] = {
        {"one number, two contacts", "phoneNumbers", phone("(415) 555-1234"), phone("415 555 1234"), false, true, true},
        {"one number, one contact", "phoneNumbers", phone("4155551234"), phone("4155551234"), true, false, false},
        {"two numbers", "phoneNumbers", phone("4155551234"), phone("4155559999"), false, false, false},
        {"one address", "emailAddresses", Value("a@b.c"), Value("a@b.c"), false, true, true},
        {"day and month", "birthday", day(1980, 5, 5), day(std::nullopt, 5, 5), false, true, true},
        {"day and month, one contact", "dates", day(1980, 5, 5), day(1990, 5, 5), true, false, false},
        {"other day", "birthday", day(1980, 5, 5), day(1980, 5, 6), false, false, false},
        {"chat name and service", "instantMessageAddresses", im("ann", "Skype"), im("ann", "Skype"), false, true, true},
        {"chat on two services", "instantMessageAddresses", im("ann", "Skype"), im("ann", "ICQ"), false, false, false},
        {"profile by name", "socialProfiles", profile(std::nullopt, "jdoe", "1", "twitter"),
         profile(std::nullopt, "jdoe", "2", "twitter"), false, true, true},
        {"profile by identifier", "socialProfiles", profile(std::nullopt, std::nullopt, "1", "facebook"),
         profile(std::nullopt, "jdoe", "1", "facebook"), false, true, true},
        {"profile by page", "socialProfiles", profile("https://x.example/j", "a", std::nullopt, "flickr"),
         profile("https://x.example/j", "b", std::nullopt, "linkedin"), false, true, true},
        {"city and full address", "postalAddresses", address(std::nullopt, "Springfield"),
         address("1 Main St", "Springfield"), false, true, true},
        {"city and full address, one contact", "postalAddresses", address(std::nullopt, "Springfield"),
         address("1 Main St", "Springfield"), true, true, false},
        {"two full addresses", "postalAddresses", address("1 Main St", "Springfield"),
         address("1 Main St", "Springfield"), false, false, false},
        {"another country", "postalAddresses", address(std::nullopt, "Springfield", "ca"),
         address("1 Main St", "Springfield"), false, false, false},
        {"empty note", "note", Value(""), Value("Met at the fair"), true, true, true},
        {"equal notes", "note", Value("x"), Value("x"), false, true, true},
        {"two notes", "note", Value("x"), Value("y"), false, false, false},
    };
    for (const Case& c : cases) {
        Ref<KRPropertyGroupItem> first = row(c.property, lv(kHome, c.first), a);
        // The rows carry different labels, Home and Work, in every case, so each expected match
        // also shows that labels take no part in the decision.
        Ref<KRPropertyGroupItem> second = row(c.property, lv(kWork, c.second), c.sameContact ? a : b);
        EXPECT_EQ(first->isEquivalentToItem_whenEditing(second.ptr(), false), c.display) << c.name;
        EXPECT_EQ(first->isEquivalentToItem_whenEditing(second.ptr(), true), c.editing) << c.name;
    }
    // Alerts: the same slot of the same property, whoever holds it.
    Ref<KRPropertyGroupItem> tone = row("ringtone", lv(std::nullopt, Value("t1"), KPContactRingtoneSlot), a);
    EXPECT_TRUE(tone->isEquivalentToItem_whenEditing(
        row("ringtone", lv(std::nullopt, Value("t2"), KPContactRingtoneSlot), a).ptr(), true));
    // The tone "t1" is the same in both rows here; the different slot alone keeps them apart.
    EXPECT_FALSE(tone->isEquivalentToItem_whenEditing(
        row("ringtone", lv(std::nullopt, Value("t1"), KPContactRingtoneVibrationSlot), b).ptr(), false));
    // A read-only contact's row shows merged but is edited apart.
    Ref<KRPropertyGroupItem> mine = row("phoneNumbers", lv(kHome, phone("4155551234")), a);
    Ref<KRPropertyGroupItem> theirs = row("phoneNumbers", lv(kHome, phone("4155551234")), locked.ptr());
    EXPECT_TRUE(mine->isEquivalentToItem_whenEditing(theirs.ptr(), false));
    EXPECT_FALSE(mine->isEquivalentToItem_whenEditing(theirs.ptr(), true));
}

// Label and value are chosen separately when rows merge. A Handix label beats the others, and
// Other or a missing label gives way to a specific one. The first row's value stays unless the
// second has more to offer, such as a birth year or the text of a note.
TEST_F(KRPropertyGroupItemTests, MergedRowsTakeTheBetterLabelAndValue) {
    Ref<KPContact> a = KPContact::contact(), b = KPContact::contact();
    struct Case {
        const char* name;
        const char* property;
        Ref<KPLabeledValue> first, second;
        std::optional<std::string> label;
        std::optional<std::string> display;
        // True where the merged row must take over the second row's value, and with it that row's
        // contact and identifier.
        bool secondGivesValue;
    };
    const Case cases[] = {
        {"Handix wins", "phoneNumbers", lv(kMobile, phone("4155551234"), 1), lv(kHandix, phone("415 555 1234"), 2),
         kHandix, "(415) 555-1234", false},
        {"Handix stays", "phoneNumbers", lv("handix", phone("4155551234"), 1), lv(kMobile, phone("4155551234"), 2),
         "handix", "(415) 555-1234", false},
        {"Other loses", "phoneNumbers", lv(kOther, phone("4155551234"), 1), lv(kWork, phone("4155551234"), 2), kWork,
         "(415) 555-1234", false},
        {"no label loses", "emailAddresses", lv(std::nullopt, Value("a@b.c"), 1), lv(kWork, Value("a@b.c"), 2), kWork,
         "a@b.c", false},
        {"a dated birthday wins", "birthday", lv(std::nullopt, day(std::nullopt, 5, 5), 1),
         lv(std::nullopt, day(1980, 5, 5), 2), std::nullopt, "May 5, 1980", true},
        {"the first dated one stays", "dates", lv(kHome, day(1980, 5, 5), 1), lv(kHome, day(1604, 5, 5), 2), kHome,
         "May 5, 1980", false},
        {"an empty note takes the other", "note", lv(std::nullopt, Value(), 1), lv(std::nullopt, Value("x"), 2),
         std::nullopt, "x", true},
    };
    for (const Case& c : cases) {
        Ref<KRPropertyGroupItem> first = row(c.property, c.first, a);
        Ref<KRPropertyGroupItem> second = row(c.property, c.second, b);
        // Merging changes `first` in place. Its contact, identifier and display text may all
        // switch to those of the second row.
        first->mergeItem(second.ptr());
        EXPECT_EQ(first->labeledValue()->label(), c.label) << c.name;
        EXPECT_EQ(first->displayValue(), c.display) << c.name;
        // The contact and the identifier follow the value, not the label. In "Handix wins" the
        // label comes from entry 2, yet the row still stands for contact `a` and identifier 1.
        EXPECT_EQ(first->contact(), c.secondGivesValue ? b.ptr() : a.ptr()) << c.name;
        EXPECT_EQ(first->labeledValue()->multiValueIdentifier(), c.secondGivesValue ? 2 : 1) << c.name;
        ASSERT_EQ(first->contacts().size(), 2u) << c.name;
        // The merged row keeps the second contact's own labelled value, the same object and not a
        // copy, so that a later save can still find the entry of each contact.
        EXPECT_EQ(first->labeledValues()[1].ptr(), c.second.ptr()) << c.name;
    }
}

// Four linked contacts share one number, and the last of them is read-only. Editing the merged row
// must reach the three writable contacts, each under its own entry identifier, and leave the
// fourth as it was.
TEST_F(KRPropertyGroupItemTests, AnEditedRowWritesEachWritableContactsOwnEntry) {
    makeLinkedCards(3);
    // Each card gets the shared home number and a work number of its own: 5550100, 5550101 and
    // 5550102. The work numbers are what keeps the merged list longer than one row.
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i]->setPhoneNumbers(
            KPLabeledValues{lv(kHome, phone("4155551234")), lv(kWork, phone(("555010" + std::to_string(i)).c_str()))});
    Ref<KPMutableContact> locked =
        readOnlyCard({{kKRPersonPhoneProperty, asValue(multiString({{"4155551234", "_$!<Home>!$_"}}))}});
    // readOnlyCard() has already linked this contact to the first card. Adding it to `cards` is
    // what makes mergedRows() include it, in last place.
    cards.push_back(locked);
    const std::vector<std::string> lockedNumbers = numbers(*locked);
    ASSERT_EQ(lockedNumbers.size(), 1u);

    std::vector<Ref<KRPropertyGroupItem>> display = mergedRows("phoneNumbers", false);
    ASSERT_EQ(display.size(), 4u);  // the shared number, then each work number
    EXPECT_EQ(display[0]->contacts().size(), 4u);
    // One read-only contact among four does not make the merged row read-only; the other three can
    // still be edited.
    EXPECT_FALSE(display[0]->isReadonly());
    std::vector<Ref<KRPropertyGroupItem>> editing = mergedRows("phoneNumbers", true);
    ASSERT_EQ(editing.size(), 5u);  // the read-only contact's number is a row of its own
    Ref<KRPropertyGroupItem> shared = editing[0];
    ASSERT_EQ(shared->contacts().size(), 3u);

    // The typed text becomes a phone number value and marks the row modified. saveChanges() then
    // writes it to the contacts of the row and clears the mark, so a second save would have
    // nothing to write.
    shared->updateLabeledValueWithValue(shared->valueForDisplayString("415 555 9999"));
    EXPECT_TRUE(shared->modified());
    shared->saveChanges();
    EXPECT_FALSE(shared->modified());
    for (size_t i = 0; i < 3; ++i) {
        // The row lists its entries in card order, so labeledValues()[i] belongs to cards[i]. The
        // new text must stand under that entry's identifier, which shows that the entry was
        // changed in place.
        std::vector<std::string> expected = {
            "415 555 9999@" + std::to_string(shared->labeledValues()[i]->multiValueIdentifier()), numbers(*cards[i])[1]};
        EXPECT_EQ(numbers(*cards[i]), expected) << i;
    }
    EXPECT_EQ(numbers(*locked), lockedNumbers);

    // The database holds each contact's entry under its own identifier.
    const std::vector<std::string> before = numbers(*cards[1]);
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(cards[i]->saveContact());
    Ref<KPMutableContact> reread =
        KPMutableContact::contactWithRecord(KRKinrollGetPersonWithRecordID(open().ptr(), cards[1]->recordID()));
    EXPECT_EQ(numbers(*reread), before);
}

// What saveChanges() does depends on the value and the identifier: an emptied value is removed,
// identifier -1 appends to a list property, a tone slot is replaced, and a single-value property
// is set or cleared. The steps share one card, so each starts from the result of the one before.
TEST_F(KRPropertyGroupItemTests, SavingRemovesEmptiedValuesAndAppendsNewOnes) {
    makeLinkedCards(1);
    Ref<KPMutableContact> card = cards[0];
    card->setEmailAddresses(KPLabeledValues{lv(kHome, Value("a@b.c")), lv(kWork, Value("w@b.c"))});
    card->setGivenName("Ann");
    // Two different tones are needed: the first is stored on the card and the second replaces it.
    const std::vector<svc::ToneEntry> tones = svc::Tones::get().tones(svc::AlertType::Calls);
    ASSERT_GE(tones.size(), 2u);
    card->setRingtone(KPLabeledValues{lv(std::nullopt, Value(tones[0].identifier), KPContactRingtoneSlot)});
    // The card is stored before its rows are made, so that they are built from saved entries. An
    // entry has an identifier other than -1 after a save, and the row for an existing value needs
    // that to be told from a new one.
    ASSERT_TRUE(card->saveContact());
    // Reads the card anew at each call, so it shows what saveChanges() did to the contact in
    // memory, before any saveContact().
    const auto emails = [&] {
        std::vector<std::string> out;
        for (const Ref<KPLabeledValue>& v : card->emailAddresses().value_or(KPLabeledValues()))
            out.push_back(v->value().stringOr());
        return out;
    };

    // Emptied: the value goes.
    Ref<KRPropertyGroupItem> home = row("emailAddresses", (*card->emailAddresses())[0], card.ptr());
    home->updateLabeledValueWithValue(Value(""));
    home->saveChanges();
    EXPECT_EQ(emails(), std::vector<std::string>{"w@b.c"});

    // New (identifier -1): appended, and counted as an added property.
    KRDataCollection::setEnabled(true);
    Ref<KRPropertyGroupItem> added = KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contacts(
        lv(kHome, Value()), "emailAddresses", {card});
    added->updateLabeledValueWithValue(Value("n@b.c"));
    added->saveChanges();
    KRDataCollection::setEnabled(false);
    EXPECT_EQ(emails(), (std::vector<std::string>{"w@b.c", "n@b.c"}));
    ASSERT_TRUE(card->saveContact());
    // The appended entry gets a real identifier when the contact is stored, so a row made from it
    // afterwards changes this entry and does not append another.
    EXPECT_NE((*card->emailAddresses())[1]->multiValueIdentifier(), -1);

    // The tone slot -1 is an identifier of the ringtone: replaced, not appended.
    Ref<KRPropertyGroupItem> tone = row("ringtone", card->ringtone()[0], card.ptr());
    tone->updateLabeledValueWithValue(Value(tones[1].identifier));
    tone->saveChanges();
    // Each slot is written as "identifier tone". The new tone must come first under -1 and occur
    // just once, which rules out a second entry for the same slot.
    std::vector<std::string> slots;
    for (const Ref<KPLabeledValue>& v : card->ringtone())
        slots.push_back(std::to_string(v->multiValueIdentifier()) + " " + v->value().stringOr("(none)"));
    EXPECT_EQ(slots.front(), "-1 " + tones[1].identifier);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), slots.front()), 1);

    // A single value is set and cleared.
    Ref<KRPropertyGroupItem> name = row("givenName", lv(std::nullopt, Value("Ann")), card.ptr());
    name->updateLabeledValueWithValue(Value("Anna"));
    name->saveChanges();
    EXPECT_EQ(card->givenName(), "Anna");
    // For a single value an empty string means no value: givenName() returns std::nullopt
    // afterwards, not "".
    name->updateLabeledValueWithValue(Value(""));
    name->saveChanges();
    EXPECT_EQ(card->givenName(), std::nullopt);

    // An unmodified row writes nothing.
    Ref<KRPropertyGroupItem> untouched = row("emailAddresses", lv(kHome, Value("x@y.z")), card.ptr());
    untouched->saveChanges();
    EXPECT_EQ(emails(), (std::vector<std::string>{"w@b.c", "n@b.c"}));
}

// The address editor fills in the country's name and code, so an address
// whose typed parts were all emptied still held them and was saved as an
// address of nothing but a country.
TEST_F(KRPropertyGroupItemTests, AnAddressOfNothingButItsCountryCountsAsEmptyWhenSaved) {
    makeLinkedCards(1);
    Ref<KPMutableContact> card = cards[0];
    card->setPostalAddresses(KPLabeledValues{lv(kHome, address("1 Main St", "Springfield"))});
    ASSERT_TRUE(card->saveContact());
    // Street and city are present but empty, as after a user has cleared them, while the country
    // and its code are filled in. Checking for a missing dictionary or for missing keys would
    // therefore not recognise this address as empty.
    const auto countryOnly = [] {
        return object(KPMutablePostalAddress::postalAddressWithDictionary({{"Street", Value("")},
                                                                           {"City", Value("")},
                                                                           {"Country", Value("United States")},
                                                                           {"CountryCode", Value("us")}}));
    };

    Ref<KRPropertyGroupItem> emptied = row("postalAddresses", (*card->postalAddresses())[0], card.ptr());
    emptied->updateLabeledValueWithValue(countryOnly());
    emptied->saveChanges();
    // It was the card's one address, so the whole property becomes absent and not an empty list.
    EXPECT_FALSE(card->postalAddresses());

    // This row starts with no value and identifier -1, the path on which a save appends. The
    // country-only address must be dropped here too, and not just when it replaces a stored one.
    Ref<KRPropertyGroupItem> added = KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contacts(
        lv(kHome, Value()), "postalAddresses", {card});
    added->updateLabeledValueWithValue(countryOnly());
    added->saveChanges();
    EXPECT_FALSE(card->postalAddresses());

    // One typed part is enough to keep it.
    added->updateLabeledValueWithValue(object(KPMutablePostalAddress::postalAddressWithDictionary(
        {{"City", Value("Springfield")}, {"Country", Value("United States")}, {"CountryCode", Value("us")}})));
    added->saveChanges();
    ASSERT_TRUE(card->postalAddresses());
    EXPECT_EQ(card->postalAddresses()->size(), 1u);
}

// Records the value changes a row announces. The optional callback has an interface of its own, so
// the class inherits that as well as the delegate interface in order to be told.
class Listener final : public base::Object,
                       public KRPropertyGroupItemDelegate,
                       public KRPropertyGroupItemDelegate::Opt_propertyItem_willChangeValue {
public:
    void propertyItem_willChangeValue(KRPropertyGroupItem* item, const base::Value& value) override {
        heard.push_back(item->displayValue().value_or("-") + " -> " + value.stringOr("(none)"));
    }
    std::vector<std::string> heard;
};

TEST_F(KRPropertyGroupItemTests, TheDelegateHearsOfValueChangesOnly) {
    Ref<KRPropertyGroupItem> item = row("emailAddresses", lv(kHome, Value("a@b.c")), KPContact::contact());
    Ref<Listener> listener = base::adoptRef(new Listener);
    item->setDelegate(listener.ptr());
    // Setting an equal value counts as no change: the row stays unmodified and the delegate hears
    // nothing.
    item->updateLabeledValueWithValue(Value("a@b.c"));  // the same value
    EXPECT_FALSE(item->modified());
    // A new label marks the row modified, so that it gets saved, but is not announced as a value
    // change. That is why `heard` ends up with a single line.
    item->updateLabeledValueWithLabel(kWork);
    EXPECT_TRUE(item->modified());
    item->updateLabeledValueWithValue(Value("n@b.c"));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"a@b.c -> n@b.c"});
    EXPECT_EQ(item->labeledValue()->label(), kWork);
}

// Checks the URL a tap on a row would open, or that there is none. Contact data ends up inside
// these URLs, so most cases are about escaping it and about which schemes are accepted.
TEST_F(KRPropertyGroupItemTests, DefaultActionURLs) {
    makeLinkedCards(1);
    const std::string id = std::to_string(cards[0]->recordID());
    // The list has "twitter" but no scheme for Facebook, so a Twitter row opens the application
    // while a Facebook row falls back to the profile's web page.
    tk::Application::shared().setOpenableURLSchemes({"http", "https", "mailto", "tel", "twitter"});
    struct Case {
        const char* name;
        const char* property;
        Ref<KPLabeledValue> value;
        std::optional<std::string> url;
    };
    // Characters with a meaning in a URL are escaped: "?" becomes %3F and "," becomes %2C in an
    // e-mail address, so the text cannot add headers or recipients, and "&" becomes %26 in a
    // query. An address puts street and city on one line and adds the record id and entry
    // identifier, here 4. A Jabber name counts as a chat on the network if it has the network's
    // suffix, which is cut off; the suffix alone leaves no name and so no URL.
    const Case cases[] = {
        {"phone", "phoneNumbers", lv(kHome, phone("+1 415 555 1234")), "tel:+1%20415%20555%201234;krid=" + id},
        {"e-mail", "emailAddresses", lv(kHome, Value("ann@example.com")), "mailto:ann@example.com"},
        {"e-mail adding headers", "emailAddresses", lv(kHome, Value("ann@example.com?bcc=eve@example.com")),
         "mailto:ann@example.com%3Fbcc%3Deve@example.com"},
        {"e-mail adding recipients", "emailAddresses", lv(kHome, Value("ann@example.com,eve@example.com")),
         "mailto:ann@example.com%2Ceve@example.com"},
        {"web page", "urlAddresses", lv(kHome, Value("example.com")), "http://example.com"},
        {"no web page", "urlAddresses", lv(kHome, Value("")), std::nullopt},
        {"address", "postalAddresses", lv(kHome, address("1 Main St", "Springfield & Co"), 4),
         "https://maps.friendgrid.net/?q=1%20Main%20St%20Springfield%20%26%20Co&krid=" + id + "&entry=4"},
        {"chat on the network", "instantMessageAddresses", lv(kHome, im("ann lee&x", "facebook")),
         "https://m.friendgrid.net/compose_message?uid=ann%20lee%26x"},
        {"jabber on the network", "instantMessageAddresses", lv(kHome, im("ann.lee@chat.friendgrid.net", "Jabber")),
         "https://m.friendgrid.net/compose_message?uid=ann.lee"},
        {"jabber elsewhere", "instantMessageAddresses", lv(kHome, im("ann.lee@jabber.example", "Jabber")), std::nullopt},
        {"jabber suffix alone", "instantMessageAddresses", lv(kHome, im("@chat.friendgrid.net", "Jabber")), std::nullopt},
        {"other chat", "instantMessageAddresses", lv(kHome, im("ann", "Skype")), std::nullopt},
        {"twitter application", "socialProfiles",
         lv(kHome, profile("https://twitter.example/jdoe", "jdoe&x=1", std::nullopt, "Twitter")),
         "twitter://user_timeline?screen_name=jdoe%26x%3D1"},
        {"no facebook application", "socialProfiles",
         lv(kHome, profile("https://fb.example/jdoe", "jdoe", "100", "facebook")), "https://fb.example/jdoe"},
        {"profile page of another scheme", "socialProfiles",
         lv(kHome, profile("javascript:alert(1)", "jdoe", "100", "facebook")), std::nullopt},
        {"profile page on a phone call", "socialProfiles",
         lv(kHome, profile("tel:19005550100", "jdoe", std::nullopt, "flickr")), std::nullopt},
        {"note", "note", lv(std::nullopt, Value("x")), std::nullopt},
        {"name", "givenName", lv(std::nullopt, Value("Ann")), std::nullopt},
        {"ringtone", "ringtone", lv(std::nullopt, Value("t"), KPContactRingtoneSlot), std::nullopt},
    };
    // A profile page must itself be a web address: "tel" is among the openable schemes set above,
    // yet a profile whose page is a "tel:" URL still gives none.
    for (const Case& c : cases) {
        std::optional<base::URL> url = row(c.property, c.value, cards[0].ptr())->defaultActionURL();
        EXPECT_EQ(url ? std::optional(url->string()) : std::nullopt, c.url) << c.name;
    }
}

// A date row opens the calendar at the next occurrence of its day and month, counted from a given
// moment. The stored year plays no part.
TEST_F(KRPropertyGroupItemTests, ADateOpensTheCalendarAtItsNextDay) {
    const base::Calendar calendar = base::Calendar::current();
    const auto at = [&](int year, int month, int dayOfMonth, int hour) {
        base::DateComponents c;
        c.era = 1;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        c.hour = hour;
        return *calendar.dateFromComponents(c);
    };
    // The expected URL carries midnight of that day in the current calendar, as whole seconds
    // since the reference date.
    const auto agenda = [&](int year, int month, int dayOfMonth) {
        return "agendaopen:" + std::to_string(int64_t(at(year, month, dayOfMonth, 0).secondsSinceReferenceDate));
    };
    struct Case {
        const char* name;
        Value value;
        base::Date now;
        std::string url;
    };
    // Days are compared, not moments: at 23:00 on 5 May 2026 the answer is still that day, while
    // on 1 June it is 5 May 2027. For 29 February, asked on 1 March 2026, the search must pass
    // over 2027, which has no such day, and reach 2028.
    const Case cases[] = {
        {"still to come", day(1980, 5, 5), at(2026, 3, 1, 9), agenda(2026, 5, 5)},
        {"already past", day(1980, 5, 5), at(2026, 6, 1, 9), agenda(2027, 5, 5)},
        {"the day itself, late", day(1980, 5, 5), at(2026, 5, 5, 23), agenda(2026, 5, 5)},
        {"the day itself, early", day(std::nullopt, 5, 5), at(2026, 5, 5, 0), agenda(2026, 5, 5)},
        {"29 February", day(1980, 2, 29), at(2026, 3, 1, 9), agenda(2028, 2, 29)},
    };
    for (const Case& c : cases) {
        Ref<KRPropertyGroupItem> item = row("birthday", lv(std::nullopt, c.value), KPContact::contact());
        // The factory returns the base type, so the cast both gives access to the date method and
        // checks that "birthday" produces a date row.
        auto* date = dynamic_cast<KRPropertyGroupDateItem*>(item.ptr());
        ASSERT_TRUE(date);
        // The current moment is passed in, which keeps the expected dates independent of the day
        // the test runs.
        std::optional<base::URL> url = date->defaultActionURLRelativeToDate(c.now);
        EXPECT_EQ(url ? url->string() : "(none)", c.url) << c.name;
        // Working out the next occurrence must not write its year into the row, where a later save
        // could store it in the contact.
        EXPECT_EQ(item->labeledValue()->value(), c.value) << c.name;
    }
}

// A default tap on a row with a URL opens it once and adds one usage entry. A row without a URL
// does neither and leaves a log message instead.
TEST_F(KRPropertyGroupItemTests, TheDefaultTapOpensTheRowsURLAndCountsIt) {
    KRDataCollection::setEnabled(true);
    base::Bundle::setMainBundle(tempDir().path(), "com.orvane.mobilephone", {});
    // Starts the count of recorded "openURL" events at zero, so that the checks below see just the
    // taps made here.
    tk::Recorder::shared().clear();
    Ref<KRPropertyGroupItem> mail = row("emailAddresses", lv(kHome, Value("ann@example.com")), KPContact::contact());
    KRPropertyAction::performDefaultActionForItem_sender(mail.ptr(), nullptr);
    // Must be fatal: the next check dereferences the last recorded event, which would not exist if
    // nothing had been opened.
    ASSERT_EQ(tk::Recorder::shared().count("openURL"), 1u);
    EXPECT_EQ(tk::Recorder::shared().last("openURL")->info.get("url"), Value("mailto:ann@example.com"));
    ASSERT_EQ(svc::Usage::standIn().log().size(), 1u);
    EXPECT_NE(svc::Usage::standIn().log()[0].key.find("tapProperty"), std::string::npos);

    // The message about a missing URL is a diagnostic one, so the accepted level, the facility's
    // console level and diagnostics are all raised before the tap that should produce it.
    base::Log::setAcceptedLevel(7);
    base::Log::setConsoleMaximum(base::kKRLogFacility, 7);
    base::Log::setDiagnosticsEnabled(true);
    Ref<KRPropertyGroupItem> note = row("note", lv(std::nullopt, Value("Ann's number: 555")), KPContact::contact());
    KRPropertyAction::performDefaultActionForItem_sender(note.ptr(), nullptr);
    KRDataCollection::setEnabled(false);
    // Both counts are still 1, from the e-mail row: the note opened nothing, and its tap was not
    // counted although data collection was on at the time.
    EXPECT_EQ(tk::Recorder::shared().count("openURL"), 1u);
    EXPECT_EQ(svc::Usage::standIn().log().size(), 1u);
    EXPECT_TRUE(logs().contains("KRPropertyGroupNoteItem [note] doesn’t define a default action URL"));
}

}  // namespace
