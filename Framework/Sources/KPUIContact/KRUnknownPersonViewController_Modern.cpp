/*
 * Shows a person who need not be in the database, or the people read from vCard data. loadView
 * chooses by the number of vCards between the list and a card that cannot be edited. The card is
 * made on first request from the settings held at that moment, and its callbacks are translated
 * from contacts and property names into the records and property IDs this controller's own
 * delegate takes. The kinroll, too, is found or made on demand. For state restoration the
 * displayed person is stored as vCard data.
 */
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRFrameworkBundles.h"
#include "KRGlimcallStyleProvider.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Base/PhoneNumbers.h"
#include "ContactsDatabase/KRVCardParser.h"
#include "ContactsDatabase/KRVCardRecord.h"
#include "Toolkit/Color.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/View.h"

using base::Ref;
using base::RefPtr;

namespace {
constexpr std::string_view kRecordKey = "kKRUnknownPersonRecordKey";
}  // namespace

KRUnknownPersonViewController_Modern::KRUnknownPersonViewController_Modern(int64_t style) : m_style(style) {
    setTitle(KRLocalizedFrameworkString("INFO"));
}

Ref<KRUnknownPersonViewController_Modern> KRUnknownPersonViewController_Modern::initWithFormfileName_bundle_style(
    const std::optional<std::string>&, base::Bundle*, int64_t style) {
    // The form file name and the bundle are ignored; the style alone matters.
    return base::adoptRef(new KRUnknownPersonViewController_Modern(style));
}

Ref<KRUnknownPersonViewController_Modern> KRUnknownPersonViewController_Modern::initWithVCardData(
    const base::Data& data) {
    Ref<KRUnknownPersonViewController_Modern> controller = init();
    // Outside input: data that holds no readable person leaves the screen empty.
    if (RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data)) {
        for (KRVCardParser::PersonAndProperties& read : parser->sortedPeopleAndProperties()) {
            // Both vectors grow together, so index i names a person in one and that person's
            // properties in the other. The merge relies on this.
            controller->m_vCards.push_back(read.person);
            controller->m_vCardsProperties.push_back(std::move(read.properties));
        }
    }
    // Exactly one person is shown as a card; with two or more, loadView shows the list and no
    // person is displayed here.
    if (controller->m_vCards.size() == 1) controller->setDisplayedPerson(controller->m_vCards.front().ptr());
    KR_LOG_DIAGNOSTIC(base::format("Unknown person screen read %@ people from vCard data", controller->m_vCards.size()));
    return controller;
}

// The card, the table and the sheets hold links back to this controller and may live on elsewhere,
// so each link is cut first.
KRUnknownPersonViewController_Modern::~KRUnknownPersonViewController_Modern() {
    if (m_contactViewController) m_contactViewController->setContactDelegate(nullptr);
    if (m_vCardTableView) {
        m_vCardTableView->setDataSource(nullptr);
        m_vCardTableView->setDelegate(nullptr);
    }
    for (tk::ActionSheet* sheet : {m_addAllVCardsSheet.get(), m_unmergedAlertSheet.get()})
        if (sheet) sheet->setDelegate(nullptr);
    // Drops the question about unmatched people if it is still waiting for its delay.
    base::RunLoop::main().cancelAll(this);
    // The card is released before the kinroll and the person it was built from.
    m_contactViewController = nullptr;
    m_kinroll = nullptr;
    m_displayedPerson = nullptr;
}

// Looks for a kinroll in a fixed order: the one already held, then the one the displayed person
// belongs to, then a newly created one. The result is stored, so the next call returns the same
// handle and people added through it reach the same save.
KRKinrollRef KRUnknownPersonViewController_Modern::kinroll() {
    if (!m_kinroll && m_displayedPerson) m_kinroll = KRRecordGetKinroll(m_displayedPerson.get());
    if (!m_kinroll) m_kinroll = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    return m_kinroll.get();
}

void KRUnknownPersonViewController_Modern::setPrimaryProperty_countryCode(KRPropertyID property,
                                                                          std::optional<std::string> countryCode) {
    // Kept as a property name, not an ID, because the card and the comparisons in
    // primaryPropertyStringForContact use names.
    m_primaryKPProperty = KPContact::propertyForPropertyID(property);
    m_primaryCountryCode = std::move(countryCode);
}

