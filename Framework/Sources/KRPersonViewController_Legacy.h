#pragma once
// The legacy implementation of the public person card: a thin shell around
// one card helper and one card table data source. It wires them, forwards its
// settings to them, switches editing on and off, saves, and holds back the
// database's change messages while the card is edited, delivering them when
// editing ends (0.3 s after an animated end).
//
//   RefPtr<KRPersonViewController> card = KRPersonViewController::initWithKinroll(kinroll);
//   auto* legacy = static_cast<KRPersonViewController_Legacy*>(card.get());   // with the legacy interface on
//   legacy->setDisplayedPerson(record);
//   navigation->pushViewController_animated(card.get(), true);
//
// Main thread only.

#include "Categories/ViewController+KRViewControllerType.h"
#include "KRAppearanceTypes.h"
#include "KRPersonEditDelegate.h"
#include "KRPersonTableAction.h"
#include "KRPersonViewController.h"
#include "KRPersonViewControllerHelper.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/StateRestorationCoder.h"

#include <optional>
#include <string>
#include <vector>

class KRDelayedNotificationSender;
class KRPersonTableViewDataSource;
class KRStyleProviderProtocol;

// Posted with the controller when its navigation buttons were set again.
inline constexpr const char* KRNavigationButtonsUpdatedNotificationName = "KRNavigationButtonsUpdatedNotification";

