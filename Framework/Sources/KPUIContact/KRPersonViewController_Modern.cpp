/*
 * Shows one person in a contact card that is built on first use from the switches stored here. The
 * person is settled first, then the database handle, then the contact, and the card gets a copy of
 * that contact. Once built, the card calls back with two questions: whether a tap may do its
 * default action, which goes on to the host's delegate, and which colour highlights a value, which
 * is answered from the stored highlight. State restoration saves the person's record ID and names
 * and builds a new controller from them.
 */
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KRFrameworkBundles.h"
#include "KRGlimcallStyleProvider.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Toolkit/Color.h"
#include "Toolkit/View.h"

using base::Ref;
using base::RefPtr;

namespace {
constexpr std::string_view kRestorationIdentifier = "PeoplePickerPersonRestorationIdentifier";
constexpr std::string_view kShowLinkedPeopleKey = "kKRDisplayedPersonShowLinkedPeople";

// Runs during static initialization, so the class is registered before a restoration can ask for
// it. The name has to match the one the constructor gives to setRestorationClass.
const bool kRestorationRegistered = [] {
    tk::ViewController::registerRestorationClass(
        "KRPersonViewController_Modern", [](const std::vector<std::string>& path, tk::StateRestorationCoder& coder) {
            return RefPtr<tk::ViewController>(
                KRPersonViewController_Modern::viewControllerWithRestorationIdentifierPath_coder(path, coder));
        });
    return true;
}();

}  // namespace

KRPersonViewController_Modern::KRPersonViewController_Modern(KRKinrollRef kinroll, int64_t style)
    : m_kinroll(kinroll), m_style(style) {
    setTitle(KRLocalizedFrameworkString("INFO"));
    setRestorationIdentifier(std::string(kRestorationIdentifier));
    setRestorationClass("KRPersonViewController_Modern");
}

Ref<KRPersonViewController_Modern> KRPersonViewController_Modern::initWithFormfileName_bundle_kinroll_style(
    const std::optional<std::string>&, base::Bundle*, KRKinrollRef kinroll, int64_t style) {
    return base::adoptRef(new KRPersonViewController_Modern(kinroll, style));
}

KRPersonViewController_Modern::~KRPersonViewController_Modern() {
    // Cleared before the reference is dropped, since a card held elsewhere could otherwise call a
    // destroyed delegate.
    if (m_contactViewController) m_contactViewController->setContactDelegate(nullptr);
    m_contactViewController = nullptr;
    m_kinroll = nullptr;
    m_displayedPerson = nullptr;
}

// The first handle found is kept, so setting another person later does not change it. A person
// without a database falls through to a new handle.
KRKinrollRef KRPersonViewController_Modern::kinroll() {
    if (!m_kinroll && m_displayedPerson) m_kinroll = KRRecordGetKinroll(m_displayedPerson.get());
    if (!m_kinroll) m_kinroll = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    return m_kinroll.get();
}

void KRPersonViewController_Modern::setBadgeEmailPropertiesForMailVIP(bool badge) {
    m_badgeEmailPropertiesForMailVIP = badge;
    if (m_contactViewController) m_contactViewController->setIsMailVIP(badge);
}

void KRPersonViewController_Modern::setHighlightedItemForProperty_withIdentifier_important(
    KRPropertyID property, KRMultiValueIdentifier identifier, bool important) {
    // These stay here and are read each time the card asks for a colour, so unlike the switches
    // they also count for a card already built.
    m_highlightedProperty = property;
    m_highlightedMultiValueIdentifier = identifier;
    m_highlightedImportant = important;
}

KRContactViewController* KRPersonViewController_Modern::contactViewController() {
    if (!m_contactViewController) loadContactViewController();
    return m_contactViewController.get();
}

void KRPersonViewController_Modern::loadContactViewController() {
    discardCard(m_contactViewController);
    // Has to come before kinroll(), which may take the handle from this person.
    if (!m_displayedPerson) m_displayedPerson = KRPersonCreate();

    KRKinrollRef handle = kinroll();
    RefPtr<KPContact> contact = KPContact::contactWithRecord(m_displayedPerson.get());
    // A record that belongs to no database gets a mutable contact instead, which can be given the
    // handle.
    if (!contact || !contact->kinroll()) {
        Ref<KPMutableContact> detached = KPMutableContact::contactWithRecord(m_displayedPerson.get());
        detached->setKinroll(handle);
        contact = detached;
    }
    // If the host sets handle A but a person from database B, the contact keeps B while kinroll()
    // returns A. This is only logged.
    if (contact->kinroll() != handle)
        KR_LOG_DIAGNOSTIC(base::format("Person card shows a contact of database %@ with database %@",
                                       base::format("%p", static_cast<const void*>(contact->kinroll())),
                                       base::format("%p", static_cast<const void*>(handle))));

    Ref<KRContactViewController> card = KRContactViewController::initWithContact(contact->copy());
    card->setAllowsContactBlocking(m_allowsContactBlocking);
    card->setAllowsEditing(m_allowsEditing);
    card->setAllowsActions(m_allowsActions);
    card->setShouldShowLinkedContacts(m_shouldShowLinkedPeople);
    card->setAllowsConferencing(m_allowsConferencing);
    card->setAllowsSharing(m_allowsSharing);
    card->setAllowsAddToFavorites(m_allowsAddToFavorites);
    // Fixed, with no switch of this controller behind it.
    card->setAllowsAddingToKinroll(false);
    card->setAllowsOnlyPhoneActions(m_allowsOnlyPhoneActions);
    card->setAllowsOnlyGlimcallActions(m_allowsOnlyGlimcallActions);
    card->setIsMailVIP(m_badgeEmailPropertiesForMailVIP);
    card->setPersonHeaderView(m_personHeaderView);
    card->setDisplayedProperties(KPContact::propertiesFromPropertyIDs(m_displayedProperties));
    if (KRUIIsGlimcall()) card->applyStyleProvider(*KRGlimcallStyleProvider::defaultStyleProviderForStyle(1));
    card->setContactDelegate(this);
    addChildViewController(card.ptr());
    m_contactViewController = card;
}