// Gives the text of the contact's first value of the primary property. Phone numbers, email
// addresses and postal addresses are supported; another property, a missing value or one of an
// unexpected type gives nothing.
std::optional<std::string> KRUnknownPersonViewController_Modern::primaryPropertyStringForContact(
    const KPContact& contact) const {
    if (!m_primaryKPProperty) return std::nullopt;
    // A missing list and an empty one are treated alike, so the branches below need a single null
    // check.
    auto first = [](const std::optional<KPLabeledValues>& values) -> RefPtr<KPLabeledValue> {
        if (!values || values->empty()) return nullptr;
        return values->front();
    };
    if (*m_primaryKPProperty == KPContactPhoneNumbersProperty) {
        RefPtr<KPLabeledValue> value = first(contact.phoneNumbers());
        RefPtr<KPPhoneNumber> phone = value ? value->value().asObjectOf<KPPhoneNumber>() : nullptr;
        if (!phone) return std::nullopt;
        // The number as typed, formatted for the given country, else for the home country.
        if (m_primaryCountryCode && phone->stringValue())
            return base::PhoneNumbers::formattedForDisplay(*phone->stringValue(), m_primaryCountryCode);
        // Reached without a country code, or when the phone number has no text of its own.
        return phone->formattedStringValue();
    }
    if (*m_primaryKPProperty == KPContactEmailAddressesProperty) {
        RefPtr<KPLabeledValue> value = first(contact.emailAddresses());
        if (!value || !value->value().isString()) return std::nullopt;
        return *value->value().asString();
    }
    if (*m_primaryKPProperty == KPContactPostalAddressesProperty) {
        RefPtr<KPLabeledValue> value = first(contact.postalAddresses());
        RefPtr<KPPostalAddress> address = value ? value->value().asObjectOf<KPPostalAddress>() : nullptr;
        if (!address) return std::nullopt;
        return address->formattedAddress();
    }
    return std::nullopt;
}

// ---- The card ------------------------------------------------------------------------

KRContactViewController* KRUnknownPersonViewController_Modern::contactViewController() {
    // Made on first request, and only if there is something to show: a person or at least an
    // alternate name. Otherwise the result is null.
    if (!m_contactViewController && (m_displayedPerson || m_alternateName)) loadContactViewController();
    return m_contactViewController.get();
}

void KRUnknownPersonViewController_Modern::loadContactViewController() {
    // An earlier card is taken away first, so that a reload does not leave two child cards behind.
    discardCard(m_contactViewController);
    KR_ASSERT(m_displayedPerson || m_alternateName, "We should always have a person here.");

    Ref<KPMutableContact> contact = KPMutableContact::contactWithRecord(m_displayedPerson.get());
    // The card gets a copy, separate from the mutable contact that is still read below for the
    // primary text.
    Ref<KRContactViewController> card = KRContactViewController::initWithContact(contact->copy());
    // The settings are copied into the card once, at this point.
    card->setAllowsContactBlocking(m_allowsContactBlocking);
    card->setAllowsEditing(false);
    card->setAllowsAddToFavorites(false);
    card->setMessage(m_message);
    card->setAllowsActions(m_allowsActions);
    card->setAllowsAddingToKinroll(m_allowsAddingToKinroll);
    card->setAllowsSharing(m_allowsSharing);
    card->setAllowsConferencing(m_allowsConferencing);
    card->setAllowsOnlyPhoneActions(m_allowsOnlyPhoneActions);
    card->setAllowsOnlyGlimcallActions(m_allowsOnlyGlimcallActions);
    card->setPersonHeaderView(m_personHeaderView);
    card->setPrimaryProperty(m_primaryKPProperty);
    card->setDisplayedProperties(KPContact::propertiesFromPropertyIDs(m_displayedProperties));
    // A primary property takes precedence over the alternate name: with the phone property set,
    // the card gets the first number's text, and if there is no number it gets nothing, not
    // m_alternateName.
    card->setAlternateName(m_primaryKPProperty ? primaryPropertyStringForContact(*contact) : m_alternateName);
    // Style 1 gets a clear background here and its style provider further down, before the card
    // becomes a child.
    if (m_style == 1) card->contactView()->setBackgroundColor(tk::Color::clearColor());
    // A delegate set later is not bound to this card.
    if (m_unknownPersonViewDelegate.unsafeGet()) card->setContactDelegate(this);
    if (m_style == 1) card->applyStyleProvider(*KRGlimcallStyleProvider::defaultStyleProviderForStyle(1));
    addChildViewController(card.ptr());
    m_contactViewController = card;
}

