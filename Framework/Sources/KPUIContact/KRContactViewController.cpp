/*
 * Builds a person card from one contact and keeps its tables, groups and editable copies in step.
 * Creation copies the linked contacts and hands the copies to one group per property; the tables
 * come later, on first use, one per mode. Many changes merely set m_needsReload, and the rebuild
 * runs when the card appears, when a scheduled reload fires or when a height is asked for. A
 * rebuild refills the groups, then the actions, then the section lists, and tells the table last.
 * The database callback is registered at creation and withdrawn in the destructor, because it
 * holds a bare pointer to the controller.
 */
#include "KPUIContact/KRContactViewController.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Label+TextAttributes.h"
#include "Categories/ViewController+KRPresentation.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddNewFieldAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactDeleteContactAction.h"
#include "KPUIContact/KRContactShareContactAction.h"
#include "KPUIContact/KRContactToggleBlockCallerAction.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KPUIContact/KRPropertySimpleCell.h"

#include "Base/Assert.h"
#include "Base/ClassRegistry.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/ActivityViewController.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Application.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/Device.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TabBarController.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace {

constexpr const char* kRestorationIdentifier = "ContactCard";

// Row identifiers of card cells whose classes the card does not have yet.
// Each is served by a stand-in (value rows by the simple value cell, the
// other rows by the plain card cell) until its class registers itself; the
// stand-in then steps aside, since a class registers under its own name.
struct StandIn {
    // Serves both as the class name in the registry and as the reuse identifier handed to the
    // cell.
    std::string identifier;
    bool valueRow;
};

// The list is built on the first call and shared afterwards, so callers may keep references into
// it.
const std::vector<StandIn>& cardRowIdentifiers() {
    static base::OnceValue<std::vector<StandIn>> list;
    return list.get([] {
        return std::vector<StandIn>{
            {KRContactView::cellIdentifierForProperty(KPContactGivenNameProperty), true},
            {KRContactView::cellIdentifierForGroupSpacer(), false},
        };
    });
}

void registerStandInCellClasses() {
    for (const StandIn& standIn : cardRowIdentifiers()) {
        if (base::ClassRegistry::hasClass(standIn.identifier)) continue;
        // The factory lambda outlives this loop, so it captures its own copy of the name.
        const std::string name = standIn.identifier;
        if (standIn.valueRow)
            base::ClassRegistry::registerClass(name, [name] {
                return base::RefPtr<base::Object>(
                    KRPropertySimpleCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, name));
            });
        else
            base::ClassRegistry::registerClass(name, [name] {
                return base::RefPtr<base::Object>(
                    KRContactCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, name));
            });
    }
}

// Every card table the controller makes knows every card row identifier.
void registerCardCellClasses(KRContactView& table) {
    registerStandInCellClasses();
    for (const StandIn& standIn : cardRowIdentifiers()) table.registerPropertyCellClass(standIn.identifier);
}

// The initializer runs during static initialization, which puts the restoration factory in place
// without a call from elsewhere. The name given here must stay equal to the one the constructor
// passes to setRestorationClass, or a saved card finds no factory.
const bool kRestorationRegistered = [] {
    tk::ViewController::registerRestorationClass(
        "KRContactViewController", [](const std::vector<std::string>& path, tk::StateRestorationCoder& coder) {
            return base::RefPtr<tk::ViewController>(
                KRContactViewController::viewControllerWithRestorationIdentifierPath_coder(path, coder));
        });
    // The value carries no meaning; it gives the constant something to hold so that the lambda
    // runs.
    return true;
}();

}  // namespace

// The context must be the pointer that _registerExternalChangeCallback passed, a
// KRContactViewController* turned into void*. The class has many bases, so registering a pointer
// to one of them instead would make this cast yield a wrong address.
void KRExternalChangeHandler(KRKinrollRef, const base::Dictionary*, void* context) {
    if (auto* controller = static_cast<KRContactViewController*>(context)) controller->externalChange();
}

