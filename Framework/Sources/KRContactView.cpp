/*
 * Holds fixed lists of contact property keys and answers questions about a key by looking it up in
 * them: whether it is a name, may have several values or is fixed, and which cell class shows it.
 * The lists are built on first use and handed out by reference, so callers share one copy. Nothing
 * here depends on a particular table instance. A new property key has to be entered in the lists
 * and in the cell table to be treated as more than an unknown one.
 */
#include "KRContactView.h"

#include "KPUIContact/KPContact.h"
#include "KRPersonAdditions.h"

#include "Base/Once.h"

#include <algorithm>
#include <utility>

namespace {

using Keys = std::vector<std::string>;

// Copies the views into strings that the list owns.
Keys keys(std::initializer_list<std::string_view> list) { return Keys(list.begin(), list.end()); }

bool contains(const Keys& list, std::string_view key) { return std::find(list.begin(), list.end(), key) != list.end(); }

// The once-value is static, so the returned reference stays valid between calls.
const Keys& givenNameFirstProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactNamePrefixProperty, KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty,
                     KPContactMiddleNameProperty, KPContactPhoneticMiddleNameProperty, KPContactFamilyNameProperty,
                     KPContactPhoneticFamilyNameProperty, KPContactNameSuffixProperty, KPContactNicknameProperty,
                     KPContactJobTitleProperty, KPContactDepartmentNameProperty, KPContactOrganizationNameProperty});
    });
}

// Differs from the list above only in that the family name and its phonetic form come before the
// given and middle names. A key added to one list must go into the other, because isNameProperty
// reads just the first.
const Keys& familyNameFirstProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactNamePrefixProperty, KPContactFamilyNameProperty, KPContactPhoneticFamilyNameProperty,
                     KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty, KPContactMiddleNameProperty,
                     KPContactPhoneticMiddleNameProperty, KPContactNameSuffixProperty, KPContactNicknameProperty,
                     KPContactJobTitleProperty, KPContactDepartmentNameProperty, KPContactOrganizationNameProperty});
    });
}

// Both name orders hold the same keys.
bool isNameProperty(std::string_view property) { return contains(givenNameFirstProperties(), property); }

}  // namespace

KRContactView::KRContactView(const tk::Rect& frame, tk::TableViewStyle style) : KRCachingTableView(frame, style) {}

// ---- Property lists ---------------------------------------------------------------

const std::vector<std::string>& KRContactView::allCardProperties() {
    // These are the four default and the six optional properties plus ringtone and text tone,
    // which are in neither of those lists.
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty, KPContactRingtoneProperty,
                     KPContactTextToneProperty, KPContactUrlAddressesProperty, KPContactPostalAddressesProperty,
                     KPContactBirthdayProperty, KPContactDatesProperty, KPContactRelatedNamesProperty,
                     KPContactSocialProfilesProperty, KPContactInstantMessageAddressesProperty, KPContactNoteProperty});
    });
}

const std::vector<std::string>& KRContactView::defaultCardProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty, KPContactUrlAddressesProperty,
                     KPContactPostalAddressesProperty});
    });
}

const std::vector<std::string>& KRContactView::optionalCardProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactBirthdayProperty, KPContactDatesProperty, KPContactRelatedNamesProperty,
                     KPContactSocialProfilesProperty, KPContactInstantMessageAddressesProperty, KPContactNoteProperty});
    });
}

const std::vector<std::string>& KRContactView::nameProperties() {
    // Order 1 puts the given name first; any other value gives the family name first.
    return KPContact::defaultNameOrder() == 1 ? givenNameFirstProperties() : familyNameFirstProperties();
}

const std::vector<std::string>& KRContactView::requiredNameProperties() {
    static base::OnceValue<Keys> list;
    // The phonetic choice is made at the first call and then kept for the process, whereas
    // nameProperties asks for the name order at each call.
    return list.get([] {
        if (KRPersonAdditions::shouldShowPhoneticNamesByDefault())
            return keys({KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty, KPContactFamilyNameProperty,
                         KPContactPhoneticFamilyNameProperty, KPContactOrganizationNameProperty});
        return keys({KPContactGivenNameProperty, KPContactFamilyNameProperty, KPContactOrganizationNameProperty});
    });
}