class KRPersonViewController_Legacy final
    : public KRPersonViewController,
      public KRViewControllerTyped,
      public KRPersonViewControllerHelperOwner::Opt_setKinroll,
      public KRPersonViewControllerHelperOwner::Opt_updateTitle,
      public KRPersonViewControllerHelperOwner::Opt_helperDidReloadAfterChangingDisplayedPeople,
      public KRPersonViewControllerHelperOwner::Opt_saveChanges,
      public KRPersonViewControllerHelperOwner::Opt_helper_didToggleEditingWhileInViewMode,
      public KRPersonViewControllerHelperOwner::Opt_tableView_willBeginEditingRowAtIndexPath,
      public KRPersonViewControllerHelperOwner::Opt_tableView_didEndEditingRowAtIndexPath,
      public KRPersonViewControllerHelperOwner::Opt_personViewDelegate {
public:
    // The form-file name and bundle are not used; without a handle a new one is opened.
    static base::Ref<KRPersonViewController_Legacy> initWithFormfileName_bundle_kinroll_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, KRKinrollRef kinroll, int64_t style);
    static base::Ref<KRPersonViewController_Legacy> initWithKinroll(KRKinrollRef kinroll) {
        return initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, kinroll, 0);
    }
    ~KRPersonViewController_Legacy() override;

    int32_t krViewControllerType() const override { return 2; }

    // ---- Delegates (not retained)
    KRPersonViewControllerDelegate* personViewDelegate() const override { return m_personViewDelegate.unsafeGet(); }
    void setPersonViewDelegate(KRPersonViewControllerDelegate* delegate) { m_personViewDelegate = delegate; }
    KRPersonEditDelegate* editDelegate() const { return m_helper->editDelegate(); }
    void setEditDelegate(KRPersonEditDelegate* delegate) { m_helper->setEditDelegate(delegate); }

    // ---- Database and person (kept by the helper)
    KRKinrollRef kinroll() { return m_helper->kinroll(); }
    // Moves the change callbacks to the new handle; while holding back, what
    // was held is dropped and holding starts again.
    void setKinroll(KRKinrollRef kinroll) override;
    KRRecordRef displayedPerson() const;
    // Wraps the record in a new KRUIPerson.
    void setDisplayedPerson(KRRecordRef person);
    KRUIPerson* displayedUIPerson() const { return m_helper->displayedPerson(); }
    void setDisplayedUIPerson(base::RefPtr<KRUIPerson> person) { m_helper->setDisplayedPerson(std::move(person)); }
    const std::optional<KRPropertyList>& displayedProperties() const { return m_helper->displayedProperties(); }
    void setDisplayedProperties(std::optional<KRPropertyList> properties) {
        m_helper->setDisplayedProperties(std::move(properties));
    }
    KRStyleProviderProtocol* styleProvider() const { return m_helper->styleProvider(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);

    // ---- Settings
    bool allowsCancel() const { return m_helper->showsPeoplePickerCancelButton(); }
    void setAllowsCancel(bool allows) { m_helper->setShowsPeoplePickerCancelButton(allows); }
    bool allowsSettingAsPreferredCardForName() const { return m_helper->allowsSettingAsPreferredCardForName(); }
    void setAllowsSettingAsPreferredCardForName(bool allows) { m_helper->setAllowsSettingAsPreferredCardForName(allows); }
    bool allowsEditing() const;
    void setAllowsEditing(bool allows);
    bool allowsActions() const;
    void setAllowsActions(bool allows);
    bool allowsSharing() const;
    void setAllowsSharing(bool allows);
    bool allowsAddToFavorites() const;
    void setAllowsAddToFavorites(bool allows);
    bool allowsDeletion() const;
    void setAllowsDeletion(bool allows);
    bool allowsSounds() const;
    void setAllowsSounds(bool allows);
    bool allowsVibrations() const;
    void setAllowsVibrations(bool allows);
    bool allowsConferencing() const;
    void setAllowsConferencing(bool allows);
    // Kept for the public interface only.
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool allows) { m_allowsOnlyPhoneActions = allows; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool allows) { m_allowsOnlyGlimcallActions = allows; }
    bool shouldShowLinkedPeople() const;
    // Also updates the title.
    void setShouldShowLinkedPeople(bool show);
    bool shouldShowLinkingUIOnCard() const;
    void setShouldShowLinkingUIOnCard(bool show);
    bool observesExternalChanges() const { return m_observesExternalChanges; }
    void setObservesExternalChanges(bool observes);
    void setHighlightedItemForProperty_withIdentifier_person_important(KRPropertyID property,
                                                                       KRMultiValueIdentifier identifier,
                                                                       KRRecordRef person, bool important);
    void setHighlightedItemForProperty_withIdentifier(KRPropertyID property, KRMultiValueIdentifier identifier) {
        setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, displayedPerson(), false);
    }

    // ---- Editing and saving
    void setEditing_animated(bool editing, bool animated) override {
        setEditing_saveChanges_animated(editing, true, animated);
    }
    void setEditing_saveChanges_animated(bool editing, bool save, bool animated);
    // Writes the edits into the records when the card can save (not saved).
    void updateRecord();
    // Saves the card's edits. A save that fails is logged; it then sends no
    // update messages and answers NO.
    void saveChanges() override { saveChangesReportingSuccess(); }
    bool saveChangesReportingSuccess();
    void cancelEditing(bool endEditing);
    void editCancel(base::Object* /*sender*/) { cancelEditing(true); }
    // An external database change; answers NO when the card should leave the navigation stack.
    bool handleExternalChange();

    // ---- Holding back change messages
    bool isDelayingChangeNotifications() const;
    void startDelayingChangeNotifications();
    void stopDelayingChangeNotificationsAndDeliverNow(bool deliver);

    // ---- Navigation
    void updateNavigationButtons() { updateNavigationButtonsAnimated(false); }
    void updateNavigationButtonsAnimated(bool animated);
    void updateTitle() override;
    void pickerCancel(base::Object* sender);
    void peoplePickerLinkButtonTapped();

    // ---- View life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void applicationWillSuspend();
    void applicationDidResume();

    // ---- State restoration
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    // A card of the stored person, or nothing when she is not found as stored.
    static base::RefPtr<KRPersonViewController_Legacy> viewControllerWithRestorationIdentifierPath_coder(
        const std::vector<std::string>& path, tk::StateRestorationCoder& coder);

    // ---- What the helper tells the controller
    void helperDidReloadAfterChangingDisplayedPeople(KRPersonViewControllerHelper* helper) override;
    void helper_didToggleEditingWhileInViewMode(KRPersonViewControllerHelper* helper, bool editing) override;
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    void tableView_didEndEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;

    // ---- The host's own actions, kept by the data source's actions delegate
    base::RefPtr<KRPersonTableAction>
    addActionWithTitle_shortTitle_target_selector_forProperty_withActionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering);
    base::RefPtr<KRPersonTableAction> addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering(
        std::string title, base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property,
        int32_t grouping, int32_t ordering) {
        return addActionWithTitle_shortTitle_target_selector_forProperty_withActionGrouping_ordering(
            std::move(title), std::nullopt, target, selector, property, grouping, ordering);
    }
    base::RefPtr<KRPersonTableAction> addActionWithTitle_content_target_selector_forProperty_withActionGrouping_ordering(
        std::string title, base::RefPtr<tk::View> content, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering);
    void removeActionWithSelector_target_forProperty_withActionGrouping_ordering(
        const KRPersonTableAction::Selector& selector, base::Object* target, KRPropertyID property, int32_t grouping,
        int32_t ordering);
    void setActionShouldPickHighlightedItem(bool pick);
    // A new button of the card's style (the caller keeps it).
    KRButtonRef newActionButton();

    // ---- Companions
    KRPersonViewControllerHelper* helper() const { return m_helper.ptr(); }
    KRPersonTableViewDataSource* dataSource() const { return m_dataSource.ptr(); }
    bool isReadonly() const { return false; }

private:
    KRPersonViewController_Legacy(KRKinrollRef kinroll, int64_t style);
    static void kinrollChangedLocallyCallback(KRKinrollRef kinroll, const base::Dictionary* info, void* context);
    static void kinrollChangedExternallyCallback(KRKinrollRef kinroll, const base::Dictionary* info, void* context);
    void registerCallbacks(KRKinrollRef kinroll);
    void unregisterCallbacks(KRKinrollRef kinroll);
    void _handleLocalChange(const base::Dictionary* info);
    void editAnimationTimerFired();

    base::WeakDelegate<KRPersonViewControllerDelegate> m_personViewDelegate;
    base::Ref<KRPersonViewControllerHelper> m_helper;
    base::RefPtr<KRDelayedNotificationSender> m_delayedNotifications;
    bool m_observesExternalChanges = false;
    base::TimerID m_editAnimationTimer = 0;
    bool m_allowsContactBlocking = false;
    bool m_allowsOnlyPhoneActions = false;
    bool m_allowsOnlyGlimcallActions = false;
    base::Ref<KRPersonTableViewDataSource> m_dataSource;
    base::ObserverToken m_willTerminateObserver;
    base::ObserverToken m_suspendObserver;
    base::ObserverToken m_resumeObserver;
};
