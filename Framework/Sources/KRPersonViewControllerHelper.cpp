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

void KRPersonViewControllerHelper::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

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
