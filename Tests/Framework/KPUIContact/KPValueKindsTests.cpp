/*
 * Exercises the value classes of a contact through their public calls: labelled values, phone
 * numbers, message and postal addresses, social profiles and date components. The fixture sets the
 * locale and the default country before each test, so that numbers and addresses are read under
 * known settings. Two rules recur: values that compare equal must hash alike, and changing a value
 * must leave the one it was made from as it was. Where many pairs matter, a table of cases holds
 * each pair with the expected answer and one loop runs the same checks over them.
 */
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"

#include "Base/Locale.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KRAssistantLocalization.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::Ref;
using base::Value;

// Casts up to base::Object before wrapping, so that a Value can be made from a reference to any of
// the object classes used here.
template <typename T> Value object(const Ref<T>& o) { return Value(base::RefPtr<base::Object>(o.ptr())); }

class KPValueKindsTests : public testing_support::KRTest {
protected:
    // The base set-up runs first, so the two settings made here are the ones a test sees. Numbers
    // written without a country prefix, such as "(415) 555-1234", are compared under "us", and the
    // postal address test reads the same code back through defaultCountryCode().
    void SetUp() override {
        KRTest::SetUp();
        base::Locale::setCurrentIdentifier("en_US");
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }
};

// A labelled value made without an identifier reports -1. The calls that change one return another
// value and carry the identifier over, so 7 survives both a new value and a new label.
TEST_F(KPValueKindsTests, LabeledValuesKeepIdentifierAndLabelAcrossChanges) {
    Ref<KPLabeledValue> fresh = KPLabeledValue::labeledValueWithLabel_value(std::string(KPLabelHome), Value("a@b.c"));
    EXPECT_EQ(fresh->multiValueIdentifier(), -1);
    Ref<KPLabeledValue> stored =
        KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(7, std::string(KPLabelWork), Value("x"));
    Ref<KPLabeledValue> changed = stored->labeledValueBySettingValue(Value("y"));
    EXPECT_EQ(changed->multiValueIdentifier(), 7);
    EXPECT_EQ(changed->label(), std::string(KPLabelWork));
    EXPECT_EQ(changed->value(), Value("y"));
    // Here std::nullopt means "no label", not "leave the label alone": the result has none,
    // although the stored value was labelled as work.
    Ref<KPLabeledValue> relabelled = stored->labeledValueBySettingLabel_value(std::nullopt, Value("z"));
    EXPECT_EQ(relabelled->multiValueIdentifier(), 7);
    EXPECT_EQ(relabelled->label(), std::nullopt);
    // copy() hands back the same object. That fits a value whose changes are made by building
    // another one.
    EXPECT_EQ(stored->copy().ptr(), stored.ptr());
    EXPECT_ASSERTION(stored->identifier(), "identifier property not supported; use multiValueIdentifier");
}

TEST_F(KPValueKindsTests, LabeledValueEquality) {
    auto phone = [](const char* text) { return object(KPPhoneNumber::phoneNumberWithStringValue(std::string(text))); };
    // The identifier defaults to -1, so a case that doesn't care about identifiers gives the same
    // one to both sides.
    auto lv = [](std::optional<std::string> label, Value value, int32_t id = -1) {
        return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(id, std::move(label), value);
    };
    const std::string home(KPLabelHome), work(KPLabelWork);
    // The first flag is the answer of isEqual, which leaves identifiers out; the second is the
    // answer when they count too. In the first case one number is spelled two ways under
    // identifiers 1 and 2, so the flags are true and false. In the second the identifiers match
    // but the numbers differ, and both are false.
    struct Case {
        Ref<KPLabeledValue> a, b;
        bool equal, equalWithIdentifiers;
    };
    const Case cases[] = {
        {lv(home, phone("(415) 555-1234"), 1), lv(home, phone("415 555 1234"), 2), true, false},
        {lv(home, phone("415 555 1234"), 1), lv(home, phone("415 555 9999"), 1), false, false},
        {lv(home, Value("a"), 3), lv(work, Value("a"), 3), false, false},
        {lv(std::nullopt, Value("a"), 3), lv(std::nullopt, Value("a"), 3), true, true},
        {lv(std::nullopt, Value("a")), lv(home, Value("a")), false, false},
        // A value of none equals nothing, not even none.
        {lv(home, Value()), lv(home, Value()), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.ptr()), c.equal) << c.a->description();
        EXPECT_EQ(c.a->isEqualToLabelledValue_includeIdentifiers(c.b.ptr(), true), c.equalWithIdentifiers);
        // Hashes are compared for equal pairs only, since two unequal values may share a hash.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    // An object of another class compares unequal instead of failing a cast.
    EXPECT_FALSE(cases[0].a->isEqual(KPPhoneNumber::phoneNumberWithStringValue(std::string("1")).ptr()));
}

