#pragma once
// The brain shared by the legacy card controllers (person, new person,
// unknown person): each makes one helper and hands it nearly all its work.
// The helper keeps the database handle, the style provider and the displayed
// person (or the linked people shown together), builds the card's view,
// answers the card table's data source, follows database changes and
// presents the card's dialogs, pickers and popovers.
//
//   auto helper = KRPersonViewControllerHelper::initWithViewController_style(controller, 0);
//   helper->setDataSource(dataSource);
//   helper->setDisplayedPerson(KRUIPerson::personWithKRPerson(record));
//
// The controller is not retained (it owns the helper); it answers the
// optional questions of KRPersonViewControllerHelperOwner it implements.
//
// Main thread only.

#include "KRNewPersonViewControllerDelegate.h"
#include "KRPeoplePickerNavigationControllerDelegate.h"
#include "KRPersonAdditions.h"
#include "KRPersonEditDelegate.h"
#include "KRPickerViewController.h"
#include "KRPopoverManager.h"
#include "KRPersonTableView.h"
#include "KRPersonTableViewDataSourceDelegate.h"
#include "KRPersonViewController.h"
#include "KRUIPerson.h"
#include "KRUnknownPersonViewControllerDelegate.h"

#include "Base/Object.h"
#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewAnimation.h"
#include "Toolkit/ViewController.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRActionSheetDelegate;
class KRCardContentProvider;
class KRDatePickerViewController;
class KRPeoplePickerNavigationController;
class KRPersonContainerView;
class KRPersonTableViewDataSource;
class KRPersonTableViewLinkingDelegate;
class KRPersonTableViewSharingDelegate;
class KRPersonViewControllerHelper;
class KRStyleProviderProtocol;
// A social service whose profiles the card offers to post to or view.
struct KRSocialPostService;

// What the helper may ask of the controller that owns it; each question is
// asked only when the controller implements it.
class KRPersonViewControllerHelperOwner : public base::Protocol {
public:
    // The controller takes a new handle itself (and moves its change callbacks).
    struct Opt_setKinroll {
        virtual ~Opt_setKinroll() = default;
        virtual void setKinroll(KRKinrollRef kinroll) = 0;
    };
    struct Opt_updateTitle {
        virtual ~Opt_updateTitle() = default;
        virtual void updateTitle() = 0;
    };
    // The card reloaded after its displayed people changed.
    struct Opt_helperDidReloadAfterChangingDisplayedPeople {
        virtual ~Opt_helperDidReloadAfterChangingDisplayedPeople() = default;
        virtual void helperDidReloadAfterChangingDisplayedPeople(KRPersonViewControllerHelper* helper) = 0;
    };
    struct Opt_saveChanges {
        virtual ~Opt_saveChanges() = default;
        virtual void saveChanges() = 0;
    };
    // Editing of a single row (a swipe, the note) started or ended outside edit mode.
    struct Opt_helper_didToggleEditingWhileInViewMode {
        virtual ~Opt_helper_didToggleEditingWhileInViewMode() = default;
        virtual void helper_didToggleEditingWhileInViewMode(KRPersonViewControllerHelper* helper, bool editing) = 0;
    };
    struct Opt_tableView_willBeginEditingRowAtIndexPath {
        virtual ~Opt_tableView_willBeginEditingRowAtIndexPath() = default;
        virtual void tableView_willBeginEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) = 0;
    };
    struct Opt_tableView_didEndEditingRowAtIndexPath {
        virtual ~Opt_tableView_didEndEditingRowAtIndexPath() = default;
        virtual void tableView_didEndEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) = 0;
    };
    struct Opt_kr_heightToFitForViewInPopoverView {
        virtual ~Opt_kr_heightToFitForViewInPopoverView() = default;
        virtual float kr_heightToFitForViewInPopoverView() = 0;
    };

    // ---- Value taps (KRPersonViewControllerHelper_Actions.cpp)
    // The person card answers its delegate (none when it has none); so does
    // the unknown-person card. Which of the two a controller answers decides
    // what a tap does when its delegate says nothing.
    struct Opt_personViewDelegate {
        virtual ~Opt_personViewDelegate() = default;
        virtual KRPersonViewControllerDelegate* personViewDelegate() const = 0;
    };
    struct Opt_unknownPersonViewDelegate {
        virtual ~Opt_unknownPersonViewDelegate() = default;
        virtual KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const = 0;
    };
    // Asked first, even while editing; NO ends the tap (handled, nothing done).
    struct Opt_personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup {
        virtual ~Opt_personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup() = default;
        virtual bool personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup(
            KRPersonViewControllerHelper* helper, int64_t index, KRPropertyGroup* group) = 0;
    };
    // ---- end of value taps

    // ---- The Link button (KRPersonViewControllerHelper_Presentation.cpp)
    // The target of the Link button the helper puts on a card shown in a
    // linking people picker.
    struct Opt_peoplePickerLinkButtonTapped {
        virtual ~Opt_peoplePickerLinkButtonTapped() = default;
        virtual void peoplePickerLinkButtonTapped() = 0;
    };
    // ---- end of the Link button
};

