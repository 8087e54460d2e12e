// The card's transport buttons. Every value of a linked record and every
// merged display row of the phone and e-mail groups gets its flags; the
// message flag of the values that need the identity service waits for its
// answer.

#include "KPUIContact/KRCardTransportAvailability.h"

#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRContactViewController.h"

#include "Base/Format.h"
#include "Base/Log.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using base::Ref;

const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);

// Every row item a destination was made from: the values that linked records
// share give one destination, and all of their items (the display row they
// were merged into among them) follow its answer.
using KRTransportDestinations = std::map<std::string, std::vector<Ref<KRPropertyGroupItem>>>;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Labels whose numbers receive messages without asking.
bool isMessagingLabel(const std::optional<std::string>& label) {
    return label && (*label == KPPhoneNumberLabelMobile || *label == KPPhoneNumberLabelHandix);
}

// The group's items (one per value of every linked record) and its display
// rows, which are items of their own that the values of equal items were
// merged into; each once.
std::vector<Ref<KRPropertyGroupItem>> transportItemsOfGroup(KRCardPropertyGroup& group) {
    std::vector<Ref<KRPropertyGroupItem>> items(group.propertyItems().begin(), group.propertyItems().end());
    // Holds the items already listed, compared by pointer and not by value, so equal values of two
    // records both stay. The cast below leaves out display rows of other kinds, such as action
    // rows. A number shared by two linked records gives two items plus their merged row, three
    // entries in all.
    std::set<const KRPropertyGroupItem*> seen;
    for (const Ref<KRPropertyGroupItem>& item : items) seen.insert(item.ptr());
    for (const Ref<KRCardGroupItem>& row : group.displayItems().value_or(KRCardGroupItems()))
        if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr()); item && seen.insert(item).second)
            items.emplace_back(*item);
    return items;
}

// Reduces a status to a word for the log, which keeps the destination itself out of it. Any status
// other than the two named reads as "unknown", and the result handler leaves the flags of such
// rows alone.
const char* resultClass(int status) {
    if (status == svc::identity::kStatusValid) return "valid";
    if (status == svc::identity::kStatusInvalid) return "invalid";
    return "unknown";
}

}  // namespace

// ---- Registration ----------------------------------------------------------------------

KRCardTransportAvailability::IdentityRegistration::IdentityRegistration(svc::IdentityQueryDelegate& delegate) {
    svc::IdentityService* identity = svc::Identity::loaded();
    // Without a loaded service m_delegate stays null, which tells the destructor that there is
    // nothing to remove. Registration is tried only here, so a service loaded later is not picked
    // up by this object.
    if (!identity) return;
    identity->addQueryListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
    identity->addQueryDelegate(&delegate);
    m_delegate = &delegate;
}

KRCardTransportAvailability::IdentityRegistration::~IdentityRegistration() {
    if (!m_delegate) return;
    // The service is looked up again instead of being kept as a pointer. The identifier and
    // service name must match those passed to addQueryListener.
    if (svc::IdentityService* identity = svc::Identity::loaded()) {
        identity->removeQueryListener(kKRIdoraListenerIdentifier, svc::identity::kMessagingService);
        identity->removeQueryDelegate(m_delegate);
    }
}

base::Ref<KRCardTransportAvailability> KRCardTransportAvailability::initWithCard(KRContactViewController& card) {
    return base::adoptRef(new KRCardTransportAvailability(card));
}

// m_registration is the last member declared, so it is built after the card reference and the
// handler exist, and destroyed before them. The identity service therefore stops knowing this
// delegate while the other members are still alive.
KRCardTransportAvailability::KRCardTransportAvailability(KRContactViewController& card)
    : m_card(&card), m_registration(*this) {}

KRCardTransportAvailability::~KRCardTransportAvailability() = default;

// ---- Updates ---------------------------------------------------------------------------

void KRCardTransportAvailability::updateAvailableTransports() {
    base::RefPtr<KRContactViewController> card = m_card.get();
    // During editing the flags keep their last values. Likewise, an app that is not available
    // below skips its pass, which leaves its flags as they were and does not clear them.
    if (!card || card->isEditing()) return;
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    if (capabilities.isMessagesAppAvailable()) updateMsgwaveTransportButtons();
    if (capabilities.isPhoneAppAvailable()) updatePhoneTransportButtons();
    if (capabilities.isMailAppAvailable()) updateEmailTransportButtons();
}

