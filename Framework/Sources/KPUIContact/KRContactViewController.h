#pragma once
// The controller of the current person card. It shows one KPContact (normally
// unified with its linked contacts) as sections of a card table, one section
// per group, owns a display and an editing table and swaps them when the mode
// changes, and saves every linked record when editing ends.
//
// The class is written over five files:
//   KRContactViewController.cpp          creation, options, views, reload, life cycle
//   KRContactViewController+Layout.cpp   sections, rows, cells, heights, taps
//   KRContactViewController+Editing.cpp  navigation buttons, mode switch, Done, Cancel, rows added and removed
//   KRContactViewController+Header.cpp   the display and editing headers above the table
//   KRContactViewController+Actions.cpp  the card actions' groups, their results, the rows' transport taps, host actions
//
// and owns helpers for parts of its work:
//   KRCardTransportAvailability          the rows' call, mail and message buttons, messaging identity queries
//   KRCardActionSet                      the card actions present and their set-up at each reload
//
//   Ref<KRContactViewController> card = KRContactViewController::initWithContact(contact);
//   card->setContactDelegate(host);
//   navigation->pushViewController_animated(card.ptr(), true);   // the card is built when shown
//
// Main thread only.

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPMutableContact.h"
#include "KRAuviContactContextProvider.h"
#include "KPUIContact/KRCardGlimcallGroup.h"
#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRCardLinkedCardsGroup.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRCardActionSet.h"
#include "KPUIContact/KRCardTransportAvailability.h"
#include "KPUIContact/KRCardWaitingActions.h"
#include "KPUIContact/KRContactActionDelegate.h"
#include "KPUIContact/KRContactGroupPickerDelegate.h"
#include "KPUIContact/KRContactHeaderView.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewControllerDelegate.h"
#include "KPUIContact/KRContactViewDataSource.h"
#include "KPUIContact/KRContactViewDelegate.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KPUIContact/KRPropertyCellDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Base/NotificationCenter.h"
#include "Base/Protocol.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/TableViewController.h"

#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

using KRCardGroups = std::vector<base::Ref<KRCardGroup>>;

// The row changes of a switch between display and editing mode, for a host
// that animates the switch itself.
struct KRCardTransition {
    std::set<int64_t> insertedSections, deletedSections;
    std::vector<tk::IndexPath> insertedRows, deletedRows;
};

// The database change callback every card controller registers with the
// handle of its contact; the context is the controller.
void KRExternalChangeHandler(KRKinrollRef kinroll, const base::Dictionary* info, void* context);

