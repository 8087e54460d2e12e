/*
 * Creates labelled values, compares them and supplies the label lists that go with them. Each
 * factory ends in initWithMultiValueIdentifier_label_value, which takes its own copy of the value
 * where the type needs one, so the passes through labeledValueBySetting... yield new objects and
 * leave the original as it was. Equality and hash rest on label and value, with the identifier
 * counted only on request. The fixed label lists and the database handle are function statics,
 * created on first use and then shared by all callers.
 */
#include "KPUIContact/KPLabeledValue.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Once.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRDatabaseLabels.h"
#include "KRAssistantLocalization.h"
#include "KRFrameworkBundles.h"

#include <functional>
#include <algorithm>
#include <map>

namespace {

// Values are copied in: immutable values are shared, the dictionary-backed ones copied.
base::Value copiedValue(const base::Value& value) {
    // A postal address is replaced by what its copy() returns, so the labelled value does not hold
    // on to the caller's object. The result is wrapped as a plain base::Object, the form in which
    // base::Value carries objects.
    if (base::RefPtr<KPPostalAddress> address = value.asObjectOf<KPPostalAddress>())
        return base::Value(base::RefPtr<base::Object>(address->copy().ptr()));
    if (base::RefPtr<KPSocialProfile> profile = value.asObjectOf<KPSocialProfile>())
        return base::Value(base::RefPtr<base::Object>(profile->copy().ptr()));
    // Everything else goes in as it is: strings, phone numbers, dates and instant-message
    // addresses, and also a value of none.
    return value;
}

std::vector<std::string> strings(std::initializer_list<std::string_view> labels) {
    // The range constructor builds each std::string explicitly from its view; string_view has no
    // implicit conversion to std::string, so a plain list of views would not compile here.
    return std::vector<std::string>(labels.begin(), labels.end());
}

}  // namespace

base::Ref<KPLabeledValue> KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(
    int32_t identifier, std::optional<std::string> label, const base::Value& value) {
    return initWithMultiValueIdentifier_label_value(identifier, std::move(label), value);
}

base::Ref<KPLabeledValue> KPLabeledValue::initWithMultiValueIdentifier_label_value(int32_t identifier,
                                                                                   std::optional<std::string> label,
                                                                                   const base::Value& value) {
    // The only place that constructs the object, and so the only place where copiedValue has to be
    // applied. A factory that called the constructor directly would share the caller's address or
    // profile.
    return base::adoptRef(new KPLabeledValue(identifier, std::move(label), copiedValue(value)));
}

base::Ref<KPLabeledValue> KPLabeledValue::labeledValueWithLabel_value(std::optional<std::string> label,
                                                                      const base::Value& value) {
    // -1 marks an entry the database has not numbered yet; KPMutableContact::setMultiValue
    // replaces it once the entry is inserted.
    return initWithMultiValueIdentifier_label_value(-1, std::move(label), value);
}

base::Ref<KPLabeledValue> KPLabeledValue::initWithLabel_value(std::optional<std::string> label,
                                                              const base::Value& value) {
    return initWithMultiValueIdentifier_label_value(-1, std::move(label), value);
}

base::Ref<KPLabeledValue> KPLabeledValue::labeledValueBySettingLabel_value(std::optional<std::string> label,
                                                                           const base::Value& value) const {
    // Keeping m_identifier lets the new object stand for the same database entry: relabelling
    // entry 3 yields another entry 3, not a new -1.
    return initWithMultiValueIdentifier_label_value(m_identifier, std::move(label), value);
}

base::Ref<KPLabeledValue> KPLabeledValue::labeledValueBySettingValue(const base::Value& value) const {
    // The label is copied and the identifier kept, so only the value differs from this object.
    return initWithMultiValueIdentifier_label_value(m_identifier, m_label, value);
}

std::optional<std::string> KPLabeledValue::localizedLabel() const {
    // No label gives no text, rather than a localised placeholder.
    if (!m_label) return std::nullopt;
    // The assistant's text is tried first, but a label it has no entry for falls through to the
    // database's own localisation instead of returning nothing.
    if (KRUIShouldUseAuviLocalization())
        if (std::optional<std::string> text = KRUIAssistantLocalizedString(*KRKinrollBundle(), *m_label, "Localized"))
            return text;
    return KRLocalizedDatabaseLabel(*m_label);
}

std::optional<std::string> KPLabeledValue::identifier() const {
    // Where assertions let execution go on, the caller gets nullopt.
    KR_ASSERT_NOT_REACHED("identifier property not supported; use multiValueIdentifier");
    return std::nullopt;
}

// The one comparison behind every form of equality here. Label and value must match exactly, and
// two absent labels count as equal. With the same label and value but identifiers 3 and 7, the
// result is true when includeIdentifiers is false and false when it is true.
bool KPLabeledValue::isEqualToLabelledValue_includeIdentifiers(const KPLabeledValue* other,
                                                               bool includeIdentifiers) const {
    if (!other) return false;
    if (m_label != other->m_label) return false;
    // A value of none equals nothing.
    if (m_value.isNone() || other->m_value.isNone() || !(m_value == other->m_value)) return false;
    return !includeIdentifiers || m_identifier == other->m_identifier;
}

bool KPLabeledValue::isEqualToLabelledValue(const KPLabeledValue* other) const {
    // Identifiers are left out, so an unsaved entry with -1 can equal its stored counterpart;
    // addProperties_excludingProperties_fromContact relies on this to spot entries a contact
    // already holds.
    return isEqualToLabelledValue_includeIdentifiers(other, false);
}