bool KRContactView::isMultiValueProperty(std::string_view property) {
    // Decided by exclusion, so a key that is in none of the lists counts as multi-valued.
    return property != KPContactBirthdayProperty && property != KPContactNoteProperty && !isNameProperty(property);
}

bool KRContactView::isFixedValueProperty(std::string_view property) {
    // Not the opposite of isMultiValueProperty. Ringtone and text tone answer true to both,
    // birthday answers false to both, while the note and the names are fixed and single.
    return property == KPContactRingtoneProperty || property == KPContactTextToneProperty ||
           property == KPContactNoteProperty || isNameProperty(property);
}

// ---- Row identifiers ---------------------------------------------------------------

std::string KRContactView::cellIdentifierForClass(const KRClassName& cellClass) { return cellClass; }

std::string KRContactView::cellIdentifierForProperty(std::string_view property) {
    // Keys may share a class, and with it a reuse identifier: birthday and dates use the date
    // cell, ringtone and text tone the alert cell. Cells of a shared class can be reused between
    // those properties, so they must reset whatever differs.
    static constexpr std::pair<std::string_view, std::string_view> kCellClasses[] = {
        {KPContactPhoneNumbersProperty, "KRPropertyPhoneNumberCell"},
        {KPContactEmailAddressesProperty, "KRPropertyEmailAddressCell"},
        {KPContactUrlAddressesProperty, "KRPropertyURLAddressCell"},
        {KPContactPostalAddressesProperty, "KRPropertyPostalAddressCell"},
        {KPContactNoteProperty, "KRPropertyNoteCell"},
        {KPContactBirthdayProperty, "KRPropertyDateCell"},
        {KPContactDatesProperty, "KRPropertyDateCell"},
        {KPContactSocialProfilesProperty, "KRPropertySocialProfileCell"},
        {KPContactInstantMessageAddressesProperty, "KRPropertyInstantMessageCell"},
        {KPContactRingtoneProperty, "KRPropertyAlertCell"},
        {KPContactTextToneProperty, "KRPropertyAlertCell"},
        {KPContactRelatedNamesProperty, "KRPropertyRelatedNameCell"},
    };
    for (const auto& [key, cellClass] : kCellClasses)
        if (key == property) return cellIdentifierForClass(KRClassName(cellClass));
    // Name keys are not in the table and end here, as does any unknown key.
    return cellIdentifierForClass("KRPropertySimpleCell");
}

// The identifiers from here on take no property: each stands for a kind of row or header that is
// the same whatever it shows.
std::string KRContactView::cellIdentifierForActions() { return cellIdentifierForClass("KRContactActionCell"); }

std::string KRContactView::cellIdentifierForSplitActions() { return cellIdentifierForClass("KRContactActionSplitCell"); }

std::string KRContactView::cellIdentifierForPropertyPlaceholder() {
    return cellIdentifierForClass("KRPropertyPlaceholderCell");
}

// Spacers use the plain contact cell class rather than one of their own.
std::string KRContactView::cellIdentifierForGroupSpacer() { return cellIdentifierForClass("KRContactCell"); }

std::string KRContactView::cellIdentifierForGlimcallGroup() { return cellIdentifierForClass("KRGlimcallCell"); }

std::string KRContactView::cellIdentifierForLinkedCardsGroup() { return cellIdentifierForClass("KRLinkedCardsCell"); }

std::string KRContactView::cellIdentifierForLinkedCardsPlaceholderGroup() {
    return cellIdentifierForClass("KRLinkedCardsPlaceholderCell");
}

std::string KRContactView::headerFooterIdentifierForGroupHeaderFooter() {
    return cellIdentifierForClass("KRGroupHeaderFooterView");
}