// Navigation after a deletion: the stack returns to the nearest controller
// below the card that accepts the identifier.
inline constexpr const char* kKRPersonDeleteReturnIdentifier = "com.orvane.kinroll.person.delete";
inline constexpr const char* kKRPersonDeleteLinkedReturnIdentifier = "com.orvane.kinroll.person.delete-linked";
class KRReturnToControllerHandling : public base::Protocol {
public:
    struct Opt_canHandleReturnToControllerIdentifier {
        virtual ~Opt_canHandleReturnToControllerIdentifier() = default;
        virtual bool canHandleReturnToControllerIdentifier(const std::string& identifier) = 0;
    };
};

class KRPersonViewControllerHelper
    : public base::Object,
      public KRPersonTableViewDataSourceDelegate,
      public KRPersonTableViewDataSourceDelegate::Opt_personTableViewDataSourceCancelIgnoringNextLocalChange,
      public KRPickerViewControllerDismissDelegate,
      public KRPickerViewControllerDismissDelegate::Opt_dismissPickerViewController,
      public tk::PopoverControllerDelegate,
      public tk::PopoverControllerDelegate::Opt_popoverControllerShouldDismissPopover,
      public tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover,
      public KRPopoverRepresentDelegate,
      public KRPersonTableViewHelper,
      // ---- The date picker's slide-out (KRPersonViewControllerHelper_Presentation.cpp)
      public tk::ViewAnimationDelegate,
      public tk::ViewAnimationDelegate::Opt_animationDidStop_finished_context,
      // ---- The card's flows (KRPersonViewControllerHelper_Flows.cpp)
      public KRPeoplePickerNavigationControllerDelegate,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID,
      public KRPeoplePickerNavigationControllerDelegate::Opt_peoplePickerNavigationController_requestedLinkForPerson,
      // ---- The unknown card's flows (KRPersonViewControllerHelper_Unknown.cpp)
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_insertEditorDidConfirm_forPerson,
      public KRNewPersonViewControllerDelegate,
      public KRNewPersonViewControllerDelegate::Opt_newPersonViewController_didCompleteWithNewPerson_informDelegate,
      // ---- end of the unknown card's flows
      // ---- Related names and linked cards (KRPersonViewControllerHelper_LinkedCards.cpp)
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public KRPersonViewControllerDelegate,
      public KRPersonViewControllerDelegate::
          Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier,
      public KRPersonEditDelegate,
      public KRPersonEditDelegate::Opt_personWasDeleted,
      public KRPersonEditDelegate::Opt_imageUpdatedForPerson,
      public KRPersonEditDelegate::Opt_preferredPersonDidChangeToPerson,
      public KRPersonEditDelegate::Opt_shouldBeRemovedFromNavigationStack {
    // ---- end of related names and linked cards
public:
    // The controller is not retained; the style number picks the style provider.
    static base::Ref<KRPersonViewControllerHelper> initWithViewController_style(tk::ViewController* controller,
                                                                                int64_t style);
    ~KRPersonViewControllerHelper() override;

    tk::ViewController* viewController() const;

    // ---- Wiring (the data source and its linking delegate are not retained)
    KRPersonTableViewDataSource* dataSource() const;
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    KRPersonTableViewLinkingDelegate* linkingDelegate() const;
    void setLinkingDelegate(KRPersonTableViewLinkingDelegate* delegate);
    // Not retained.
    KRPersonEditDelegate* editDelegate() override { return m_editDelegate.unsafeGet(); }
    void setEditDelegate(KRPersonEditDelegate* delegate) override { m_editDelegate = delegate; }

    // ---- Handle
    // The handle held; without one, the first displayed person's, else a new one.
    KRKinrollRef kinroll();
    void setKinroll(KRKinrollRef kinroll);
    // The handle held, without making one.
    KRKinrollRef existingKinroll() const { return m_kinroll.get(); }

    // ---- Style
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);

    // ---- People
    KRUIPerson* displayedPerson() const { return m_displayedPerson.get(); }
    void setDisplayedPerson(base::RefPtr<KRUIPerson> person);
    const std::vector<base::Ref<KRUIPerson>>& displayedPeople() const { return m_displayedPeople; }
    void _updateDisplayedPeople() { _updateDisplayedPeopleForcingReloadData(false); }
    void updateDisplayedPeopleAndReloadData() { _updateDisplayedPeopleForcingReloadData(true); }
    void _updateDisplayedPeopleForcingReloadData(bool force);
    void setDisplayedPeople_forceReload(const std::vector<base::Ref<KRUIPerson>>& people, bool force);
    // Nothing: the database's default list.
    const std::optional<KRPropertyList>& displayedProperties() const { return m_displayedProperties; }
    // Does not reload.
    void setDisplayedProperties(std::optional<KRPropertyList> properties) {
        m_displayedProperties = std::move(properties);
    }
    bool isReadonly() const;

    // ---- Data
    void reloadData();
    void reloadNameData();
    // The edited values go into the records (not saved); NO when the card
    // could not write them.
    bool updateRecord();
    // The card is about to save itself: its next local change is swallowed.
    void ignoreNextLocalChange() { ++m_ignoredLocalChangeCount; }
    // A save that was announced did not happen after all.
    void cancelIgnoringNextLocalChange();
    uint32_t ignoredLocalChangeCount() const { return m_ignoredLocalChangeCount; }
    void kinrollChangedLocally(const base::Dictionary* info);
    // Answer whether the card stays (NO: the edit delegate asked it to go).
    bool updatePeopleDataForExternalChange() { return _updatePeopleDataForExternalChangeWithFullReload(false); }
    bool updateAllDataForExternalChange() { return _updatePeopleDataForExternalChangeWithFullReload(true); }
    void updateTableDataForExternalChange() { reloadData(); }
    bool _updatePeopleDataForExternalChangeWithFullReload(bool full);

    // ---- View
    // Builds the card's view (the person argument is not used: the displayed people are).
    tk::TableView* prepareViewWithPerson(KRUIPerson* person);
    void loadViewWithPerson_allowDeletion_allowActions(KRUIPerson* person, bool allowDeletion, bool allowActions);
    void viewDidLoad();
    void viewDidUnload();
    void viewWillAppear(bool animated);
    void viewDidAppear(bool animated);
    void applicationDidResume();
    // Forgets the linking picker (KRPersonViewControllerHelper_Flows.cpp).
    void didDismissModalViewController();
    // The controller's view when loaded (never loads it).
    KRPersonContainerView* personContainerView() const;
    // Touches the card's table handled go to the edit delegate.
    void personTableView_touchesBegan(KRPersonTableView* table, const std::vector<tk::Touch>& touches) override;
    tk::TableView* controllerTableView() const { return m_controllerTableView.get(); }
    void updateEditButton();
    // The system Cancel item with no target, made on first use.
    tk::BarButtonItem* reusableCancelButton();
    void viewWillDisappear(bool animated);
    void applicationWillSuspend();

    // ---- Card content provider (KRPersonViewControllerHelper_Content.cpp)
    // A provider shows its own header outside editing, tabs under the card
    // header and, for the selected tab, a content view over the card table.
    // The host's choice, kept across changes of the displayed people.
    void setCardContentProvider(base::RefPtr<KRCardContentProvider> provider);
    // Ignored while the style provider refuses providers (removing one is
    // always taken); the provider's style picks the card's style provider.
    void _setCardContentProvider(base::RefPtr<KRCardContentProvider> provider);
    KRCardContentProvider* cardContentProvider() const { return m_cardContentProvider.get(); }
    // The displayed people changed: the host's provider starts again at its
    // default tab; otherwise the plug-in of the one displayed person, if any.
    void _updateCardContentProviderForDisplayedPeople();
    int32_t selectedContentIndex() const { return m_selectedContentIndex; }
    // YES while editing, and when the provider says it shows no tabs.
    bool _shouldHideContentSwitchingTabsWhenEditing(bool editing) const;
    // New tabs (with their shadow and border) from the provider for the container; none without one.
    void updateContentSwitchingTabs();
    // The provider's view of the selected tab over the table, or the table.
    void showSelectedContentView();
    // Another tab: its content shows and the tabs stay where they were on screen.
    void contentSwitchingTabsTapped(base::Object* sender);
    // A provider's content view covers the card table.
    bool isShowingCardContentView() const;
    // ---- end of card content provider

    // ---- Flags
    void setAllowsActions(bool allows);
    bool allowsSettingAsPreferredCardForName() const { return m_allowsSettingAsPreferredCardForName; }
    void setAllowsSettingAsPreferredCardForName(bool allows) { m_allowsSettingAsPreferredCardForName = allows; }
    bool allowsAddingToKinroll() const { return m_allowsAddingToKinroll; }
    void setAllowsAddingToKinroll(bool allows) { m_allowsAddingToKinroll = allows; }
    // The flag, and only while the controller is not (inside) the content of its own popover.
    bool showsPeoplePickerCancelButton() const;
    void setShowsPeoplePickerCancelButton(bool shows) { m_showsPeoplePickerCancelButton = shows; }
    bool savesNewContactOnSuspend() const { return m_savesNewContactOnSuspend; }
    void setSavesNewContactOnSuspend(bool saves) { m_savesNewContactOnSuspend = saves; }
    bool automaticallySetEditing() const { return m_automaticallySetEditing; }
    void setAutomaticallySetEditing(bool automatic) { m_automaticallySetEditing = automatic; }
    bool isLocation() const { return m_isLocation; }
    void setIsLocation(bool location) { m_isLocation = location; }
    const std::optional<std::string>& addToPersonButtonTitle() const { return m_addToPersonButtonTitle; }
    void setAddToPersonButtonTitle(std::optional<std::string> title) { m_addToPersonButtonTitle = std::move(title); }
    bool disablePopoverUpdates() const { return m_disablePopoverUpdates; }
    void setDisablePopoverUpdates(bool disable) { m_disablePopoverUpdates = disable; }
    // The add-to-favourites action changes the list itself: its own
    // notification is swallowed.
    void ignoreNextFavoritesChange() { ++m_ignoredFavoritesChangeCount; }

    // ---- Presentation (KRPersonViewControllerHelper_Presentation.cpp)
    // The one dialog the card shows (an action sheet or an alert with a
    // cancel button). A new one only takes the reference: a dialog that was
    // up stays up. Nothing dismisses the one held with its cancel button.
    tk::View* activeDialog() const { return m_activeDialog.get(); }
    void setActiveDialog(base::RefPtr<tk::View> dialog);
    void clearActiveDialog() { setActiveDialog(nullptr); }
    // A sheet went away: it is no longer the active dialog.
    void client_didDismissActionSheet(base::Object* client, tk::ActionSheet* sheet);
    tk::View* viewForActionSheet() const;
    // The navigation controller, else the parent, else the card controller.
    tk::ViewController* viewControllerToPresentModal() const;
    void presentModalViewController(tk::ViewController* controller);
    void pushViewController_animated(tk::ViewController* controller, bool animated);
    void pushViewController(tk::ViewController* controller) { pushViewController_animated(controller, true); }
    tk::PopoverController* presentationPopover() const { return m_presentationPopover.get(); }
    bool hasPopoverController() const;
    void kr_updatePopoverSize();
    float kr_heightToFitForViewInPopoverView();
    // A value picker the card presented is done.
    void dismissPickerViewController(KRPickerViewController* picker) override;
    bool popoverControllerShouldDismissPopover(tk::PopoverController* popover) override;
    void popoverControllerDidDismissPopover(tk::PopoverController* popover) override;
    // The field a picker popover was opened from, found again in its row.
    base::RefPtr<tk::View> viewToRepresentPopover(tk::PopoverController* popover) override;
    KRDatePickerViewController* datePickerViewController() const { return m_datePickerController.get(); }

    // ---- The date picker sliding up under a card in a popover, and the Link
    // button (KRPersonViewControllerHelper_Presentation.cpp)
    // The date picker slides when nothing covers the card and its view is on screen.
    bool shouldAnimateDatePickerInputView() const;
    // While a picker is up (until its slide-out has ended) a second date field
    // only scrolls its row to the middle and keeps the picker.
    void _presentDatePickerViewControllerAsInputView_andScrollToIndexPath(KRDatePickerViewController* picker,
                                                                          tk::IndexPath indexPath);
    void _dismissDatePickerInputViewAnimated(bool animated);
    // The slide-out ended: the picker is dropped.
    void _datePickerInputViewDismissAnimationDidStop_finished_context(const std::string& animationID, bool finished,
                                                                      const void* context);
    void animationDidStop_finished_context(const std::string& animationID, bool finished, const void* context) override;
    // The held picker; the one held before leaves the screen.
    void setDatePickerViewController(base::RefPtr<KRDatePickerViewController> picker);
    // From its presentation until its slide-out has ended.
    bool isDatePickerInputViewUp() const { return m_datePickerInputViewAnimating; }
    // Only on a card shown in a linking people picker: a Link button in the
    // right-hand spot when it is free. Editing or the Cancel button there with
    // it is a programming error.
    void updateLinkBarButtonItem();
    // ---- end of the date picker and the Link button

    // ---- Value taps and their actions (KRPersonViewControllerHelper_Actions.cpp)
    bool personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group, tk::TableViewCell* cell,
        bool editing) override;
    void personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group) override;
    void personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group) override;
    void personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group, int entryType) override;
    void personTableViewDataSource_conference_person_property_identifier(KRPersonTableViewDataSource* dataSource,
                                                                         base::Object* sender, KRUIPerson* person,
                                                                         KRPropertyID property,
                                                                         KRMultiValueIdentifier identifier) override;
    // A social profile, a chat, or the property's default action.
    void performActionForPropertyAtIndex_inPropertyGroup_forCell(int64_t index, KRPropertyGroup* group,
                                                                 tk::TableViewCell* cell);
    void performDefaultActionForPropertyAtIndex_inPropertyGroup(int64_t index, KRPropertyGroup* group);
    // One of the actions controller's actions (KRActionKind) on the value; the
    // context is the favourites entry type.
    void performAction_forPropertyAtIndex_inPropertyGroup_withContext(int action, int64_t index, KRPropertyGroup* group,
                                                                      int context);
    void performAction_forPropertyAtIndex_inPropertyGroup(int action, int64_t index, KRPropertyGroup* group) {
        performAction_forPropertyAtIndex_inPropertyGroup_withContext(action, index, group, 0);
    }
    void performSocialProfileActionForPropertyAtIndex_inPropertyGroup_forCell(int64_t index, KRPropertyGroup* group,
                                                                              tk::TableViewCell* cell);
    // Post to or view the profile, asked in a sheet while the service is available.
    void performTwitterActionForPropertyValue_cell(const base::Value& profile, tk::TableViewCell* cell);
    void performWeiboActionForPropertyValue_cell(const base::Value& profile, tk::TableViewCell* cell);
    void twitterActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index);
    void weiboActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index);
    void showTweetSheetForPropertyValue(const base::Value& profile);
    void showWeiboSheetForPropertyValue(const base::Value& profile);
    // Opens the profile's web address when it has one, else the address made
    // of service and user name (the service's own application first, when it
    // can open); an address that cannot be opened shows an alert.
    void openSocialProfile(const base::Value& profile);
    void performInstantMessageActionForPropertyAtIndex_inPropertyGroup_forCell(int64_t index, KRPropertyGroup* group,
                                                                               tk::TableViewCell* cell);
    // The social network's chat of an instant-message address of its own
    // services; nothing for any other.
    static std::optional<std::string> _chatURLWithPropertyValue(const base::Value& address);
    // A video call to the value (phone number or e-mail address) of the person.
    void conference_person_property_identifier(KRUIPerson* person, KRPropertyID property,
                                               KRMultiValueIdentifier identifier);
    // The composer of the last post (a svc::SocialComposer), until it finishes.
    base::Object* socialComposer() const { return m_socialComposer.get(); }
    // ---- end of value taps and their actions

    // ---- The card table's questions (KRPersonTableViewDataSourceDelegate)
    void personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource* dataSource,
                                                           bool editing) override;
    void personTableViewDataSourceSelectedDeletePerson(KRPersonTableViewDataSource*) override { removeSelectedPerson(); }
    void personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource*) override;
    // A picker for linking another contact; a request while one is on screen is ignored.
    void presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource* dataSource) override;

    // ---- Deletion (KRPersonViewControllerHelper_Flows.cpp)
    // Asks before deleting the displayed people that are not read-only; asks
    // nothing when every one is read-only.
    void removeSelectedPersonFromBarButtonItem(tk::BarButtonItem* item);
    void removeSelectedPerson() { removeSelectedPersonFromBarButtonItem(nullptr); }
    // Button 0 of the delete dialog deletes.
    void deleteDialog_clickedButtonAtIndex(tk::View* dialog, int64_t index);
    // Removes and saves; only a deletion that was saved is reported and
    // takes the card off the navigation stack.
    void removeDisplayedPeople();

    // ---- Adding an unknown card to an existing contact (KRPersonViewControllerHelper_Flows.cpp)
    // The one value of the data source's primary property the record gives
    // for insertion (a multi-value only with exactly one value); NO without.
    // The label is not asked for.
    bool copyInsertValue_property_forPerson(std::optional<base::Value>* value, KRPropertyID* property,
                                            KRRecordRef record);
    // The displayed record's values go into the picked contact's writable
    // records and are saved; when all of them are read-only, into a new
    // record linked to the picked one. NO when nothing could be saved.
    bool _mergeIntoDisplayedPerson(KRRecordRef picked);

    // ---- The helper as delegate of the people pickers it presents (KRPersonViewControllerHelper_Flows.cpp)
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) override;
    bool peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(
        KRPeoplePickerNavigationController* picker, KRRecordID recordID) override;
    void peoplePickerNavigationController_requestedLinkForPerson(KRPeoplePickerNavigationController* picker,
                                                                 KRRecordRef person) override;
    KRPeoplePickerNavigationController* linkingPeoplePicker() const { return m_linkingPeoplePicker.get(); }
    // ---- end of the pickers' delegate

    // ---- The unknown card's flows (KRPersonViewControllerHelper_Unknown.cpp)
    // Create New Contact and Add to Existing Contact, once per helper, when
    // adding is allowed and the database is available.
    void addUnknownPersonActionsIfNeeded();
    bool didAddUnknownPersonActions() const { return m_didAddUnknownPersonActions; }
    // Asks how to add the card (new or existing contact); with nobody in the
    // database there is nothing to add to: straight to a new contact.
    void presentAddToContactsSheetIfNeeded(base::Object* sender);
    bool shouldShowAddToExistingContact();
    // The add-to-contacts sheet's delegate: button 0 a new contact, 1 an existing one.
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index);
    // A new-contact editor filled with the card's values, in a navigation
    // controller that keeps the unknown-person screen (for restoration).
    void presentNewContactViewControllerForAddToContacts(base::Object* sender);
    base::Ref<tk::ViewController> _newContactViewControllerForAddToContacts();
    // The helper class's restoration: the editor again, from the stored
    // unknown-person screen; none without it.
    static base::RefPtr<tk::ViewController> viewControllerWithRestorationIdentifierPath_coder(
        const std::vector<std::string>& path, tk::StateRestorationCoder& coder);
    // A picker of the contact to add the card to. A request while one is on
    // screen is ignored; one that went away without telling is forgotten.
    void presentPeoplePickerNavigationControllerForAddToContacts(base::Object* sender);
    base::Ref<KRPeoplePickerNavigationController> _preparePeoplePicker();
    KRPeoplePickerNavigationController* addToContactsPeoplePicker() const { return m_addToContactsPeoplePicker.get(); }
    // The picked contact takes the card's one value in the insert editor (YES),
    // else the whole card at once (NO, and the host hears the contact).
    bool peoplePickerNavigationController_shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID* insertProperty,
        std::optional<base::Value>* insertValue, std::optional<std::string>* insertLabel) override;
    void peoplePickerNavigationController_insertEditorDidConfirm_forPerson(KRPeoplePickerNavigationController* picker,
                                                                           bool confirmed, KRRecordRef person) override;
    // The new-contact editor is done; only Done or Cancel (informing) ends it:
    // a save on suspension leaves it open.
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                          KRRecordRef person) override {
        newPersonViewController_didCompleteWithNewPerson_informDelegate(controller, person, true);
    }
    void newPersonViewController_didCompleteWithNewPerson_informDelegate(KRNewPersonViewController* controller,
                                                                         KRRecordRef person, bool inform) override;
    // ---- end of the unknown card's flows
    // ---- Related names and linked cards (KRPersonViewControllerHelper_LinkedCards.cpp)
    // A people picker for the related-name row of the cell; the picked
    // person's name goes into the row. A request while one is up is ignored.
    bool presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell* cell) override;
    // Only for the related-names picker: fills the row, closes the picker and ends pinning.
    void peoplePickerNavigationController_setRelatedPerson(KRPeoplePickerNavigationController* picker,
                                                           KRUIPerson* person);
    // NO for the related-names picker, whose pick is the related person.
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) override;
    KRPeoplePickerNavigationController* relatedNamesPeoplePicker() const { return m_relatedNamesPeoplePicker.get(); }
    // Pushes the row's linked card, with this helper as its person-view and edit delegate.
    void personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource* dataSource, int64_t row) override;
    // Offers or withdraws the action that makes the displayed person the one
    // its linked people take their name from.
    void updateAllowsSettingAsPreferredCardForName();
    // Not saved.
    void setAsPreferredCardForName(base::Object* sender);
    // As delegate of a linked card this helper pushed: the card's own delegates hear what it says.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        KRPersonViewController* controller, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier) override;
    void personWasDeleted() override;
    void imageUpdatedForPerson(KRRecordRef person) override;
    void preferredPersonDidChangeToPerson(KRRecordRef person) override;
    // YES once no linked card is left to show.
    bool shouldBeRemovedFromNavigationStack() override;
    // ---- end of related names and linked cards
    void personTableViewDataSource_addNonScrollableHeaderView_animated(KRPersonTableViewDataSource* dataSource,
                                                                       tk::View* headerView, bool animated) override;
    void personTableViewDataSource_removeNonScrollableHeaderViewAnimated(KRPersonTableViewDataSource* dataSource,
                                                                         bool animated) override;
    void personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
        KRPersonTableViewDataSource* dataSource, KRPickerViewController* picker, tk::View* view,
        tk::IndexPath indexPath) override;
    bool personTableViewDataSourceShouldPresentDatePickerViaDelegate(KRPersonTableViewDataSource* dataSource) override;
    void personTableViewDataSourceWillPresentDatePickerViewController(KRPersonTableViewDataSource* dataSource) override;
    bool isPresentingDatePickerViewControllerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {
        return bool(m_datePickerController);
    }
    void personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource* dataSource, KRDatePickerViewController* picker, tk::View* view,
        const std::vector<base::Ref<tk::View>>& passthroughViews, tk::IndexPath indexPath) override;
    void personTableViewDataSource_dismissDatePickerViewController(KRPersonTableViewDataSource* dataSource,
                                                                   KRDatePickerViewController* picker) override;
    void personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource* dataSource,
                                                           KRPropertyID property) override;
    void personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource* dataSource,
                                                             KRPropertyID property) override;
    void personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource* dataSource,
                                                            KRPropertyID property) override;
    void personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource* dataSource) override;
    void personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource* dataSource,
                                                               tk::ActionSheet* sheet, tk::View* view) override;
    void personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource* dataSource,
                                                         tk::ActionSheet* sheet) override;
    bool personTableViewDataSourceIsLocation(KRPersonTableViewDataSource*) override { return m_isLocation; }
    void personTableViewDataSource_shareContact(KRPersonTableViewDataSource* dataSource, base::Object* sender) override;
    bool personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource* dataSource,
                                                    KRPersonTableAction* action) override;
    // The data source's sharing delegate (the helper's data source without one), with this helper set.
    KRPersonTableViewSharingDelegate* sharingDelegate(KRPersonTableViewDataSource* source = nullptr);
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView* tableView, tk::IndexPath indexPath) override;
    void tableView_didEndEditingRowAtIndexPath(tk::TableView* tableView, tk::IndexPath indexPath) override;
    bool personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource* dataSource) override;
    bool personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource* dataSource) override;
    void personTableViewDataSourceShouldIgnoreNextLocalChange(KRPersonTableViewDataSource*) override {
        ignoreNextLocalChange();
    }
    void personTableViewDataSourceCancelIgnoringNextLocalChange(KRPersonTableViewDataSource*) override {
        cancelIgnoringNextLocalChange();
    }
    bool personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource* dataSource) override;
    bool personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource* dataSource) override;
    float personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource* dataSource) override;
    void personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource* dataSource, bool editing) override;
    void personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource* dataSource,
                                                       tk::ScrollView* scrollView) override;
    void personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource* dataSource) override;
    void personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource* dataSource) override;

