/*
 * Declares the label and service strings of the contact model and the class that ties a label to a
 * value. The strings are compared by exact text with what records hold, so they act as data rather
 * than display text; localizedLabel produces the text to show. Objects are made through the static
 * factories and held by counted references. After that only the identifier can change, and it is
 * written back when KPMutableContact inserts the entry into a record's list.
 */
#pragma once
// One entry of a multi-value property as the current card carries it: the
// database's identifier of the entry (-1 before it is stored; the slot number
// for sounds), its label (the database's label string) and its value (a
// string, KPDateComponents, KPPhoneNumber, KPPostalAddress, KPSocialProfile or
// KPInstantMessageAddress). A copy of a labelled value is the same object.

#include "Base/Ref.h"
#include "Base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Labels.
inline constexpr std::string_view KPLabelHome = "_$!<Home>!$_";
// The surrounding marks are part of the string. A label without them, such as plain "Work", is a
// different label and counts as custom in allCustomLabels.
inline constexpr std::string_view KPLabelWork = "_$!<Work>!$_";
inline constexpr std::string_view KPLabelOther = "_$!<Other>!$_";
// These property-specific names are aliases with the same text as the general labels, so an entry
// made with one matches a comparison with the other.
inline constexpr std::string_view KPPhoneNumberLabelHome = KPLabelHome;
inline constexpr std::string_view KPPhoneNumberLabelWork = KPLabelWork;
inline constexpr std::string_view KPEmailLabelHome = KPLabelHome;
inline constexpr std::string_view KPEmailLabelWork = KPLabelWork;
inline constexpr std::string_view KPPostalAddressLabelHome = KPLabelHome;
inline constexpr std::string_view KPPostalAddressLabelWork = KPLabelWork;
// Has no surrounding marks, unlike its neighbours, and must be written exactly so to match.
inline constexpr std::string_view KPPhoneNumberLabelHandix = "Handix";
inline constexpr std::string_view KPPhoneNumberLabelMobile = "_$!<Mobile>!$_";
inline constexpr std::string_view KPPhoneNumberLabelMain = "_$!<Main>!$_";
// Home and work fax have labels of their own; neither equals the general home or work label.
inline constexpr std::string_view KPPhoneNumberLabelFaxHome = "_$!<HomeFAX>!$_";
inline constexpr std::string_view KPPhoneNumberLabelFaxWork = "_$!<WorkFAX>!$_";
inline constexpr std::string_view KPPhoneNumberLabelPager = "_$!<Pager>!$_";
// Also a bare string without marks.
inline constexpr std::string_view KPEmailLabelNubilo = "Nubilo";
inline constexpr std::string_view KPURLAddressesLabelHomePage = "_$!<HomePage>!$_";
inline constexpr std::string_view KPDateLabelBirthday = "_$!<Birthday>!$_";
inline constexpr std::string_view KPDateLabelAnniversary = "_$!<Anniversary>!$_";
inline constexpr std::string_view KPRelatedNameLabelFather = "_$!<Father>!$_";
inline constexpr std::string_view KPRelatedNameLabelMother = "_$!<Mother>!$_";
inline constexpr std::string_view KPRelatedNameLabelParent = "_$!<Parent>!$_";
inline constexpr std::string_view KPRelatedNameLabelBrother = "_$!<Brother>!$_";
inline constexpr std::string_view KPRelatedNameLabelSister = "_$!<Sister>!$_";
inline constexpr std::string_view KPRelatedNameLabelChild = "_$!<Child>!$_";
inline constexpr std::string_view KPRelatedNameLabelFriend = "_$!<Friend>!$_";
inline constexpr std::string_view KPRelatedNameLabelSpouse = "_$!<Spouse>!$_";
inline constexpr std::string_view KPRelatedNameLabelPartner = "_$!<Partner>!$_";
inline constexpr std::string_view KPRelatedNameLabelAssistant = "_$!<Assistant>!$_";
inline constexpr std::string_view KPRelatedNameLabelManager = "_$!<Manager>!$_";

// Instant-message services.
inline constexpr std::string_view KPInstantMessageServiceAIM = "AIM";
// Stored under the service key of an instant-message address. KPInstantMessageAddress compares
// services as plain strings, so the capitals matter.
inline constexpr std::string_view KPInstantMessageServiceFacebook = "Facebook";
inline constexpr std::string_view KPInstantMessageServiceGaduGadu = "GaduGadu";
inline constexpr std::string_view KPInstantMessageServiceGoogleTalk = "GoogleTalk";
inline constexpr std::string_view KPInstantMessageServiceICQ = "ICQ";
inline constexpr std::string_view KPInstantMessageServiceJabber = "Jabber";
inline constexpr std::string_view KPInstantMessageServiceMSN = "MSN";
inline constexpr std::string_view KPInstantMessageServiceQQ = "QQ";
inline constexpr std::string_view KPInstantMessageServiceSkype = "Skype";
inline constexpr std::string_view KPInstantMessageServiceYahoo = "Yahoo";

