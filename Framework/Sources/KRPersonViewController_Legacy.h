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
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonTableViewSharingDelegate.h"
#include "KRPersonViewControllerHelper.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRTypes.h"
#include "Services/VoiceAssistant.h"
#include "Toolkit/Font.h"
#include "Toolkit/StateRestorationCoder.h"

#include <optional>
#include <string>
#include <vector>

class KRCardContentProvider;
class KRCustomAppearanceProvider;
class KRDelayedNotificationSender;
class KRPersonTableHeaderView;
class KRPersonTableViewActionsDelegate;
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
      public KRPersonViewControllerHelperOwner::Opt_personViewDelegate,
      public KRPersonViewControllerHelperOwner::Opt_peoplePickerLinkButtonTapped,
      public svc::AssistantContextProvider {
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
    void setHighlightedItemForProperty_withIdentifier_important(KRPropertyID property, KRMultiValueIdentifier identifier,
                                                                bool important) {
        setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, displayedPerson(), important);
    }
    void setHighlightedItemForProperty_withIdentifier_person(KRPropertyID property, KRMultiValueIdentifier identifier,
                                                             KRRecordRef person) {
        setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, person, false);
    }
    // The same as setStyleProvider.
    void setCustomAppearanceProvider(base::RefPtr<KRCustomAppearanceProvider> provider);
    // The host's choice, kept across changes of the displayed people.
    void setCardContentProvider(base::RefPtr<KRCardContentProvider> provider);

    // ---- The card header's and footer's settings (kept by the data source)
    std::optional<std::string> message() const;
    void setMessage(std::optional<std::string> message);
    tk::Font* messageFont() const;
    void setMessageFont(base::RefPtr<tk::Font> font);
    std::optional<std::string> messageDetail() const;
    void setMessageDetail(std::optional<std::string> detail);
    tk::Font* messageDetailFont() const;
    void setMessageDetailFont(base::RefPtr<tk::Font> font);
    base::RefPtr<tk::View> customMessageView() const;
    void setCustomMessageView(base::RefPtr<tk::View> view);
    tk::View* personHeaderView() const;
    void setPersonHeaderView(base::RefPtr<tk::View> view);
    bool shouldAlignPersonHeaderViewToImage() const;
    void setShouldAlignPersonHeaderViewToImage(bool aligns);
    bool badgeEmailPropertiesForMailVIP() const;
    void setBadgeEmailPropertiesForMailVIP(bool badge);
    tk::View* customHeaderView() const;
    void setCustomHeaderView(base::RefPtr<tk::View> view);
    tk::View* customFooterView() const;
    void setCustomFooterView(base::RefPtr<tk::View> view);
    KRPersonTableHeaderView* tableHeaderView() const;
    std::optional<std::string> attribution() const;
    // No target and no action; the attribution is enabled.
    void setAttribution(std::optional<std::string> attribution) {
        setAttribution_target_selector(std::move(attribution), nullptr, tk::Selector());
    }
    // Enabled, with the action its tap sends to the target.
    void setAttribution_target_selector(std::optional<std::string> attribution, base::Object* target,
                                        tk::Selector selector);

    // ---- Sharing (kept by the sharing delegate)
    bool shareMessageBodyIsHTML() const;
    void setShareMessageBodyIsHTML(bool html);
    std::optional<std::string> shareMessageBody() const;
    void setShareMessageBody(std::optional<std::string> body);
    std::string shareMessageSubject() const;
    void setShareMessageSubject(std::string subject);
    std::optional<std::string> shareLocationURL() const;
    void setShareLocationURL(std::optional<std::string> url);
    tk::Image* shareLocationSnapshotImage() const;
    void setShareLocationSnapshotImage(base::RefPtr<tk::Image> image);
    const KRPersonTableViewSharingDelegate::SocialCallback& willTweetLocationCallback() const;
    void setWillTweetLocationCallback(KRPersonTableViewSharingDelegate::SocialCallback callback);
    const KRPersonTableViewSharingDelegate::SocialCallback& willWeiboLocationCallback() const;
    void setWillWeiboLocationCallback(KRPersonTableViewSharingDelegate::SocialCallback callback);
    void shareContactByEmail(base::Object* sender);

    // ---- Linking (kept by the linking delegate)
    bool appearsInLinkingPeoplePicker() const;
    void setAppearsInLinkingPeoplePicker(bool appears);
    // An edit of the card, saved with it.
    bool manuallyLinkPerson(KRRecordRef person);
    void forceUseLinkedInfos_currentIndexInLinkedInfos(const KRPersonTableViewLinkingDelegate::LinkedInfoList& infos,
                                                       int64_t currentIndex);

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
    // The Link button of a card in a linking people picker: the delegate hears the request.
    void peoplePickerLinkButtonTapped() override;

    // ---- View life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Dismissals asked of the card end what it presents (its navigation
    // controller presents for it) and tell the helper, which forgets the
    // pickers it had shown.
    void dismissModalViewControllerAnimated(bool animated) {
        dismissViewControllerAnimated_completion(animated, nullptr);
    }
    void dismissViewControllerAnimated_completion(bool animated, tk::Completion completion);
    void applicationWillSuspend();
    void applicationDidResume();

    // ---- The voice assistant's context, offered while the card is on screen
    bool allowContextProvider() override { return true; }
    // The displayed person's record as the assistant makes it; nothing without one.
    std::optional<base::Array> getCurrentContext() override;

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
    KRPersonTableViewActionsDelegate* actionsDelegate() const;
    KRPersonTableViewSharingDelegate* sharingDelegate() const;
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