void KRPersonViewController_Modern::loadView() { showCardInNewView(*this, contactViewController()); }

bool KRPersonViewController_Modern::contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
    KRContactViewController*, KPContact* contact, const std::string& property, KPLabeledValue* labeledValue) {
    using Opt =
        KRPersonViewControllerDelegate::Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier;
    // The locked delegate has to stay in scope while asks is used, as asks points into it. With no
    // delegate, or one that does not implement the question, the default action goes ahead.
    auto delegate = m_personViewDelegate.lock();
    Opt* asks = delegate.optional<Opt>();
    if (!asks) return true;
    return asks->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        this, contact ? contact->record() : nullptr, KPContact::propertyIDForProperty(property),
        labeledValue ? labeledValue->multiValueIdentifier() : kKRMultiValueInvalidIdentifier);
}

RefPtr<tk::Color> KRPersonViewController_Modern::contactViewController_highlightColorForPropertyItem_contact(
    KRContactViewController*, KRPropertyGroupItem* item, KPContact* contact) {
    if (!item || !contact || !m_displayedPerson) return nullptr;
    if (KPContact::propertyIDForProperty(item->property()) != m_highlightedProperty) return nullptr;
    // With identifier 5 stored, a value with identifier 3 gets no colour; with -1 the test is
    // skipped and every value of the property passes.
    if (m_highlightedMultiValueIdentifier != -1 &&
        item->labeledValue()->multiValueIdentifier() != m_highlightedMultiValueIdentifier)
        return nullptr;
    // Values of another contact on the card, such as a linked one, stay uncoloured even when
    // property and identifier match.
    if (contact->recordID() != KRRecordGetRecordID(m_displayedPerson.get())) return nullptr;
    if (m_highlightedImportant) return tk::Color::redColor();
    return view()->tintColor();
}

// ---- State restoration ---------------------------------------------------------------

void KRPersonViewController_Modern::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRPersonViewController::encodeRestorableStateWithCoder(coder);
    if (m_displayedPerson) {
        // Passes false for unify, so that the names belong to the same single record as the ID
        // stored below.
        if (RefPtr<KPContact> shown = KPContact::contactWithRecord_unify(m_displayedPerson.get(), false)) {
            if (auto given = shown->givenName()) coder.encodeString_forKey(*given, "FirstName");
            if (auto family = shown->familyName()) coder.encodeString_forKey(*family, "LastName");
        }
        // An invalid ID is written as well; the restoring method turns it down and returns
        // nothing.
        coder.encodeInteger_forKey(KRRecordGetRecordID(m_displayedPerson.get()), "Identifier");
    }
    coder.encodeBool_forKey(m_shouldShowLinkedPeople, std::string(kShowLinkedPeopleKey));
}

RefPtr<KRPersonViewController_Modern> KRPersonViewController_Modern::viewControllerWithRestorationIdentifierPath_coder(
    const std::vector<std::string>&, tk::StateRestorationCoder& coder) {
    (void)kRestorationRegistered;
    RefPtr<KRKinroll> handle = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    if (!handle || !coder.containsValueForKey("Identifier") ||
        coder.decodeIntegerForKey("Identifier") == kKRRecordInvalidID) {
        KR_LOG_DIAGNOSTIC("Person card: nothing restorable");
        return nullptr;
    }
    // Logs whether the person was found, and why not.
    RefPtr<KPContact> found = KPContact::contactWithStateRestorationCoder_kinroll(coder, handle.get());
    if (!found) return nullptr;
    Ref<KRPersonViewController_Modern> controller = initWithKinroll(handle.get());
    // The person is fetched through the handle the controller was given, so the two agree when the
    // card is built.
    controller->setDisplayedPerson(KRKinrollGetPersonWithRecordID(handle.get(), found->recordID()));
    // Of the switches, just this one is restored. The others start at their defaults, the style is
    // 0 and there is no delegate, so the host has to set what it needs before the card is built.
    controller->setShouldShowLinkedPeople(coder.decodeBoolForKey(std::string(kShowLinkedPeopleKey)));
    return controller;
}
