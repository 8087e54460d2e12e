/*
 * Lists people on the car display and pushes a reduced card for the one chosen. The constructor
 * builds a model and a data source, which feeds the table directly and calls back here about
 * selection. Database changes, the car's restriction and each appearance all end in
 * updateMessageOverlay, which decides between the banner and a usable table. Database callbacks
 * carry a raw pointer to the list and so must be unregistered before it dies; the car's notice
 * goes through a weak pointer and the main queue.
 */
#include "KRDashlineContactsListViewController.h"

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KRDashlineContactViewController.h"
#include "KRDashlineStyleProvider.h"
#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"

#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "Services/CarDisplay.h"
#include "Toolkit/NavigationController.h"

namespace {
// The car-display style of the members table.
constexpr KRInt kCarDisplayStyle = 4;
}  // namespace

// The context is the list itself, registered in the constructor and unregistered in the destructor
// with the same function and pointer.
void KRDatabaseChangedCallback(KRKinrollRef, const base::Dictionary*, void* context) {
    if (auto* list = static_cast<KRDashlineContactsListViewController*>(context)) list->databaseChanged();
}

const std::vector<std::string>& KRDashlineContactsListViewController::displayedProperties() {
    static base::OnceValue<std::vector<std::string>> properties;
    // Built on the first call and then kept for the life of the process, so the country is asked
    // about only once. The same list decides who can be selected and what the card shows.
    return properties.get([] {
        std::vector<std::string> shown{std::string(KPContactPhoneNumbersProperty)};
        if (svc::CarDisplay::get().currentCountrySupportsCarIntegration())
            shown.emplace_back(KPContactPostalAddressesProperty);
        return shown;
    });
}

// ---- Creation

base::Ref<KRDashlineContactsListViewController> KRDashlineContactsListViewController::initWithStyle(
    tk::TableViewStyle style) {
    return base::adoptRef(new KRDashlineContactsListViewController(style));
}

KRDashlineContactsListViewController::KRDashlineContactsListViewController(tk::TableViewStyle style)
    : tk::TableViewController(style) {
    (void)displayedProperties();
    // If no kinroll can be made, the model and data source stay null: the table gets no data
    // source, selection is refused, and the banner says there are no contacts.
    if (base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr)) {
        m_model = KRModel::initWithKinroll(kinroll.get());
        m_model->setAutoInvalidateOnDatabaseChange(true);
        m_dataSource = KRMembersDataSource::init();
        m_dataSource->setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(kCarDisplayStyle).ptr());
        m_dataSource->setDelegate(this);
        m_dataSource->setModel(m_model.get());
        // No handle of its own, so that no row is marked as the user's card;
        // the model's orders the index like the rows.
        m_dataSource->setCollationKinroll(m_model->kinroll());
        KRKinrollRegisterChangeCallback(m_model->kinroll(), KRDatabaseChangedCallback, this);
        KRKinrollRegisterExternalChangeCallback(m_model->kinroll(), KRDatabaseChangedCallback, this);
    }
    // Read once here; viewWillAppear asks for the car's restriction only when this is set.
    m_externalDevice = svc::CarDisplay::get().hasExternalDevice();
    // The notice comes on the device's thread: the handler holds only a weak
    // reference, never takes a strong one there, and hands the flag to the main queue.
    base::WeakPtr<KRDashlineContactsListViewController> weak(this);
    m_limitedUIObserver = base::NotificationCenter::defaultCenter().addObserver(
        std::string(svc::kCarLimitedUIDidChangeNotification), nullptr,
        [weak](const base::Notification&) { applyLimitedUILater(weak, svc::CarDisplay::get().limitsUserInterface()); });
}