// ---- Creation ------------------------------------------------------------------------

base::Ref<KRContactViewController> KRContactViewController::initWithContact(base::Ref<KPContact> contact) {
    return base::adoptRef(new KRContactViewController(std::move(contact)));
}

// The groups are made from m_contact, not from the parameter, which has been moved from by then.
// This relies on m_contact being declared before them in the class, since members are initialized
// in declaration order.
KRContactViewController::KRContactViewController(base::Ref<KPContact> contact)
    : tk::TableViewController(tk::TableViewStylePlain), m_contact(std::move(contact)),
      m_displayedProperties(KRContactView::allCardProperties()),
      m_cardTopGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardBottomGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardFooterGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardPrimaryPropertyActionsGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardActionsGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardBlockContactGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardEditingActionsGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_cardEditingDeleteContactGroup(KRCardGroup::groupForContact(m_contact.ptr())),
      m_transportAvailability(KRCardTransportAvailability::initWithCard(*this)) {
    m_cardBottomGroup->setAddSpacerFromPreviousGroup(true);
    m_cardBlockContactGroup->setAddSpacerFromPreviousGroup(true);
    m_cardFooterGroup->setAddSpacerFromPreviousGroup(true);
    // The order matters: the property groups are given m_mutableContacts, so the editable copies
    // have to exist before the groups are made.
    _loadMutableLinkedContactsForUnifiedContact();
    _loadPropertyGroups();
    m_auviContextProvider = KRAuviContactContextProvider::initWithContact(m_contact);
    m_needsReload = true;

    // The tokens go with the card, so the handlers never outlive it.
    m_contentSizeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ContentSizeCategoryDidChangeNotification, nullptr,
        [this](const base::Notification&) { contentSizeCategoryDidChange(); });
    _registerExternalChangeCallback();
    setRestorationIdentifier(kRestorationIdentifier);
    setRestorationClass("KRContactViewController");

    // Access is asked for only while the user has not decided yet. The card can be built and shown
    // meanwhile, and the answer then updates what depends on access.
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        base::WeakPtr<KRContactViewController> weak(this);
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool granted, base::RefPtr<KRError>) {
            if (!granted) return;
            // The card belongs to the main thread, so the answer is carried there. The weak
            // pointer lets the card go away in the meantime, and the strong one taken inside holds
            // it until the update is done.
            base::MainQueue::async([weak] {
                base::RefPtr<KRContactViewController> self = weak.get();
                if (!self) return;
                // A known contact just gets its edit buttons refreshed. An unknown one is
                // reloaded, which runs setupActions again, but only if adding it to the database
                // is allowed.
                if (!self->m_contact->isUnknown()) self->updateEditNavigationItemsAnimated(true);
                else if (self->m_allowsAddingToKinroll) self->reloadData();
            });
        });
    }
}

// The tables are reference counted and may outlive the controller, so their pointers back to it
// are cleared. The members are tested directly because the accessors would build a missing table
// here.
KRContactViewController::~KRContactViewController() {
    if (m_displayContactView) {
        m_displayContactView->setDelegate(nullptr);
        m_displayContactView->setDataSource(nullptr);
    }
    if (m_editingContactView) {
        m_editingContactView->setDelegate(nullptr);
        m_editingContactView->setDataSource(nullptr);
    }
    // Drops a reload that setNeedsReload queued with this controller as its key.
    base::RunLoop::main().cancelAll(this);
    _unregisterExternalChangeCallback();
}

// Keeps a reference to the handle as well as registering with it, so that the same handle is still
// there to unregister from even after m_contact has been replaced.
void KRContactViewController::_registerExternalChangeCallback() {
    // An unknown contact has no handle to hear from.
    m_observedKinroll = m_contact->kinroll();
    if (m_observedKinroll)
        KRKinrollRegisterExternalChangeCallback(m_observedKinroll.get(), KRExternalChangeHandler, this);
}