protected:
    KRPersonViewControllerHelper(tk::ViewController* controller, int64_t style);

private:
    template <typename Opt> Opt* owner() const { return base::implements<Opt>(viewController()); }
    void favoritesListChanged();
    void dismissPresentationPopover();
    // The new presentation popover. Without re-anchoring it is not brought
    // back at the row's view after a rotation.
    void presentInPopover(tk::ViewController* content, tk::View* anchor, std::optional<tk::IndexPath> row,
                          unsigned directions, std::optional<tk::Size> size = std::nullopt, bool reanchors = true);
    KRPersonViewControllerDelegate* personViewDelegate() const;
    void tellDelegatesScrollViewLoaded();
    bool isNoteProperty(KRPropertyID property) const;
    // ---- Card content provider (KRPersonViewControllerHelper_Content.cpp)
    // The provider's header is the card's custom header outside editing.
    void putCardContentProviderHeaderInPlaceForEditing(bool editing);
    void applyCardContentProviderBackground();
    bool isEditingCard() const;
    // ---- end of card content provider
    KRRecordRef displayedRecord() const { return m_displayedPerson ? m_displayedPerson->record() : nullptr; }

    base::WeakPtr<tk::ViewController> m_viewController;
    base::WeakDelegate<KRPersonEditDelegate> m_editDelegate;
    std::optional<KRPropertyList> m_displayedProperties;
    base::RefPtr<KRDatePickerViewController> m_datePickerController;
    bool m_datePickerInputViewAnimating = false;
    bool m_willPresentDatePicker = false;
    base::RefPtr<tk::View> m_activeDialog;
    base::RefPtr<base::Object> m_deletionDelegate;
    base::RefPtr<KRActionSheetDelegate> m_actionSheetDelegate;
    bool m_allowsSettingAsPreferredCardForName = false;
    bool m_didPush = false;
    bool m_automaticallySetEditing = true;
    bool m_allowsAddingToKinroll = false;
    bool m_showsPeoplePickerCancelButton = false;
    bool m_savesNewContactOnSuspend = false;
    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<KRCardContentProvider> m_cardContentProvider;
    bool m_cardContentProviderIsOverriding = false;
    base::RefPtr<tk::View> m_cardContentProviderHeaderView;
    int32_t m_selectedContentIndex = 0;
    bool m_isLocation = false;
    std::optional<std::string> m_addToPersonButtonTitle;
    base::RefPtr<tk::BarButtonItem> m_reusableCancelButton;
    base::RefPtr<tk::TableView> m_controllerTableView;
    uint32_t m_ignoredLocalChangeCount = 0;
    std::optional<tk::IndexPath> m_popoverCellIndexPath;
    std::vector<size_t> m_popoverViewInCellPath;
    base::RefPtr<tk::PopoverController> m_presentationPopover;
    base::RefPtr<KRPeoplePickerNavigationController> m_linkingPeoplePicker;
    base::RefPtr<KRPeoplePickerNavigationController> m_addToContactsPeoplePicker;
    base::RefPtr<KRPeoplePickerNavigationController> m_relatedNamesPeoplePicker;
    base::WeakPtr<tk::View> m_relatedNameCellContentView;
    bool m_disablePopoverUpdates = false;
    int32_t m_ignoredFavoritesChangeCount = 0;
    bool m_didAddUnknownPersonActions = false;
    bool m_listensToConferencingAvailability = false;
    base::RefPtr<KRUIPerson> m_displayedPerson;
    std::vector<base::Ref<KRUIPerson>> m_displayedPeople;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::WeakPtr<KRPersonTableViewLinkingDelegate> m_linkingDelegate;

    // ---- The unknown card's flows
    // The picker is kept while it is on screen (presented, or in the
    // presentation popover); one that is not is forgotten. YES: still shown.
    // (KRPersonViewControllerHelper_Flows.cpp: the linking picker's too.)
    bool keepPeoplePickerWhileShown(base::RefPtr<KRPeoplePickerNavigationController>& picker);
    // The presentation popover goes (animated) when it holds `presented`;
    // else the presenter dismisses `presented` when it still presents it.
    void dismissPresentationOf(tk::ViewController* presented);
    // In a new presentation popover at the sender (else the card), of that size when given.
    void presentUnknownCardFlowInPopover(tk::ViewController* presented, base::Object* sender,
                                         std::optional<tk::Size> size);
    KRUnknownPersonViewController* unknownPersonViewController() const;
    void tellUnknownDelegateDidResolveToPerson(KRRecordRef person);
    base::RefPtr<base::Object> m_addToContactsSheetDelegate;
    // ---- end of the unknown card's flows

    // ---- Value taps and their actions
    void performSocialAction(const KRSocialPostService& service, const base::Value& profile, tk::TableViewCell* cell);
    void socialSheetClicked(const KRSocialPostService& service, tk::ActionSheet* sheet, int64_t index);
    void showPostSheet(std::string_view service, const base::Value& profile);
    base::RefPtr<base::Object> m_socialComposer;
    // ---- end of value taps and their actions
};