KRDashlineContactsListViewController::~KRDashlineContactsListViewController() {
    // The observer goes first, so that no new notice is taken up while the rest is undone.
    m_limitedUIObserver.reset();
    if (m_model) {
        KRKinrollUnregisterChangeCallback(m_model->kinroll(), KRDatabaseChangedCallback, this);
        KRKinrollUnregisterExternalChangeCallback(m_model->kinroll(), KRDatabaseChangedCallback, this);
    }
    // viewDidLoad gave the table pointers to m_dataSource; they are cleared here, before the
    // members are destroyed. A view that never loaded has nothing to clear.
    if (isViewLoaded()) {
        tableView()->setDataSource(nullptr);
        tableView()->setDelegate(nullptr);
    }
}

// ---- Life cycle

void KRDashlineContactsListViewController::viewDidLoad() {
    tk::TableViewController::viewDidLoad();
    tk::TableView* table = tableView();
    table->setRowHeight(KRDashlineStyleProvider::memberRowHeight());
    // The table talks to the data source, not to this controller; choices come back through the
    // krDataSource methods below.
    table->setDataSource(m_dataSource.get());
    table->setDelegate(m_dataSource.get());
}

void KRDashlineContactsListViewController::viewWillAppear(bool animated) {
    tk::TableViewController::viewWillAppear(animated);
    // Notices report only changes, so the present state is asked for at each appearance. The
    // answer is applied later on the main queue, so the update below still uses the old flag, and
    // a second update follows with the new one.
    if (m_externalDevice) setLimitedUI(svc::CarDisplay::get().limitsUserInterface());
    updateMessageOverlay();
}

void KRDashlineContactsListViewController::viewDidLayoutSubviews() {
    tk::TableViewController::viewDidLayoutSubviews();
    // Layout can leave other subviews above the banner, so it is raised again after each pass.
    if (m_overlayView && m_overlayView->superview()) m_overlayView->superview()->bringSubviewToFront(m_overlayView.get());
}

// ---- The car's restriction

void KRDashlineContactsListViewController::applyLimitedUILater(base::WeakPtr<KRDashlineContactsListViewController> list,
                                                               bool limited) {
    // The strong reference is taken only inside the queued block. The list thus cannot be released
    // for the last time on the notifying thread, and it stays alive until the banner is updated.
    // If the list is already gone, the block does nothing.
    base::MainQueue::async([list = std::move(list), limited] {
        base::RefPtr<KRDashlineContactsListViewController> self = list.get();
        if (!self) return;
        self->m_limitedUI = limited;
        self->updateMessageOverlay();
    });
}

void KRDashlineContactsListViewController::setLimitedUI(bool limited) {
    applyLimitedUILater(base::WeakPtr<KRDashlineContactsListViewController>(this), limited);
}

void KRDashlineContactsListViewController::limitedUINotification(const base::Notification&) {
    setLimitedUI(svc::CarDisplay::get().limitsUserInterface());
}

// ---- The banner

void KRDashlineContactsListViewController::postMessageOverlay(const std::string& message) {
    tk::View* list = view();
    // The banner is made on first need and afterwards only hidden and shown again.
    if (!m_overlayView) {
        m_overlayView = KRDashlineNoContentBannerView::initWithFrame(list->bounds());
        list->addSubview(m_overlayView.get());
    }
    // Over what the list shows now, wherever it was scrolled to.
    m_overlayView->setFrame(list->bounds());
    m_overlayView->setTitleString(message);
    m_overlayView->setHidden(false);
    tk::TableView* table = tableView();
    // Scrolling has to stop along with touches, because the banner is placed over the part visible
    // now and could otherwise be scrolled away from it.
    table->setUserInteractionEnabled(false);
    table->setScrollEnabled(false);
    table->setAllowsSelection(false);
}

void KRDashlineContactsListViewController::removeMessageOverlay() {
    // Undoes postMessageOverlay: each table setting switched off there is switched on here, so the
    // two lists must stay in step.
    if (m_overlayView) m_overlayView->setHidden(true);
    if (!isViewLoaded()) return;
    tk::TableView* table = tableView();
    table->setUserInteractionEnabled(true);
    table->setScrollEnabled(true);
    table->setAllowsSelection(true);
}