// Handle, handler and context must match the registration. Without an observed handle nothing is
// unregistered, so a repeated call does no harm.
void KRContactViewController::_unregisterExternalChangeCallback() {
    // The handle registered with, whatever contact is shown now.
    if (m_observedKinroll)
        KRKinrollUnregisterExternalChangeCallback(m_observedKinroll.get(), KRExternalChangeHandler, this);
    m_observedKinroll = nullptr;
}

// Fills m_mutableContacts with the records that editing works on. A writable contact with two
// linked contacts gives two copies; a read-only one with two gives three entries, the last a new
// contact; a writable one with none gives a single entry, the contact itself. The list is
// therefore not empty after this.
void KRContactViewController::_loadMutableLinkedContactsForUnifiedContact() {
    KPContacts contacts;
    for (const base::Ref<KPContact>& linked : m_contact->linkedContacts()) {
        base::Ref<KPMutableContact> copy = linked->mutableCopy();
        // A copy that comes without a database handle takes over that of the shown contact; one
        // that has its own keeps it.
        if (!copy->kinroll() && m_contact->kinroll()) copy->setKinroll(m_contact->kinroll());
        contacts.push_back(copy);
    }
    // A read-only contact cannot take edits, so a fresh mutable contact joins the list to receive
    // them. It starts with the name properties alone, and absent ones are left unset rather than
    // written as empty values.
    if (m_contact->isReadonly()) {
        base::Ref<KPMutableContact> editable = KPMutableContact::init();
        for (const std::string& property : KRContactView::nameProperties()) {
            base::Value value = m_contact->valueForProperty(property);
            if (!value.isAbsent()) editable->setValue_forProperty(value, property);
        }
        if (!editable->kinroll() && m_contact->kinroll()) editable->setKinroll(m_contact->kinroll());
        contacts.push_back(editable);
    } else if (contacts.empty()) {
        // Here the list holds the shown contact and not a copy, so edits made through the groups
        // reach m_contact directly.
        contacts.push_back(m_contact);
    }
    m_mutableContacts = std::move(contacts);
}

// Meant to run once per card. Other code keeps pointers to these groups, so later changes of
// contacts go through _refreshMutableContacts, which leaves the group objects in place.
void KRContactViewController::_loadPropertyGroups() {
    KR_ASSERT(m_propertyGroups.empty(),
              "Property groups already loaded, can’t reload them because clients depend on them.");
    for (const std::string& property : KRContactView::allCardProperties()) {
        // A property the contact can hold no value for gets no entry in the map, so code that
        // looks up a group must be ready to find none.
        if (m_contact->maximumNumberOfValuesForProperty(property) < 1) continue;
        m_propertyGroups.emplace(property, KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(
                                               property, m_contact.ptr(), m_mutableContacts));
    }
}

void KRContactViewController::preCacheContent() {
    KRContactView::preCacheContent();
    KRContactHeaderView::preCacheContent();
}

// ---- Options -------------------------------------------------------------------------

void KRContactViewController::setDisplayedProperties(const std::optional<std::vector<std::string>>& properties) {
    // Only an equal list returns early; passing none goes on to restore the full list and mark the
    // card. The mark alone schedules nothing, so the change shows at the next reload.
    if (properties && *properties == m_displayedProperties) return;
    m_displayedProperties = properties ? *properties : KRContactView::allCardProperties();
    setNeedsReloadLazy();
}

// The flag is stored in any case. The section is reloaded only if the property has a group, that
// group has a section in the current mode and the view is loaded; the last test also keeps
// contactView() from building a table too early.
void KRContactViewController::setIsMailVIP(bool vip) {
    m_isMailVIP = vip;
    KRCardPropertyGroup* mail = cardGroupForProperty(std::string(KPContactEmailAddressesProperty));
    int64_t section = mail ? indexOfGroup(mail) : -1;
    if (section >= 0 && isViewLoaded()) {
        contactView()->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationAutomatic);
    }
}