bool KPLabeledValue::isEqual(const base::Object* other) const {
    // The cast gives null for a null pointer or another type, and the comparison answers false for
    // null.
    return isEqualToLabelledValue(dynamic_cast<const KPLabeledValue*>(other));
}

size_t KPLabeledValue::hash() const {
    // Agrees with equality, which ignores the identifier.
    return std::hash<std::string>()(m_label.value_or("")) * 31 + m_value.hash();
}

std::string KPLabeledValue::description() const {
    // An object describes itself; a value that is no object, or holds a null one, falls back to
    // debugText so that nothing null is dereferenced.
    const std::string value =
        m_value.isObject() && m_value.asObject() ? m_value.asObject()->description() : m_value.debugText();
    // The label is printed raw, not localised, and the cast to long matches the %ld in the format.
    return base::format("<%@ %p> %@ : %@ (%ld)", className(), base::FormatArg::pointer(this), m_label.value_or("(null)"),
                        value, long(m_identifier));
}

const std::vector<std::string>& KPLabeledValue::builtinLabelsForProperty(std::string_view property) {
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    static base::OnceValue<std::map<std::string, std::vector<std::string>, std::less<>>> table;
    const auto& labels = table.get([] {
        std::map<std::string, std::vector<std::string>, std::less<>> t;
        // The vectors keep the order written here, and callers receive them in that order.
        t["phoneNumbers"] =
            strings({KPLabelHome, KPLabelWork, KPPhoneNumberLabelHandix, KPPhoneNumberLabelMobile, KPPhoneNumberLabelMain,
                     KPPhoneNumberLabelFaxHome, KPPhoneNumberLabelFaxWork, KPPhoneNumberLabelPager, KPLabelOther});
        t["emailAddresses"] = strings({KPLabelHome, KPLabelWork, KPEmailLabelNubilo, KPLabelOther});
        t["urlAddresses"] = strings({KPURLAddressesLabelHomePage, KPLabelHome, KPLabelWork, KPLabelOther});
        t["birthday"] = strings({KPDateLabelBirthday});
        t["dates"] = strings({KPDateLabelAnniversary, KPLabelOther});
        t["relatedNames"] = strings({KPRelatedNameLabelMother, KPRelatedNameLabelFather, KPRelatedNameLabelParent,
                                     KPRelatedNameLabelBrother, KPRelatedNameLabelSister, KPRelatedNameLabelChild,
                                     KPRelatedNameLabelFriend, KPRelatedNameLabelSpouse, KPRelatedNameLabelPartner,
                                     KPRelatedNameLabelAssistant, KPRelatedNameLabelManager, KPLabelOther});
        // The fallback for every property not listed above. It has to stay in the table: the last
        // line of this method reads its entry without checking that it was found.
        t[""] = strings({KPLabelHome, KPLabelWork, KPLabelOther});
        return t;
    });
    auto found = labels.find(property);
    // For example, "birthday" gives its single label, while "postalAddresses" has no entry and
    // gives home, work and other. The reference stays valid after the return because the table is
    // static and is not changed once built.
    return found != labels.end() ? found->second : labels.find("")->second;
}

const std::vector<std::string>& KPLabeledValue::defaultLabels() {
    static base::OnceValue<std::vector<std::string>> labels;
    return labels.get([] {
        // allCustomLabels treats any label missing from this list as custom, so a new built-in
        // label has to be added here as well as to the table above.
        return strings({KPLabelOther,
                        KPLabelHome,
                        KPLabelWork,
                        KPPhoneNumberLabelHandix,
                        KPPhoneNumberLabelMobile,
                        KPPhoneNumberLabelMain,
                        KPPhoneNumberLabelFaxHome,
                        KPPhoneNumberLabelFaxWork,
                        KPPhoneNumberLabelPager,
                        KPLabelHome,
                        KPLabelWork,
                        KPEmailLabelNubilo,
                        KPURLAddressesLabelHomePage,
                        KPDateLabelAnniversary,
                        KPRelatedNameLabelFather,
                        KPRelatedNameLabelMother,
                        KPRelatedNameLabelParent,
                        KPRelatedNameLabelBrother,
                        KPRelatedNameLabelSister,
                        KPRelatedNameLabelChild,
                        KPRelatedNameLabelFriend,
                        KPRelatedNameLabelSpouse,
                        KPRelatedNameLabelPartner,
                        KPRelatedNameLabelAssistant,
                        KPRelatedNameLabelManager});
    });
}

std::vector<std::string> KPLabeledValue::allLabels() {
    static base::OnceValue<base::RefPtr<KRKinroll>> kinroll;
    const base::RefPtr<KRKinroll>& handle = kinroll.get([] { return KRKinrollCreateWithOptions(nullptr); });
    // Without a handle the result is an empty list, which callers cannot tell from a database with
    // no labels.
    if (!handle) return {};
    return KRKinrollCopyAllLabels(handle.get());
}

std::vector<std::string> KPLabeledValue::allCustomLabels() {
    const std::vector<std::string>& builtin = defaultLabels();
    std::vector<std::string> custom;
    // The loop keeps the returned vector alive until it ends, so moving strings out of it harms
    // nobody. Matching is by exact text: from the home label and "Boat", only "Boat" is kept. The
    // order of allLabels is preserved.
    for (std::string& label : allLabels())
        if (std::find(builtin.begin(), builtin.end(), label) == builtin.end()) custom.push_back(std::move(label));
    return custom;
}