// Social-profile services.
inline constexpr std::string_view KPSocialProfileServiceTwitter = "twitter";
// Social-profile services are in lower case: "facebook" here and "Facebook" above are different
// strings and cannot stand in for each other.
inline constexpr std::string_view KPSocialProfileServiceFacebook = "facebook";
inline constexpr std::string_view KPSocialProfileServiceLinkedIn = "linkedin";
inline constexpr std::string_view KPSocialProfileServiceFlickr = "flickr";
inline constexpr std::string_view KPSocialProfileServiceMySpace = "myspace";
inline constexpr std::string_view KPSocialProfileServiceSinaWeibo = "sinaweibo";

// Label and value have no setters, so a change to either means a new object from one of the
// labeledValueBySetting... methods. The identifier can be set in place, and everyone who holds the
// object sees the new number.
class KPLabeledValue final : public base::Object {
public:
    static base::Ref<KPLabeledValue> labeledValueWithMultiValueIdentifier_label_value(int32_t identifier,
                                                                                      std::optional<std::string> label,
                                                                                      const base::Value& value);
    static base::Ref<KPLabeledValue> initWithMultiValueIdentifier_label_value(int32_t identifier,
                                                                              std::optional<std::string> label,
                                                                              const base::Value& value);
    // Starts with identifier -1, for an entry that is not in the database yet.
    static base::Ref<KPLabeledValue> labeledValueWithLabel_value(std::optional<std::string> label,
                                                                 const base::Value& value);
    static base::Ref<KPLabeledValue> initWithLabel_value(std::optional<std::string> label, const base::Value& value);

    int32_t multiValueIdentifier() const { return m_identifier; }
    // Changes the shared object itself, including for holders of a "copy". The hash does not use
    // the identifier, so an object in a hashed container keeps its place after this call.
    void setMultiValueIdentifier(int32_t identifier) { m_identifier = identifier; }
    const std::optional<std::string>& label() const { return m_label; }
    const base::Value& value() const { return m_value; }

    // Both methods return a new object with this one's identifier, so saving it keeps the link to
    // the same entry; the original is untouched.
    base::Ref<KPLabeledValue> labeledValueBySettingLabel_value(std::optional<std::string> label,
                                                               const base::Value& value) const;
    base::Ref<KPLabeledValue> labeledValueBySettingValue(const base::Value& value) const;

    // The label's display text (the assistant's when its localisation is on).
    std::optional<std::string> localizedLabel() const;
    // Unsupported: an assertion failure; use multiValueIdentifier.
    std::optional<std::string> identifier() const;

    // Ignores identifiers, as do isEqual and hash; use the longer form when the database entry
    // itself matters.
    bool isEqualToLabelledValue(const KPLabeledValue* other) const;
    // A null other gives false. So does a value of none on either side, even when the labels
    // agree.
    bool isEqualToLabelledValue_includeIdentifiers(const KPLabeledValue* other, bool includeIdentifiers) const;
    bool isEqual(const base::Object* other) const override;
    // Must go on ignoring the identifier: if it were mixed in, equal objects with identifiers -1
    // and 5 would hash differently.
    size_t hash() const override;
    std::string description() const override;

    // The const_cast only allows a const method to hand out a counted reference; no new object is
    // made. To get an independent entry, use a factory.
    base::Ref<KPLabeledValue> copy() const { return base::Ref<KPLabeledValue>(const_cast<KPLabeledValue&>(*this)); }

    // The labels the card offers for a property name (made once).
    static const std::vector<std::string>& builtinLabelsForProperty(std::string_view property);
    // Every built-in label, duplicates included (made once).
    static const std::vector<std::string>& defaultLabels();
    // Every label used in the database, read through a handle the class opens
    // on first use and keeps for the process.
    static std::vector<std::string> allLabels();
    // The labels of allLabels that are not among defaultLabels.
    static std::vector<std::string> allCustomLabels();

private:
    // Private so that objects come from the factories, which copy the value before it is moved in
    // here.
    KPLabeledValue(int32_t identifier, std::optional<std::string> label, base::Value value)
        : m_identifier(identifier), m_label(std::move(label)), m_value(std::move(value)) {}
    // -1 until a list insertion supplies a number. In ringtone and text-tone lists it holds the
    // slot that setSounds writes to.
    int32_t m_identifier;
    // May be absent, which is not the same as an empty label when comparing.
    std::optional<std::string> m_label;
    base::Value m_value;
};