KRPresenterDelegate* KRContactViewController::presentingDelegate() const {
    if (KRPresenterDelegate* presenter = m_presentingDelegate.unsafeGet()) return presenter;
    // The cast is needed because this const getter hands out the controller itself as a presenter
    // that can be changed.
    return const_cast<KRContactViewController*>(this);
}

// ---- Views ---------------------------------------------------------------------------

base::Ref<KRContactView> KRContactViewController::makeContactView() {
    // The table starts with an empty frame; loadView or editingContactView sizes it afterwards.
    // Cell classes are registered before the data source is set, so the names are known by the
    // time rows are asked for.
    base::Ref<KRContactView> table = KRContactView::initWithFrame_contact(tk::Rect{}, m_contact.ptr());
    registerCardCellClasses(*table);
    table->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    return table;
}

KRContactView* KRContactViewController::displayContactView() {
    if (!m_displayContactView) m_displayContactView = makeContactView();
    return m_displayContactView.get();
}

// Creates the editing table on first use, and the display table too if it is missing, since frame
// and content inset are copied from it. They are copied this once, so a later change to the
// display table does not reach an existing editing table from here.
KRContactView* KRContactViewController::editingContactView() {
    if (!m_editingContactView) {
        _loadNameEditingGroups();
        m_editingContactView = makeContactView();
        m_editingContactView->setEditing(true);
        KRContactView* display = displayContactView();
        m_editingContactView->setFrame(display->frame());
        m_editingContactView->setContentInset(display->contentInset());
    }
    return m_editingContactView.get();
}

// Follows the current mode and may build that mode's table. A pointer taken before a mode switch
// refers to the other table afterwards.
KRContactView* KRContactViewController::contactView() {
    return isEditing() ? editingContactView() : displayContactView();
}

// The parent's bounds are used only if its view is already loaded, so that this does not force it
// to load. Otherwise the frame starts at zero, and the table follows later size changes through
// its flexible width and height.
void KRContactViewController::loadView() {
    base::Ref<tk::View> view = tk::View::create();
    tk::Rect frame{};
    if (tk::ViewController* parent = parentViewController(); parent && parent->isViewLoaded())
        frame = parent->view()->bounds();
    view->setFrame(frame);
    setView(view.ptr());
    KRContactView* table = contactView();
    view->addSubview(table);
    table->setFrame(view->bounds());
}

// ---- Reloading -----------------------------------------------------------------------

void KRContactViewController::setNeedsReload() {
    // Gathers repeated requests into one reload: three calls in a row leave one scheduled task,
    // because each cancels the one before under the key "reload". If something else reloads the
    // card first, the task finds m_needsReload cleared and does nothing.
    m_needsReload = true;
    base::WeakPtr<KRContactViewController> weak(this);
    base::RunLoop::main().cancel(this, "reload");
    base::RunLoop::main().schedule(
        0,
        [weak] {
            if (base::RefPtr<KRContactViewController> self = weak.get()) self->reloadDataIfNeeded();
        },
        this, "reload");
}

void KRContactViewController::reloadDataIfNeeded() {
    if (m_needsReload) reloadData();
}