void KRCardTransportAvailability::updatePhoneTransportButtons() {
    base::RefPtr<KRContactViewController> card = m_card.get();
    if (!card || !contains(card->displayedProperties(), kPhones)) return;
    KRCardPropertyGroup* group = card->cardGroupForProperty(kPhones);
    if (!group) return;
    // Unlike mail and messages, calls stay allowed when the card allows only phone actions. On a
    // device with cellular telephony such a card gets true here and false in the other two passes.
    const bool allows = KRCapabilitiesManager::defaultCapabilitiesManager().hasCellularTelephonyCapability() &&
                        !card->allowsOnlyGlimcallActions();
    for (const Ref<KRPropertyGroupItem>& item : transportItemsOfGroup(*group)) item->setAllowsPhone(allows);
}

void KRCardTransportAvailability::updateEmailTransportButtons() {
    base::RefPtr<KRContactViewController> card = m_card.get();
    if (!card || !contains(card->displayedProperties(), kEmails)) return;
    KRCardPropertyGroup* group = card->cardGroupForProperty(kEmails);
    if (!group) return;
    const bool allows = !card->allowsOnlyPhoneActions() && !card->allowsOnlyGlimcallActions();
    for (const Ref<KRPropertyGroupItem>& item : transportItemsOfGroup(*group)) item->setAllowsEmail(allows);
}