class KRContactViewController
    : public tk::TableViewController,
      public KRPropertyCellDelegate,
      public KRPresenterDelegate,
      public KRContactActionDelegate,
      public KRContactGroupPickerDelegate,
      public KRContactViewDataSource,
      public KRContactViewDelegate,
      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
      public tk::TableViewDataSource::Opt_tableView_commitEditingStyle_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_heightForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_heightForFooterInSection,
      public tk::TableViewDelegate::Opt_tableView_viewForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_viewForFooterInSection,
      public tk::TableViewDelegate::Opt_tableView_shouldShowMenuForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_canPerformAction_forRowAtIndexPath_withSender,
      public tk::TableViewDelegate::Opt_tableView_performAction_forRowAtIndexPath_withSender,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_didUpdateRows,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_accessoryButtonTappedForRowWithIndexPath,
      public tk::TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_titleForDeleteConfirmationButtonForRowAtIndexPath,
      public tk::PopoverControllerDelegate,
      public tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover {
public:
    static base::Ref<KRContactViewController> initWithContact(base::Ref<KPContact> contact);
    ~KRContactViewController() override;

    // Warms the shared cell pools of the card table and the shared headers.
    static void preCacheContent();
    // "ContactCard": the contact found again from "FirstName", "LastName" and "Identifier", or nothing.
    static base::RefPtr<KRContactViewController> viewControllerWithRestorationIdentifierPath_coder(
        const std::vector<std::string>& path, tk::StateRestorationCoder& coder);
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

    // ---- The contact and its editable copies
    KPContact* contact() const { return m_contact.ptr(); }
    // Tells the voice assistant of the contact while the card is on screen;
    // none without the assistant capability.
    KRAuviContactContextProvider* auviContextProvider() const { return m_auviContextProvider.get(); }
    const KPContacts& mutableContacts() const { return m_mutableContacts; }
    const std::map<std::string, base::Ref<KRCardPropertyGroup>>& propertyGroups() const { return m_propertyGroups; }
    const KPContacts& linkedContactsEdits() const { return m_linkedContactsEdits; }

    // ---- Options
    const std::vector<std::string>& displayedProperties() const { return m_displayedProperties; }
    // None restores every card property.
    void setDisplayedProperties(const std::optional<std::vector<std::string>>& properties);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows) { m_allowsActions = allows; }
    bool allowsCardActions() const { return m_allowsCardActions; }
    void setAllowsCardActions(bool allows) { m_allowsCardActions = allows; }
    bool allowsConferencing() const { return m_allowsConferencing; }
    void setAllowsConferencing(bool allows) { m_allowsConferencing = allows; }
    bool allowsSharing() const { return m_allowsSharing; }
    void setAllowsSharing(bool allows) { m_allowsSharing = allows; }
    bool allowsAddToFavorites() const { return m_allowsAddToFavorites; }
    void setAllowsAddToFavorites(bool allows) { m_allowsAddToFavorites = allows; }
    bool allowsSendMessage() const { return m_allowsSendMessage; }
    void setAllowsSendMessage(bool allows) { m_allowsSendMessage = allows; }
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    bool allowsAddingToKinroll() const { return m_allowsAddingToKinroll; }
    void setAllowsAddingToKinroll(bool allows) { m_allowsAddingToKinroll = allows; }
    bool shouldShowLinkedContacts() const { return m_shouldShowLinkedContacts; }
    void setShouldShowLinkedContacts(bool show) { m_shouldShowLinkedContacts = show; }
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool only) { m_allowsOnlyPhoneActions = only; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool only) { m_allowsOnlyGlimcallActions = only; }
    bool allowsDeletion() const { return m_allowsDeletion; }
    void setAllowsDeletion(bool allows) { m_allowsDeletion = allows; }
    bool hideCardActions() const { return m_hideCardActions; }
    void setHideCardActions(bool hide) { m_hideCardActions = hide; }
    bool isMailVIP() const { return m_isMailVIP; }
    // Reloads the e-mail section when it is shown.
    void setIsMailVIP(bool vip);
    const std::optional<std::string>& alternateName() const { return m_alternateName; }
    void setAlternateName(std::optional<std::string> name) { m_alternateName = std::move(name); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }
    const std::optional<std::string>& primaryProperty() const { return m_primaryProperty; }
    void setPrimaryProperty(std::optional<std::string> property) { m_primaryProperty = std::move(property); }
    tk::View* personHeaderView() const { return m_personHeaderView.get(); }
    void setPersonHeaderView(base::RefPtr<tk::View> view) { m_personHeaderView = std::move(view); }

    // ---- Groups
    KRCardGroup* cardTopGroup() const { return m_cardTopGroup.ptr(); }
    void setCardTopGroup(base::Ref<KRCardGroup> group) { m_cardTopGroup = std::move(group); }
    KRCardGroup* cardBottomGroup() const { return m_cardBottomGroup.ptr(); }
    void setCardBottomGroup(base::Ref<KRCardGroup> group) { m_cardBottomGroup = std::move(group); }
    KRCardGroup* cardFooterGroup() const { return m_cardFooterGroup.ptr(); }
    KRCardGroup* cardPrimaryPropertyActionsGroup() const { return m_cardPrimaryPropertyActionsGroup.ptr(); }
    KRCardGroup* cardActionsGroup() const { return m_cardActionsGroup.ptr(); }
    KRCardGroup* cardBlockContactGroup() const { return m_cardBlockContactGroup.ptr(); }
    KRCardGroup* cardEditingActionsGroup() const { return m_cardEditingActionsGroup.ptr(); }
    KRCardGroup* cardEditingDeleteContactGroup() const { return m_cardEditingDeleteContactGroup.ptr(); }
    KRCardGlimcallGroup* cardGlimcallGroup() const { return m_cardGlimcallGroup.get(); }
    KRCardLinkedCardsGroup* cardLinkedCardsGroup() const { return m_cardLinkedCardsGroup.get(); }
    const KRCardGroups& displayGroups() const { return m_displayGroups; }
    const KRCardGroups& editingGroups() const { return m_editingGroups; }
    const std::vector<base::Ref<KRCardPropertyGroup>>& nameEditingGroups() const { return m_nameEditingGroups; }

    // Section of a group in the current mode, or -1.
    int64_t indexOfGroup(const KRCardGroup* group) const;
    KRCardGroup* _cardGroupAtIndex(int64_t section) const;
    KRCardPropertyGroup* cardGroupForProperty(const std::string& property) const;
    // Display mode places `group` right after `after`, from the next reload.
    void addCardGroup_afterGroup(base::Ref<KRCardGroup> group, const KRCardGroup* after);
    void reloadCardGroup(const KRCardGroup* group);

    // ---- Delegates
    KRContactViewControllerDelegate* contactDelegate() const { return m_contactDelegate.unsafeGet(); }
    void setContactDelegate(KRContactViewControllerDelegate* delegate) { m_contactDelegate = delegate; }
    // The controller itself unless set.
    KRPresenterDelegate* presentingDelegate() const;
    void setPresentingDelegate(KRPresenterDelegate* delegate) { m_presentingDelegate = delegate; }

    // ---- Views
    KRContactView* contactView();
    KRContactView* displayContactView();
    KRContactView* editingContactView();
    // ---- Headers (made on first use; shared with other cards while free)
    KRContactHeaderView* displayHeaderView();
    KRContactHeaderView* editingHeaderView();
    // The header of the current mode.
    KRContactHeaderView* contactHeaderView();
    tk::TableView* tableView() override { return contactView(); }
    tk::ScrollView* contentScrollView() override { return contactView(); }
    void loadView() override;

    // ---- Reloading
    void setNeedsReloadLazy() { m_needsReload = true; }
    void setNeedsReload();
    void reloadDataIfNeeded();
    void reloadData();
    bool needsReload() const { return m_needsReload; }
    float desiredHeightForWidth(float width);

    // ---- Style (the StyleProvision category)
    // The provider's colours, once, on the table and the header of the
    // current mode; the provider is not kept.
    void applyStyleProvider(KRStyleProviderProtocol& provider);

    // ---- Row heights (by index path, per mode) and label widths (by editing section)
    const std::map<tk::IndexPath, float>& cachedCellsHeights() const { return m_cachedCellsHeights; }
    const std::map<tk::IndexPath, float>& cachedCellsHeightsEditing() const { return m_cachedCellsHeightsEditing; }
    const std::map<int64_t, float>& cachedLabelWidth() const { return m_cachedLabelWidth; }
    void _setLabelWidth_forGroup(float width, int64_t section);

    // ---- Editing, saving and cancelling
    void toggleEditing(base::Object* sender);
    void setEditing_animated(bool editing, bool animated) override;
    void editCancel(base::Object* sender);
    void updateEditNavigationItemsAnimated(bool animated);
    // Writes every edit to the database. NO when a step failed: the card
    // then stays as it is, edits kept.
    bool saveChanges();
    bool _modelHasChanges() const;
    void addEditingItemAtIndexPath(tk::IndexPath indexPath);
    void removeEditingItem_atIndexPath(KRPropertyGroupItem* item, tk::IndexPath indexPath);
    void addLinkedContact(KPContact* contact);
    void removeLinkedContact(KPContact* contact);
    void setMergeContact(KPContact* contact);
    void addedGroupWithName(const std::string& property);

    // ---- KRContactGroupPickerDelegate (the add-field picker)
    std::vector<std::string> alreadyPickedGroups() override;
    void contactGroupPickerDidCancel(KRContactGroupPickerViewController* picker) override;
    void contactGroupPickerDidFinish_withGroup(KRContactGroupPickerViewController* picker,
                                               const std::string& group) override;
    // From display to editing mode, after a pending reload.
    KRCardTransition editingTransition();
    // NO: the step back, from editing to display mode.
    KRCardTransition transitionToEditing(bool editing);

    // ---- Card actions (made at each reload of their mode; none while they do not apply)
    KRPropertySendMessageAction* sendMessageAction() const { return m_actions.sendMessageAction(); }
    KRContactShareContactAction* shareContactAction() const { return m_actions.shareContactAction(); }
    KRContactAddFavoriteAction* addFavoriteAction() const { return m_actions.addFavoriteAction(); }
    KRPropertyGlimcallAction* glimcallAction() const { return m_actions.glimcallAction(); }
    KRPropertyGlimcallAction* glimcallAudioAction() const { return m_actions.glimcallAudioAction(); }
    KRContactCreateNewContactAction* createNewContactAction() const { return m_actions.createNewContactAction(); }
    KRContactAddToExistingContactAction* addToExistingContactAction() const {
        return m_actions.addToExistingContactAction();
    }
    KRContactAddNewFieldAction* addNewFieldAction() const { return m_actions.addNewFieldAction(); }
    KRContactDeleteContactAction* deleteContactAction() const { return m_actions.deleteContactAction(); }
    KRContactToggleBlockCallerAction* blockAction() const { return m_actions.blockAction(); }
    KRPropertyLinkedCardsAction* linkedCardsAction() const { return m_actions.linkedCardsAction(); }
    KRContactAddLinkedCardAction* addLinkedCardAction() const { return m_actions.addLinkedCardAction(); }
    // The actions of the card-actions group.
    const KRContactActions& cardActions() const { return m_cardActionsGroup->actions(); }
    // The actions of the current mode, into their groups; run by every reload.
    void setupActions();
    // The platform block list changed: the block row's title follows.
    void blockListDidChange(const base::Notification& notification);

    // ---- KRContactActionDelegate
    void actionDidFinish(KRContactAction* action) override;
    void actionWasCanceled(KRContactAction* action) override;
    void action_presentViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                             base::Object* sender) override;
    void action_presentActionSheet_sender(KRContactAction* action, tk::ActionSheet* sheet, base::Object* sender) override;
    void action_pushViewController_sender(KRContactAction* action, tk::ViewController* controller,
                                          base::Object* sender) override;

    // ---- Results of the unknown-contact actions
    // Shows the created contact (none: the user cancelled), then tells the delegate.
    void createNewContact(KPContact* contact);
    // Tells the delegate of the chosen contact, or of the shown one without one.
    void addToExistingContact(KPContact* contact);
    // The card shows a copy of `contact` from now on, and hears its database.
    void updateWithNewContact(KPContact* contact);

    // ---- Actions of a host or wrapper, in one of the card's groups (then a reload)
    void addActionWithTitle_target_selector_inGroup_destructive(const std::string& title,
                                                                base::RefPtr<base::Object> target, tk::Selector selector,
                                                                KRCardGroup* group, bool destructive);
    void addActionWithTitle_target_selector_inGroup(const std::string& title, base::RefPtr<base::Object> target,
                                                    tk::Selector selector, KRCardGroup* group) {
        addActionWithTitle_target_selector_inGroup_destructive(title, std::move(target), std::move(selector), group,
                                                               false);
    }
    void removeActionWithTarget_selector_inGroup(const base::Object* target, const tk::Selector& selector,
                                                 KRCardGroup* group);

    // ---- Life cycle
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void contentSizeCategoryDidChange();
    void externalChange();

    // ---- KRPresenterDelegate
    void sender_presentViewController(base::Object* sender, tk::ViewController* controller) override;
    void sender_presentActionSheet(base::Object* sender, tk::ActionSheet* sheet) override;
    void sender_dismissViewController(base::Object* sender, tk::ViewController* controller) override;
    bool isPresentingModalViewController() override;
    // The action sheet last shown for the card, while it exists; dismissed
    // with its cancel button when the card disappears.
    tk::ActionSheet* presentedActionSheet() const;
    // The popover a date picker is shown in on the tablet, until it is dismissed.
    tk::PopoverController* presentedPopover() const { return m_popover.get(); }
    void popoverControllerDidDismissPopover(tk::PopoverController* popover) override;

    // ---- KRPropertyCellDelegate
    void propertyCell_didUpdateItem_withNewLabel(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                 const std::optional<std::string>& label) override;
    void propertyCell_didUpdateItem_withNewValue(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                 const base::Value& value) override;
    void propertyCell_performActionForItem_withTransportType(KRContactCell* cell, KRCardGroupItem* item,
                                                             int64_t transportType) override;
    void propertyCellDidChangeLayout(KRPropertyCell* cell) override;

    // ---- Card table data source and delegate
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    float tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    float tableView_estimatedHeightForRowAtIndexPath(tk::TableView* table, tk::IndexPath path);
    float tableView_heightForHeaderInSection(tk::TableView* table, int64_t section) override;
    float tableView_heightForFooterInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::View> tableView_viewForHeaderInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::View> tableView_viewForFooterInSection(tk::TableView* table, int64_t section) override;
    // Measured heights follow their rows through a batch update; rows the
    // update reloaded (or whose section went or was reloaded) are measured again.
    void tableView_didUpdateRows(tk::TableView* table) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(tk::TableView* table, tk::IndexPath path) override;
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView* table,
                                                                          tk::IndexPath path) override;
    std::string tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(tk::TableView* table,
                                                                            tk::IndexPath path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView* table, tk::TableViewCellEditingStyle style,
                                                        tk::IndexPath path) override;
    // The copy menu: on value rows outside editing, copy only; the row's cell copies.
    bool tableView_shouldShowMenuForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    bool tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView* table, const std::string& action,
                                                                 tk::IndexPath path, base::Object* sender) override;
    void tableView_performAction_forRowAtIndexPath_withSender(tk::TableView* table, const std::string& action,
                                                              tk::IndexPath path, base::Object* sender) override;
    // The card table's own header: the host's custom header, else the card header of the table's mode.
    virtual base::RefPtr<tk::View> viewForHeaderInTableView(KRContactView* table);
    virtual float heightForHeaderInTableView(KRContactView* table);

    KRCardGroupItem* _itemAtIndexPath(tk::IndexPath path) const;
    bool _indexPathIsActionItem(tk::IndexPath path) const;

    // ---- Transport buttons (outside editing, at every reload; see KRCardTransportAvailability)
    void _updateAvailableTransports() { m_transportAvailability->updateAvailableTransports(); }
    void _updateMsgwaveTransportButtons() { m_transportAvailability->updateMsgwaveTransportButtons(); }
    void _updatePhoneTransportButtons() { m_transportAvailability->updatePhoneTransportButtons(); }
    void _updateEmailTransportButtons() { m_transportAvailability->updateEmailTransportButtons(); }
    // The handler of the pending messaging identity query; a new query replaces it.
    const KRIDQueryResultHandler& idQueryResultHandler() const { return m_transportAvailability->idQueryResultHandler(); }
    void setIdQueryResultHandler(KRIDQueryResultHandler handler) {
        m_transportAvailability->setIdQueryResultHandler(std::move(handler));
    }
    // The identity service's status pushes, on the main queue.
    void idStatusUpdatedForDestinations_service(const svc::DestinationStatuses& statuses, const std::string& service) {
        m_transportAvailability->idStatusUpdatedForDestinations_service(statuses, service);
    }
    // Whether the send-message action exists and covers the property's
    // values; no row of the property offers the message button otherwise.
    bool _canSendMessagesToProperty(const std::string& property) const {
        return m_actions.canSendMessagesToProperty(property);
    }