// Returns before touching m_needsReload when there is no view yet, so a pending reload survives
// until viewWillAppear.
void KRContactViewController::reloadData() {
    if (!isViewLoaded()) return;
    // The handles the card reads its contacts through.
    std::vector<KRKinrollRef> handles;
    // Collects each handle once and skips null ones. A contact and two copies sharing one handle
    // give one entry, so its error is cleared and checked a single time.
    auto note = [&](KRKinrollRef kinroll) {
        if (kinroll && std::find(handles.begin(), handles.end(), kinroll) == handles.end()) handles.push_back(kinroll);
    };
    note(m_contact->kinroll());
    for (const base::Ref<KPContact>& contact : m_mutableContacts) note(contact->kinroll());
    // Old errors are cleared before the rebuild, so that an error found afterwards comes from this
    // reload and not from an earlier read.
    for (KRKinrollRef kinroll : handles) KRKinrollClearLastReadError(kinroll);
    _reloadContents();
    // A card the database could not read whole says so, once, rather than show fewer values.
    const bool failed = std::any_of(handles.begin(), handles.end(),
                                    [](KRKinrollRef kinroll) { return KRKinrollCopyLastReadError(kinroll) != nullptr; });
    if (failed && !m_readFailureShown) {
        m_readFailureShown = true;
        tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            KRLocalizedFrameworkString("READ_CARD_FAILURE_ALERT_TITLE"),
            KRLocalizedFrameworkString("READ_CARD_FAILURE_ALERT_EXPLANATION"), nullptr, KRLocalizedFrameworkString("OK"),
            {})
            ->show();
    }
}

void KRContactViewController::_reloadContents() {
    // Cleared before the work starts, so that a request made during the rebuild is kept for the
    // next one.
    m_needsReload = false;
    // The heights are stored by index path, and a rebuild can put other rows at the same paths.
    m_cachedCellsHeights.clear();
    m_cachedCellsHeightsEditing.clear();
    m_cachedSingleLineCellHeight = 0;
    // The steps build on each other: groups are refilled first, setupActions then puts actions
    // into theirs, and after that the section lists for both modes are put together. Moving the
    // lists ahead would base them on the previous contents.
    _reloadLinkedCardsGroup();
    _reloadPropertyGroups();
    _reloadGlimcallGroup();
    setupActions();
    _loadDisplayGroups();
    _loadEditingGroups();
    _loadNameEditingGroups();
    _cacheLabelWidths();
    _updateAvailableTransports();
    // The table asks its data source for sections and rows as it reloads, so it is told only when
    // the groups are complete.
    contactView()->reloadData();
    _reloadHeaderOfCurrentMode();
}

// Fits table and header separately, with 10000 as the height limit, and returns the taller: 420
// for the table and 480 for the header give 480. A pending reload is done first, though it has no
// effect while the view is not loaded.
float KRContactViewController::desiredHeightForWidth(float width) {
    reloadDataIfNeeded();
    tk::Size size = contactView()->sizeThatFits(tk::Size{width, 10000});
    return std::max(size.height, contactHeaderView()->sizeThatFits(tk::Size{width, 10000}).height);
}

// Replaces the editable copies but keeps the group objects, which others hold on to. Both steps
// belong together; without the second, the groups would go on reading and editing the old copies.
void KRContactViewController::_refreshMutableContacts() {
    _loadMutableLinkedContactsForUnifiedContact();
    for (auto& [property, group] : m_propertyGroups) group->setContacts(m_mutableContacts);
}

// ---- Style ---------------------------------------------------------------------------

void KRContactViewController::applyStyleProvider(KRStyleProviderProtocol& provider) {
    // Colours just the table of the current mode, which is created if needed. The other mode's
    // table is not touched.
    KRContactView* table = contactView();
    table->setBackgroundColor(provider.cardCellBackgroundColor());
    table->setSeparatorColor(provider.cardCellDividerColorVertical(false));
    table->setSelectedCellBackgroundColor(provider.cardLabelSelectedBackgroundColor());
    // Starts from the attributes the table has now and sets two colours over them, so that its
    // other text attributes survive.
    base::Dictionary attributes = table->valueTextAttributes();
    const base::Value valueColor(base::RefPtr<base::Object>(provider.cardValueTextColor()));
    attributes.set(TextAttributes::kForegroundColorAttribute, valueColor);
    attributes.set("KRNotesAttributeTextColor", valueColor);
    table->setValueTextAttributes(std::move(attributes));
    _applyStyleProviderToHeader(provider);
}