// Settles what it can at once and asks the identity service about the rest. Rows of a property
// that cannot be messaged get false, numbers with a messaging label get the card's options, and
// the remaining rows keep their current flag until an answer reaches the handler set below.
void KRCardTransportAvailability::updateMsgwaveTransportButtons() {
    base::RefPtr<KRContactViewController> card = m_card.get();
    if (!card) return;
    std::vector<std::string> properties;
    for (const std::string& property : {kPhones, kEmails})
        if (contains(card->displayedProperties(), property)) properties.push_back(property);
    if (properties.empty()) return;

    const bool allowed = !card->allowsOnlyPhoneActions() && !card->allowsOnlyGlimcallActions();
    svc::IdentityService* identity = svc::Identity::loaded();
    KRTransportDestinations destinations;
    for (const std::string& property : properties) {
        KRCardPropertyGroup* group = card->cardGroupForProperty(property);
        if (!group) continue;
        const bool canMessage = card->_canSendMessagesToProperty(property);
        for (const Ref<KRPropertyGroupItem>& item : transportItemsOfGroup(*group)) {
            if (!canMessage) {
                item->setAllowsMsgwave(false);
                continue;
            }
            // The label only saves the query: a mobile number on a card limited to phone actions
            // still gets false, because allowed is false.
            if (property == kPhones && isMessagingLabel(item->labeledValue()->label())) {
                item->setAllowsMsgwave(allowed);
                KR_LOG_DIAGNOSTIC("Taking a number with a mobile label as able to receive messages");
                continue;
            }
            // The normalized value is kept in a local because the string pointer taken from it
            // points into it. A value that is not a string, or a missing service, yields no
            // destination, so the row's flag is not touched.
            const base::Value normalized = item->normalizedValue();
            const std::string* value = normalized.asString();
            if (!value || !identity) continue;
            std::optional<std::string> destination = property == kPhones
                                                         ? identity->destinationForPhoneNumber(*value, "", true)
                                                         : identity->destinationForEmailAddress(*value);
            if (destination) destinations[*destination].push_back(item);
        }
    }
    // Destinations are only added when the service exists, so getting past this line also means
    // that identity is not null for the request below.
    if (destinations.empty()) return;

    KR_LOG_DIAGNOSTIC(base::format("Querying Idora for %@ destinations", destinations.size()));
    // The keys must be copied out before the map is moved into the handler. Being map keys, they
    // are unique, so a destination shared by several rows is asked about once.
    std::vector<std::string> asked;
    for (const auto& [destination, items] : destinations) asked.push_back(destination);

    // Set before the request goes out, so that even an immediate answer finds the rows it belongs
    // to. The card is captured weakly, since it owns this object and a strong reference would form
    // a cycle. The row items are held strongly and live until the handler is replaced.
    m_idQueryResultHandler = [weak = m_card,
                              destinations = std::move(destinations)](const svc::DestinationStatuses& statuses) {
        KR_LOG_DIAGNOSTIC(base::format("Received %u Idora responses", statuses.size()));
        base::RefPtr<KRContactViewController> self = weak.get();
        if (!self) return;
        bool phonesChanged = false, emailsChanged = false;
        for (const auto& [destination, status] : statuses) {
            KR_LOG_DIAGNOSTIC(base::format("Idora result: %@", resultClass(status)));
            auto found = destinations.find(destination);
            // Statuses may name destinations that this set of rows does not have; those are passed
            // over.
            if (found == destinations.end()) continue;
            for (const Ref<KRPropertyGroupItem>& item : found->second) {
                // Starting from the current flag means that a status neither valid nor invalid
                // changes nothing.
                bool allows = item->allowsMsgwave();
                // The card's options are read again here and not captured, because they may have
                // changed between question and answer.
                if (status == svc::identity::kStatusValid)
                    allows = !self->allowsOnlyPhoneActions() && !self->allowsOnlyGlimcallActions() &&
                             self->_canSendMessagesToProperty(item->property());
                else if (status == svc::identity::kStatusInvalid) allows = false;
                // Only real changes mark a section for reload. If the same valid status arrives
                // twice, the first turns the flag on and the second ends without touching the
                // table.
                if (allows == item->allowsMsgwave()) continue;
                item->setAllowsMsgwave(allows);
                (item->property() == kPhones ? phonesChanged : emailsChanged) = true;
            }
        }
        if (!phonesChanged && !emailsChanged) return;
        std::set<int64_t> sections;
        if (phonesChanged)
            if (int64_t section = self->indexOfGroup(self->cardGroupForProperty(kPhones)); section >= 0)
                sections.insert(section);
        if (emailsChanged)
            if (int64_t section = self->indexOfGroup(self->cardGroupForProperty(kEmails)); section >= 0)
                sections.insert(section);
        // The flags are already stored by now, so stopping here skips only the reload. A group
        // with a negative index has added no section.
        if (sections.empty() || !self->isViewLoaded()) return;
        KRContactView* table = self->contactView();
        table->beginUpdates();
        table->reloadSections_withRowAnimation(sections, tk::TableViewRowAnimationNone);
        table->endUpdates();
    };

    // Whichever query an answer belongs to, it goes to the handler of the
    // latest one, which knows the rows shown now.
    const bool asking = identity->requestStatusForDestinations(
        std::move(asked), svc::identity::kMessagingService, kKRIdoraListenerIdentifier,
        [weak = base::WeakPtr<KRCardTransportAvailability>(this)](const svc::DestinationStatuses& statuses) {
            base::RefPtr<KRCardTransportAvailability> self = weak.get();
            if (!self || !self->m_idQueryResultHandler) return;
            // Runs a copy, because reloading the table can lead to a new query that assigns
            // m_idQueryResultHandler, which would destroy the closure while it is still running.
            KRIDQueryResultHandler handler = self->m_idQueryResultHandler;
            handler(statuses);
        });
    // The handler stays set after a failed request, so a later status push can still update these
    // rows.
    if (!asking) KR_LOG_DIAGNOSTIC("Failed to query Idora for handles");
}

void KRCardTransportAvailability::idStatusUpdatedForDestinations_service(const svc::DestinationStatuses& statuses,
                                                                         const std::string& service) {
    // Before the first query there is no handler, and calling an empty std::function would throw.
    // Pushes for other services are ignored.
    if (!m_idQueryResultHandler || service != svc::identity::kMessagingService) return;
    // Keeps this object alive through the handler, which calls into the card that owns it.
    base::Ref<KRCardTransportAvailability> keep(*this);
    KR_LOG_DIAGNOSTIC("Received Idora status update");
    KRIDQueryResultHandler handler = m_idQueryResultHandler;
    handler(statuses);
}