void KRDashlineContactsListViewController::updateMessageOverlay() {
    // Before the view loads there is nothing to cover; viewWillAppear calls this again later.
    if (!isViewLoaded()) return;
    // The restriction takes precedence: a limited display with an empty list shows the limit
    // message, and the empty-list message appears only once the limit is lifted.
    if (m_limitedUI) postMessageOverlay(KRLocalizedFrameworkString("Contacts access is limited"));
    else if (!m_model || m_model->numberOfDisplayedMembers() == 0)
        postMessageOverlay(KRLocalizedFrameworkString("NO_CONTACTS"));
    else removeMessageOverlay();
}

void KRDashlineContactsListViewController::databaseChanged() {
    if (!isViewLoaded()) return;
    tableView()->reloadData();
    // The change may have removed the last member or brought the first, so the banner is decided
    // anew after the reload.
    updateMessageOverlay();
}

// ---- Choosing people

bool KRDashlineContactsListViewController::krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object*,
                                                                                               KRRecordID recordID) {
    if (auto delegate = m_peoplePickerDelegate.lock()) {
        // The host's answer may drop the last outside reference to this list, and m_model is still
        // needed after the call.
        base::Ref keep(*this);
        // A refusal by the host is final, but its consent is not: the person must still exist and
        // have something to show.
        if (!delegate->peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(this, recordID))
            return false;
    }
    if (!m_model) return false;
    KRRecordRef person = KRKinrollGetPersonWithRecordID(m_model->kinroll(), recordID);
    base::RefPtr<KPContact> contact = person ? KPContact::contactWithRecord(person) : nullptr;
    if (!contact) return false;
    for (const std::string& property : displayedProperties()) {
        const base::Value value = contact->valueForProperty(property);
        // One non-empty list is enough. A contact with only an email address is refused, and so is
        // one with only a postal address where the country lacks support.
        if (const base::Array* values = value.asArray(); values && !values->empty()) return true;
    }
    return false;
}

void KRDashlineContactsListViewController::krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(
    base::Object*, KRRecordRef person, tk::IndexPath path, KRMemberCell*, bool) {
    base::Ref keep(*this);
    base::RefPtr<KPContact> contact = person ? KPContact::contactWithRecord(person) : nullptr;
    // The contact is tested first, so the record's ID is never asked of a null person. The
    // selection check runs in full here, host question included, and a refused row loses its
    // highlight.
    if (!contact ||
        !krDataSource_shouldAllowSelectingPersonWithRecordID(m_dataSource.get(), KRRecordGetRecordID(person))) {
        tableView()->deselectRowAtIndexPath_animated(path, true);
        return;
    }
    base::Ref<KRDashlineContactViewController> card =
        KRDashlineContactViewController::initWithContact(contact.releaseNonNull());
    // The properties and the delegate are set before the push. As delegate, this list receives the
    // card's question about default actions, answered in the method below.
    card->setDisplayedProperties(displayedProperties());
    card->setContactDelegate(this);
    if (tk::NavigationController* navigation = navigationController())
        navigation->pushViewController_animated(card.ptr(), true);
}

bool KRDashlineContactsListViewController::
    contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(KRContactViewController*,
                                                                                     KPContact* contact,
                                                                                     const std::string& property,
                                                                                     KPLabeledValue* labeledValue) {
    base::Ref keep(*this);
    using Opt = KRDashlineContactsListViewControllerDelegate::
        Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier;
    auto delegate = m_peoplePickerDelegate.lock();
    auto* host = delegate.optional<Opt>();
    // Without a host that implements this optional method, the card goes ahead with its default
    // action.
    if (!host) return true;
    // A missing contact is passed on as a null person, and a missing labeled value as identifier
    // -1.
    return host->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        this, contact ? contact->record() : nullptr, KPContact::propertyIDForProperty(property),
        labeledValue ? labeledValue->multiValueIdentifier() : -1);
}