// ---- Life cycle ----------------------------------------------------------------------

void KRContactViewController::viewWillAppear(bool animated) {
    if (KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*this))
        contactView()->setBackgroundColor(KRUIDefaultColors::cardBackgroundInPopoverColor());
    tk::ViewController::viewWillAppear(animated);
    // A popover may be narrower or wider than the card was measured for.
    if (tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet &&
        KRPresentation::kr_isInPopover(*this)) {
        // Both modes are measured afresh at the popover's width, even if no reload is pending and
        // the rows are unchanged.
        m_cachedCellsHeights.clear();
        m_cachedCellsHeightsEditing.clear();
    }
    m_pendingContentSizeReload = false;
    // Carries out reloads that were only marked while the card was off screen, before the edit
    // buttons are brought up to date.
    reloadDataIfNeeded();
    updateEditNavigationItemsAnimated(false);
    if (m_auviContextProvider) m_auviContextProvider->setEnabled(true);
}

void KRContactViewController::viewWillDisappear(bool animated) {
    tk::ViewController::viewWillDisappear(animated);
    if (m_auviContextProvider) m_auviContextProvider->setEnabled(false);
    _dismissPresentedActionSheet();
    // Cells are handed over for reuse only when the card is leaving its parent, not when another
    // screen merely covers it, and not while something is presented modally. The members are used
    // directly, so that no table is built just to be emptied.
    if (isMovingFromParentViewController() && !presentingDelegate()->isPresentingModalViewController()) {
        if (m_displayContactView) m_displayContactView->cacheCellsForReuse();
        if (m_editingContactView) m_editingContactView->cacheCellsForReuse();
    }
}

// Climbs from the card through its parents, looking for the top screen. A card inside a wrapper
// that is on top gives true; the same wrapper beneath another screen gives false, as does having
// no navigation controller.
bool KRContactViewController::_isOnTopOfNavigation() const {
    tk::NavigationController* navigation = navigationController();
    if (!navigation) return false;
    tk::ViewController* top = navigation->topViewController();
    for (const tk::ViewController* c = this; c; c = c->parentViewController())
        if (c == top) return true;
    return false;
}

void KRContactViewController::contentSizeCategoryDidChange() {
    if (!KRUIIsUserFontSizesEnabled()) return;
    // Only the card (or the screen that wraps it) is popped; under another
    // screen it is rebuilt when it shows again.
    if (_isOnTopOfNavigation()) {
        navigationController()->popViewControllerAnimated(true);
    } else {
        // Also reached by a card without a navigation controller. The card is only marked here;
        // viewWillAppear clears the pending flag and does the reload.
        m_pendingContentSizeReload = true;
        setNeedsReloadLazy();
    }
}

// A reload during editing would rebuild the rows under the user's unsaved changes. The notice is
// dropped and not remembered, as m_needsReload is left alone.
void KRContactViewController::externalChange() {
    if (isEditing()) return;
    reloadData();
}

// ---- Restoration ---------------------------------------------------------------------

void KRContactViewController::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    // Names are written only if present, while the record identifier is written each time. The
    // keys have to match those the contact is looked up with on restoration.
    tk::TableViewController::encodeRestorableStateWithCoder(coder);
    if (auto given = m_contact->givenName()) coder.encodeString_forKey(*given, "FirstName");
    if (auto family = m_contact->familyName()) coder.encodeString_forKey(*family, "LastName");
    coder.encodeInteger_forKey(m_contact->recordID(), "Identifier");
}

base::RefPtr<KRContactViewController> KRContactViewController::viewControllerWithRestorationIdentifierPath_coder(
    const std::vector<std::string>&, tk::StateRestorationCoder& coder) {
    // Restoration has no earlier card to take a handle from, so it creates one. If the handle or
    // the contact cannot be had, null is returned and no card is made.
    base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr);
    if (!kinroll) return nullptr;
    base::RefPtr<KPContact> contact = KPContact::contactWithStateRestorationCoder_kinroll(coder, kinroll.get());
    if (!contact) return nullptr;
    return initWithContact(contact.releaseNonNull());
}