void KRUnknownPersonViewController_Modern::loadView() {
    // The list needs at least two people; one person from a vCard takes the card path, as does a
    // controller without vCards.
    if (m_vCards.size() >= 2) {
        loadVCardTableView();
        return;
    }
    // With neither a person nor an alternate name there is no card: the view stays empty.
    showCardInNewView(*this, contactViewController());
}

void KRUnknownPersonViewController_Modern::dismissAnimated(bool animated) {
    dismissFromPopoverOrNavigationAnimated(animated);
}

// ---- Delegate translation ------------------------------------------------------------

void KRUnknownPersonViewController_Modern::contactViewController_didCompleteWithContact(KRContactViewController*,
                                                                                        KPContact* contact) {
    // The delegate may release this controller from within the call.
    Ref<KRUnknownPersonViewController_Modern> keep(*this);
    auto delegate = m_unknownPersonViewDelegate.lock();
    // A null contact is passed on as a null person.
    if (delegate) delegate->unknownPersonViewController_didResolveToPerson(this, contact ? contact->record() : nullptr);
}

bool KRUnknownPersonViewController_Modern::
    contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(KRContactViewController*,
                                                                                     KPContact* contact,
                                                                                     const std::string& property,
                                                                                     KPLabeledValue* labeledValue) {
    using Opt = KRUnknownPersonViewControllerDelegate::
        Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier;
    auto delegate = m_unknownPersonViewDelegate.lock();
    Opt* asks = delegate.optional<Opt>();
    // Without a delegate, or with one that does not implement this optional question, the default
    // action goes ahead.
    if (!asks) return true;
    // A missing labeled value is passed as the invalid identifier, so the delegate can tell it
    // from a real entry.
    return asks->unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
        this, contact ? contact->record() : nullptr, KPContact::propertyIDForProperty(property),
        labeledValue ? labeledValue->multiValueIdentifier() : kKRMultiValueInvalidIdentifier);
}

void KRUnknownPersonViewController_Modern::reportResolvedPeople(const std::vector<Ref<KRRecord>>& people) {
    // The people may be this controller's own m_vCards, so it must stay alive until the loop ends,
    // even if the delegate lets go of it.
    Ref<KRUnknownPersonViewController_Modern> keep(*this);
    auto delegate = m_unknownPersonViewDelegate.lock();
    if (!delegate) return;
    // The delegate gets one call per person, in list order.
    for (const Ref<KRRecord>& person : people)
        delegate->unknownPersonViewController_didResolveToPerson(this, person.ptr());
}

// ---- State restoration ---------------------------------------------------------------

void KRUnknownPersonViewController_Modern::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRUnknownPersonViewController::encodeRestorableStateWithCoder(coder);
    // Without a displayed person no key is written, which decoding takes as nothing to restore.
    if (!m_displayedPerson) return;
    coder.encodeData_forKey(KRVCardRecord::initWithRecord(m_displayedPerson.get())->vCardRepresentationForMode(1),
                            std::string(kRecordKey));
}

void KRUnknownPersonViewController_Modern::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRUnknownPersonViewController::decodeRestorableStateWithCoder(coder);
    // The base has restored its part by now; a missing key leaves the displayed person as it is.
    if (!coder.containsValueForKey(std::string(kRecordKey))) return;
    // If the stored data gives no record, the person is left unset instead of being replaced by
    // null.
    if (RefPtr<KRVCardRecord> stored =
            KRVCardRecord::initWithVCardRepresentation(coder.decodeDataForKey(std::string(kRecordKey))))
        setDisplayedPerson(stored->record().ptr());
}