protected:
    explicit KRContactViewController(base::Ref<KPContact> contact);

private:
    // What reloadData rebuilds, from the contact as read now.
    void _reloadContents();
    void _loadMutableLinkedContactsForUnifiedContact();
    void _loadPropertyGroups();
    void _loadDisplayGroups();
    void _loadEditingGroups();
    void _loadNameEditingGroups();
    void _reloadLinkedCardsGroup();
    void _reloadPropertyGroups();
    void _reloadGlimcallGroup();
    void _cacheLabelWidths();
    void _appendGroupsAfter(const KRCardGroup* group);
    bool _customGroupShows(KRCardGroup* group);
    int64_t _numberOfItemsInCustomGroup(KRCardGroup* group) const;
    bool _isCustomGroup(const KRCardGroup* group) const;
    std::optional<KRCardGroupItems> _rowsOfGroup(KRCardGroup* group) const;
    float _cellHeightForPropertyItem_atIndexPath(KRPropertyGroupItem* item, tk::IndexPath path);
    std::map<tk::IndexPath, float>& currentHeightCache();
    void _scrollContactView_toVisibleGroupInContactView(KRContactView* incoming, KRContactView* outgoing);
    void _linkEditableContactForEditedReadOnlyContact();
    bool saveLinkedContactChanges();
    void _refreshMutableContacts();
    void _registerExternalChangeCallback();
    void _unregisterExternalChangeCallback();
    bool _isOnTopOfNavigation() const;
    void _dismissPresentedActionSheet();
    bool _parentIsNewPersonScreen() const;
    bool _isPresentedModally() const;
    base::Ref<KRContactView> makeContactView();
    // The header side of a reload, a mode switch, a save, a style and a name field added.
    void _reloadHeaderOfCurrentMode();
    void _installHeaderInContactView(KRContactView* table);
    void _headerWillChangeToEditing(bool editing);
    bool _headerHasPhotoEdits() const;
    void _saveHeaderPhoto();
    void _applyStyleProviderToHeader(KRStyleProviderProtocol& provider);
    void _showAddedNameGroupInHeader(size_t index);
    void _dismissGroupPicker(KRContactGroupPickerViewController* picker);
    // The block row, made once and kept to the block list; `update` reloads its section.
    void _setupContactBlockingActionsWithUpdate(bool update);

    base::Ref<KPContact> m_contact;
    base::RefPtr<KRAuviContactContextProvider> m_auviContextProvider;
    std::vector<std::string> m_displayedProperties;
    bool m_allowsEditing = true, m_allowsActions = true, m_allowsCardActions = true, m_allowsConferencing = true,
         m_allowsSharing = true, m_allowsAddToFavorites = true, m_allowsSendMessage = true,
         m_allowsContactBlocking = false, m_allowsAddingToKinroll = true, m_shouldShowLinkedContacts = false,
         m_allowsOnlyPhoneActions = false, m_allowsOnlyGlimcallActions = false, m_allowsDeletion = false,
         m_hideCardActions = false, m_isMailVIP = false;
    std::optional<std::string> m_alternateName, m_message, m_primaryProperty;
    base::RefPtr<tk::View> m_personHeaderView;

    base::Ref<KRCardGroup> m_cardTopGroup, m_cardBottomGroup, m_cardFooterGroup, m_cardPrimaryPropertyActionsGroup,
        m_cardActionsGroup, m_cardBlockContactGroup, m_cardEditingActionsGroup, m_cardEditingDeleteContactGroup;
    base::RefPtr<KRCardGlimcallGroup> m_cardGlimcallGroup;
    base::RefPtr<KRCardLinkedCardsGroup> m_cardLinkedCardsGroup;
    KPContacts m_mutableContacts;
    std::map<std::string, base::Ref<KRCardPropertyGroup>> m_propertyGroups;
    KRCardGroups m_displayGroups, m_editingGroups;
    std::vector<base::Ref<KRCardPropertyGroup>> m_nameEditingGroups;
    std::vector<std::pair<base::Ref<KRCardGroup>, KRCardGroups>> m_groupsAfterGroup;
    KPContacts m_linkedContactsEdits;

    KRCardActionSet m_actions{*this};

    float m_cachedSingleLineCellHeight = 0;
    std::map<tk::IndexPath, float> m_cachedCellsHeights, m_cachedCellsHeightsEditing;
    std::map<int64_t, float> m_cachedLabelWidth;

    base::WeakDelegate<KRContactViewControllerDelegate> m_contactDelegate;
    base::WeakDelegate<KRPresenterDelegate> m_presentingDelegate;
    base::RefPtr<KRContactView> m_displayContactView, m_editingContactView;
    base::RefPtr<KRContactHeaderView> m_displayHeaderView, m_editingHeaderView;

    // The handle the change callback was registered with (none for an unknown contact).
    base::RefPtr<KRKinroll> m_observedKinroll;
    bool m_needsReload = true;
    // The card showed the alert for a read the database could not make.
    bool m_readFailureShown = false;
    bool m_pendingContentSizeReload = false;
    base::RefPtr<tk::PopoverController> m_popover;
    // A merge wrote values into the editable contacts that Done has not saved yet.
    bool m_holdsMergedValues = false;

    // Registered with the identity service from creation on, until the card goes.
    base::Ref<KRCardTransportAvailability> m_transportAvailability;
    base::ObserverToken m_contentSizeObserver, m_blockListObserver;
    // Last, so that it goes first: what the card put up for its actions is
    // closed while the rest of the card still stands.
    KRCardWaitingActions m_waitingActions;
};