// ---- Presenting ----------------------------------------------------------------------

void KRContactViewController::sender_presentViewController(base::Object* sender, tk::ViewController* controller) {
    if (!controller) return;
    const bool sharing = dynamic_cast<tk::ActivityViewController*>(controller) != nullptr;
    auto* anchor = dynamic_cast<tk::View*>(sender);
    // Only a date picker on the tablet, sent from a view that can anchor it, goes into a popover.
    // The tests run left to right, so controller->view(), which may load the view, is reached only
    // after the cheaper ones pass.
    if (tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet && !sharing && anchor &&
        dynamic_cast<tk::DatePicker*>(controller->view())) {
        // An earlier popover is closed before its reference is replaced; m_popover then keeps the
        // new one alive while it is on screen.
        if (m_popover) m_popover->dismissPopoverAnimated(false);
        m_popover = tk::PopoverController::initWithContentViewController(controller);
        m_popover->setDelegate(this);
        m_popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(anchor->bounds(), anchor,
                                                                                   tk::PopoverArrowDirectionAny, true);
        return;
    }
    // The photo picker keeps its own style, and so does the sharing sheet
    // unless the card is itself in a popover.
    const bool keepsStyle =
        dynamic_cast<tk::ImagePickerController*>(controller) || (sharing && !KRPresentation::kr_isInPopover(*this));
    // For example, a sharing sheet started from a card inside a popover is shown in the current
    // context, while a photo picker keeps its style in either place.
    if (!keepsStyle) controller->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    presentViewController_animated_completion(controller, true, nullptr);
}

void KRContactViewController::popoverControllerDidDismissPopover(tk::PopoverController* popover) {
    // Comparing the pointers keeps a late notice about a replaced popover from clearing the newer
    // one.
    if (popover == m_popover.get()) m_popover = nullptr;
}

void KRContactViewController::sender_presentActionSheet(base::Object* sender, tk::ActionSheet* sheet) {
    if (!sheet) return;
    // The sheet is recorded before it is shown, so that viewWillDisappear can close it if the card
    // goes away.
    m_waitingActions.setPresentedActionSheet(*sheet);
    auto* anchor = dynamic_cast<tk::View*>(sender);
    if (KRUIIsGlimcall() && tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet && anchor) {
        // The first place that fits wins: the sender's own bounds if KRUIIsGlimcall() holds on a
        // tablet, then the tab bar controller's view, then a toolbar that is in a view hierarchy,
        // and last the card's view. A sender that is not a view skips the first.
        sheet->showFromRect_inView_animated(anchor->bounds(), anchor, true);
    } else if (tk::TabBarController* tabs = tabBarController()) {
        sheet->showInView(tabs->view());
    } else if (tk::NavigationController* navigation = navigationController();
               navigation && navigation->toolbar()->superview()) {
        sheet->showInView(navigation->toolbar());
    } else {
        sheet->showInView(view());
    }
}

tk::ActionSheet* KRContactViewController::presentedActionSheet() const { return m_waitingActions.presentedActionSheet(); }

void KRContactViewController::_dismissPresentedActionSheet() { m_waitingActions.dismissPresentedActionSheet(); }

void KRContactViewController::sender_dismissViewController(base::Object*, tk::ViewController* controller) {
    // A controller no longer presented is left alone.
    if (!controller || presentedViewController() != controller) return;
    dismissViewControllerAnimated_completion(true, nullptr);
}

// viewWillDisappear asks this through presentingDelegate(), so a presenter set by the host answers
// in place of the card.
bool KRContactViewController::isPresentingModalViewController() { return presentedViewController() != nullptr; }