TEST_F(KPValueKindsTests, EqualValueKindsHashAlike) {
    // Spaces, brackets and the dash don't count: both spellings come down to the same number, so
    // the hash can't be taken from the text as written.
    Ref<KPPhoneNumber> a = KPPhoneNumber::phoneNumberWithStringValue(std::string("+1 (415) 555-1234"));
    Ref<KPPhoneNumber> b = KPPhoneNumber::phoneNumberWithStringValue(std::string("+14155551234"));
    ASSERT_TRUE(a->isEqual(b.ptr()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->copy().ptr(), a.ptr());
    EXPECT_ASSERTION(a->countryCode(), "");

    Ref<KPInstantMessageAddress> im1 = KPInstantMessageAddress::instantMessageAddressWithUsername_service(
        std::string("ada"), std::string(KPInstantMessageServiceSkype));
    Ref<KPInstantMessageAddress> im2 = KPInstantMessageAddress::instantMessageAddressWithUsername_service(
        std::string("ada"), std::string(KPInstantMessageServiceSkype));
    EXPECT_TRUE(im1->isEqual(im2.ptr()));
    EXPECT_EQ(im1->hash(), im2->hash());
    EXPECT_EQ(im1->addressDictionary(), (base::Dictionary{{"username", "ada"}, {"service", "Skype"}}));
    // A missing service leaves its key out of the dictionary; no empty entry is stored for it.
    EXPECT_EQ(KPInstantMessageAddress::instantMessageAddressWithUsername_service(std::string("x"), std::nullopt)
                  ->addressDictionary(),
              (base::Dictionary{{"username", "x"}}));

    // The same entries in another order make an equal address with an equal hash. Leaving one
    // entry out, as below with the ZIP, makes it unequal.
    Ref<KPPostalAddress> p1 = KPPostalAddress::postalAddressWithDictionary({{"City", "Oslo"}, {"ZIP", "0150"}});
    Ref<KPPostalAddress> p2 = KPPostalAddress::postalAddressWithDictionary({{"ZIP", "0150"}, {"City", "Oslo"}});
    EXPECT_TRUE(p1->isEqual(p2.ptr()));
    EXPECT_EQ(p1->hash(), p2->hash());
    EXPECT_FALSE(p1->isEqual(KPPostalAddress::postalAddressWithDictionary({{"City", "Oslo"}}).ptr()));
}

TEST_F(KPValueKindsTests, SocialProfileEquality) {
    using P = KPSocialProfile;
    // Equal pairs here differ in the web address (a trailing "?ref=1"), in user name and service
    // (same web address), or in user name and display name (same user identifier). Since their
    // hashes must still agree, a hash that mixed in any of those four fields as written would
    // break the check in the loop.
    struct Case {
        Ref<P> a, b;
        bool equal;
    };
    const Case cases[] = {
        {P::socialProfileWithUrlString_username_service(std::string("https://twitter.com/ada"), std::string("ada"),
                                                        std::string("twitter")),
         P::socialProfileWithUrlString_username_service(std::string("https://twitter.com/ada?ref=1"), std::string("ada"),
                                                        std::string("twitter")),
         true},
        {P::socialProfileWithUrlString_username_service(std::string("https://example.com/u/1"), std::string("ada"),
                                                        std::string("twitter")),
         P::socialProfileWithUrlString_username_service(std::string("https://example.com/u/1"), std::string("bob"),
                                                        std::string("flickr")),
         true},
        {P::socialProfileWithUsername_service(std::string("ada"), std::string("twitter")),
         P::socialProfileWithUsername_service(std::string("bob"), std::string("twitter")), false},
        // Without user names on one side, the user identifiers decide.
        {P::socialProfileWithUrlString_username_userIdentifier_service_displayname(
             std::nullopt, std::string("ada"), std::string("42"), std::string("facebook"), std::nullopt),
         P::socialProfileWithUrlString_username_userIdentifier_service_displayname(
             std::nullopt, std::nullopt, std::string("42"), std::string("facebook"), std::string("Ada")),
         true},
        // Two missing web addresses are not equal.
        {P::socialProfileWithUsername_service(std::string("ada"), std::string("twitter")),
         P::socialProfileWithUsername_service(std::string("ada"), std::string("flickr")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.ptr()), c.equal) << c.a->description() << " " << c.b->description();
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
}

TEST_F(KPValueKindsTests, DictionaryValuesCopyTheirDictionaries) {
    Ref<KPPostalAddress> address = KPPostalAddress::postalAddressWithDictionary({{"City", "Oslo"}});
    // Unlike a phone number or a labelled value, a postal address gives a new object when copied.
    Ref<KPPostalAddress> copy = address->copy();
    EXPECT_NE(copy.ptr(), address.ptr());
    Ref<KPMutablePostalAddress> editable = address->mutableCopy();
    editable->setStreet(std::string("Karl Johans gate 1"));
    // Setting a part to std::nullopt removes its key, which is why the dictionary below holds the
    // street alone. The address it was copied from still has its city.
    editable->setCity(std::nullopt);
    EXPECT_EQ(address->city(), "Oslo");
    EXPECT_EQ(editable->addressDictionary(), (base::Dictionary{{"Street", "Karl Johans gate 1"}}));
    editable->setSubLocality(std::string("ignored"));
    EXPECT_EQ(editable->subLocality(), std::nullopt);

    // A labelled value takes its own copy of an address, shares a phone number.
    Ref<KPLabeledValue> labelled = KPLabeledValue::labeledValueWithLabel_value(std::nullopt, object(editable));
    EXPECT_NE(labelled->value().asObject().get(), static_cast<base::Object*>(editable.ptr()));
    Ref<KPPhoneNumber> phone = KPPhoneNumber::phoneNumberWithStringValue(std::string("112"));
    EXPECT_EQ(KPLabeledValue::labeledValueWithLabel_value(std::nullopt, object(phone))->value().asObject().get(),
              static_cast<base::Object*>(phone.ptr()));

    Ref<KPMutableSocialProfile> profile =
        KPSocialProfile::socialProfileWithUrlString_username_service(std::string("https://twitter.com/ada"),
                                                                     std::string("ada"), std::string("twitter"))
            ->mutableCopy();
    // The display name is set first because it leaves the web address in place. Setting the user
    // name drops the web address, which would otherwise go on naming the old user: ".../ada" for
    // "lovelace".
    profile->setDisplayname(std::string("Ada"));
    EXPECT_EQ(profile->urlString(), "https://twitter.com/ada");
    profile->setUsername(std::string("lovelace"));
    EXPECT_EQ(profile->urlString(), std::nullopt);
    EXPECT_EQ(profile->username(), "lovelace");
}

TEST_F(KPValueKindsTests, PostalAddressFormatsForItsCountry) {
    Ref<KPPostalAddress> address = KPPostalAddress::postalAddressWithDictionary(
        {{"Street", "Unter den Linden 1"}, {"City", "Berlin"}, {"ZIP", "10117"}, {"CountryCode", "de"}, {"State", 3}});
    // For "de" the postcode stands before the city. The three escaped bytes are the UTF-8 form of
    // the invisible left-to-right mark U+200E, which follows the postcode here and is gone from
    // the single-line form, where the line break becomes a space. The state, given as a number,
    // shows in neither.
    EXPECT_EQ(address->formattedAddress(), "Unter den Linden 1\n10117\xE2\x80\x8E Berlin");
    EXPECT_EQ(address->formattedAddressSinleLine(), "Unter den Linden 1 10117 Berlin");
    EXPECT_EQ(address->state(), std::nullopt);  // not a string
    // The answer is tested as a yes or no: a known address part has keyboard settings, an unknown
    // name has none.
    EXPECT_TRUE(address->keyboardSettingsForAddressPart("ZIP"));
    EXPECT_FALSE(address->keyboardSettingsForAddressPart("Nonsense"));
    // The case of a country code doesn't matter, and a code that names no country gives an empty
    // name.
    EXPECT_EQ(KPPostalAddress::localizedCountryNameForCountryCode("US"),
              KPPostalAddress::localizedCountryNameForCountryCode("us"));
    EXPECT_EQ(KPPostalAddress::localizedCountryNameForCountryCode("zz"), "");
    EXPECT_EQ(KPPostalAddress::defaultCountryCode(), "us");
}

TEST_F(KPValueKindsTests, LabelCatalogues) {
    using Labels = std::vector<std::string>;
    EXPECT_EQ(KPLabeledValue::builtinLabelsForProperty("note"),
              (Labels{"_$!<Home>!$_", "_$!<Work>!$_", "_$!<Other>!$_"}));
    // These counts and positions pin the catalogues, so adding or moving a built-in label means
    // changing them here too. The entry at index 2 is a bare word, without the marker characters
    // that surround the others checked here.
    EXPECT_EQ(KPLabeledValue::builtinLabelsForProperty("phoneNumbers").size(), 9u);
    EXPECT_EQ(KPLabeledValue::builtinLabelsForProperty("phoneNumbers")[2], "Handix");
    EXPECT_EQ(KPLabeledValue::builtinLabelsForProperty("relatedNames").front(), "_$!<Mother>!$_");
    EXPECT_EQ(KPLabeledValue::builtinLabelsForProperty("birthday"), (Labels{"_$!<Birthday>!$_"}));
    EXPECT_EQ(KPLabeledValue::defaultLabels().size(), 25u);
}

TEST_F(KPValueKindsTests, LocalizedLabels) {
    auto label = [](std::optional<std::string> l) {
        return KPLabeledValue::labeledValueWithLabel_value(std::move(l), Value("v"))->localizedLabel();
    };
    // A built-in label never shows its stored form.
    EXPECT_NE(label(std::string("_$!<Home>!$_")), "_$!<Home>!$_");
    // A label that isn't built in comes back as it was given, and no label stays no label.
    EXPECT_EQ(label(std::string("Boat")), "Boat");
    EXPECT_EQ(label(std::nullopt), std::nullopt);
    // Sends the lookup through the assistant localizer from here on, so the checks that need the
    // ordinary lookup must come before it. The localizer is handed the stored form as its key,
    // markers included, as the result "assistant _$!<Home>!$_" shows.
    KRUISetUseAuviLocalization(true);
    KRUISetAssistantLocalizer([](const base::Bundle& bundle, std::string_view key, std::string_view table) {
        EXPECT_EQ(bundle.bundleIdentifier(), "com.orvane.Kinroll");
        EXPECT_EQ(table, "Localized");
        return std::optional<std::string>("assistant " + std::string(key));
    });
    EXPECT_EQ(label(std::string("_$!<Home>!$_")), "assistant _$!<Home>!$_");
}

TEST_F(KPValueKindsTests, DateComponentValuesCompareByFields) {
    Ref<KPDateComponents> a = KPDateComponents::componentsWith({1, 2020, 5, 3, 12, 0, 0});
    Ref<KPDateComponents> b = KPDateComponents::componentsWith({1, 2020, 5, 3, 12, 0, 0});
    EXPECT_TRUE(a->isEqual(b.ptr()));
    EXPECT_EQ(a->hash(), b->hash());
    // An empty field is not a wildcard: with the first two left out, the components differ
    // although the other five match.
    EXPECT_FALSE(a->isEqual(KPDateComponents::componentsWith({{}, {}, 5, 3, 12, 0, 0}).ptr()));
}

}  // namespace
