#include "KRPersonViewControllerHelper.h"

#include "KRActionSheetDelegate.h"
#include "KRCardContentProvider.h"
#include "KRCapabilitiesManager.h"
#include "KRDatePickerViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRStyleProvider.h"

#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRKinroll.h"

base::Ref<KRPersonViewControllerHelper> KRPersonViewControllerHelper::initWithViewController_style(
    tk::ViewController* controller, int64_t style) {
    return base::adoptRef(new KRPersonViewControllerHelper(controller, style));
}

KRPersonViewControllerHelper::KRPersonViewControllerHelper(tk::ViewController* controller, int64_t style)
    : m_viewController(controller) {
    setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(style));
    base::NotificationCenter::defaultCenter().addOwnedObserver(
        this, std::string(KRFavoritesListChangedNotification), nullptr,
        [weak = base::WeakPtr<KRPersonViewControllerHelper>(this)](const base::Notification&) {
            if (auto helper = weak.get()) helper->favoritesListChanged();
        });
}

KRPersonViewControllerHelper::~KRPersonViewControllerHelper() {
    base::NotificationCenter::defaultCenter().removeObservers(this);
}

tk::ViewController* KRPersonViewControllerHelper::viewController() const {
    return m_viewController.expired() ? nullptr : m_viewController.unsafeTyped();
}

KRPersonTableViewDataSource* KRPersonViewControllerHelper::dataSource() const {
    return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
}

void KRPersonViewControllerHelper::setDataSource(KRPersonTableViewDataSource* dataSource) { m_dataSource = dataSource; }

KRPersonTableViewLinkingDelegate* KRPersonViewControllerHelper::linkingDelegate() const {
    return m_linkingDelegate.expired() ? nullptr : m_linkingDelegate.unsafeTyped();
}

void KRPersonViewControllerHelper::setLinkingDelegate(KRPersonTableViewLinkingDelegate* delegate) {
    m_linkingDelegate = delegate;
}

KRKinrollRef KRPersonViewControllerHelper::kinroll() { return m_kinroll.get(); }

void KRPersonViewControllerHelper::setKinroll(KRKinrollRef kinroll) {
    if (kinroll == m_kinroll.get()) return;
    m_kinroll = kinroll;
}

void KRPersonViewControllerHelper::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
}

void KRPersonViewControllerHelper::setDisplayedPerson(base::RefPtr<KRUIPerson> person) {
    if (person == m_displayedPerson) return;
    m_displayedPerson = std::move(person);
    _updateDisplayedPeople();
}

void KRPersonViewControllerHelper::_updateDisplayedPeopleForcingReloadData(bool force) {
    std::vector<base::Ref<KRUIPerson>> people;
    if (m_displayedPerson) people.push_back(base::Ref<KRUIPerson>(*m_displayedPerson));
    setDisplayedPeople_forceReload(people, force);
}

void KRPersonViewControllerHelper::setDisplayedPeople_forceReload(const std::vector<base::Ref<KRUIPerson>>& people,
                                                                  bool /*force*/) {
    m_displayedPeople = people;
}

bool KRPersonViewControllerHelper::isReadonly() const { return m_displayedPerson && m_displayedPerson->isRemote(); }

void KRPersonViewControllerHelper::reloadData() {}
void KRPersonViewControllerHelper::reloadNameData() {}
void KRPersonViewControllerHelper::updateRecord() {}

void KRPersonViewControllerHelper::cancelIgnoringNextLocalChange() {
    if (m_ignoredLocalChangeCount > 0) --m_ignoredLocalChangeCount;
}

void KRPersonViewControllerHelper::kinrollChangedLocally(const base::Dictionary* /*info*/) {}

bool KRPersonViewControllerHelper::_updatePeopleDataForExternalChangeWithFullReload(bool /*full*/) { return true; }

void KRPersonViewControllerHelper::updateEditButton() {}

tk::BarButtonItem* KRPersonViewControllerHelper::reusableCancelButton() {
    if (!m_reusableCancelButton)
        m_reusableCancelButton =
            tk::BarButtonItem::initWithBarButtonSystemItem_target_action(tk::BarButtonSystemItemCancel, nullptr, {});
    return m_reusableCancelButton.get();
}

void KRPersonViewControllerHelper::viewWillDisappear(bool /*animated*/) {}
void KRPersonViewControllerHelper::applicationWillSuspend() {}
void KRPersonViewControllerHelper::setAllowsActions(bool /*allows*/) {}
bool KRPersonViewControllerHelper::showsPeoplePickerCancelButton() const { return m_showsPeoplePickerCancelButton; }
void KRPersonViewControllerHelper::favoritesListChanged() {}

// ---- The card table's questions

void KRPersonViewControllerHelper::personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource*, bool) {
}

void KRPersonViewControllerHelper::personTableViewDataSource_addNonScrollableHeaderView_animated(
    KRPersonTableViewDataSource*, tk::View* headerView, bool) {
    KR_ASSERT(headerView, "expected view");
}

void KRPersonViewControllerHelper::personTableViewDataSource_removeNonScrollableHeaderViewAnimated(
    KRPersonTableViewDataSource*, bool) {}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldPresentDatePickerViaDelegate(
    KRPersonTableViewDataSource*) {
    return (m_styleProvider && m_styleProvider->presentDatePickerInPopover()) || hasPopoverController();
}

void KRPersonViewControllerHelper::personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource*,
                                                                                     KRPropertyID) {}

void KRPersonViewControllerHelper::personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource*,
                                                                                       KRPropertyID property) {
    updateEditButton();
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_person_propertyDidChange>())
        d->person_propertyDidChange(m_displayedPerson ? m_displayedPerson->record() : nullptr, property);
}

void KRPersonViewControllerHelper::personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource*,
                                                                                      KRPropertyID) {}

void KRPersonViewControllerHelper::personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource*) {
    if (auto* o = owner<KRPersonViewControllerHelperOwner::Opt_saveChanges>()) o->saveChanges();
}

void KRPersonViewControllerHelper::personTableViewDataSource_shareContact(KRPersonTableViewDataSource*, base::Object*) {}

bool KRPersonViewControllerHelper::personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource*,
                                                                              KRPersonTableAction*) {
    return true;
}

void KRPersonViewControllerHelper::tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) {}
void KRPersonViewControllerHelper::tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) {}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource*) {
    return false;
}

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource*) {
    return false;
}

bool KRPersonViewControllerHelper::personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource*) { return false; }

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource*) {
    return true;
}

float KRPersonViewControllerHelper::personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource*) { return 0; }

void KRPersonViewControllerHelper::personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource*, bool) {}

void KRPersonViewControllerHelper::personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource*,
                                                                                 tk::ScrollView*) {}

void KRPersonViewControllerHelper::personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource*) {}

void KRPersonViewControllerHelper::personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource*) {
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_personHeaderViewHeightDidChange>())
        d->personHeaderViewHeightDidChange(nullptr);
}
