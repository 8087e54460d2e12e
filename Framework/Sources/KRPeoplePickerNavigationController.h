#pragma once
// The public people picker: a navigation controller whose root is the contact
// list (KRMembersViewController) and onto which it pushes person cards. The
// host makes it, sets a delegate, presents it and hears which person or which
// value the user chose; it never dismisses itself.
//
//   Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithStyle(0);
//   picker->setPeoplePickerDelegate(host);
//   presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);
//
// The picker owns its database handle, the list model and a style provider it
// hands to every controller it shows. Controllers on its stack may answer the
// picker's informal messages by adopting KRPeoplePickerStackMember. Main
// thread only.

#include "KPUIContact/KRContactViewControllerDelegate.h"
#include "KRPeoplePickerBehavior.h"
#include "KRPeoplePickerNavigationControllerDelegate.h"
#include "KRPersonViewController.h"
#include "KRStyleProviderProtocol.h"
#include "KRUnknownPersonViewControllerDelegate.h"

#include "ContactsDatabase/KRKinroll.h"

#include "Base/Bundle.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/NavigationController.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class KRContactsFilter;
class KRMembersViewController;
class KRModel;
class KRPeoplePickerNavigationControllerPromptHandler;

// Screen kinds answered by krViewControllerType: 0 accounts and groups,
// 1 contact list, 2 person card, 3 new person, 4 unknown person; prompts for
// kind 6 go to all five.
inline constexpr int32_t kKRViewControllerTypeNumTypes = 5;
inline constexpr int32_t kKRViewControllerTypeAll = 6;

inline constexpr const char* kKRPeoplePickerContactsFilterKey = "kKRPeoplePickerContactsFilterKey";
inline constexpr const char* kKRPeoplePickerMembersRestorationIdentifier = "PeoplePickerMembersRestorationIdentifier";

// What the picker tells the controllers on its stack; each part is optional.
class KRPeoplePickerStackMember {
public:
    virtual ~KRPeoplePickerStackMember() = default;
    struct Opt_setStyleProvider {
        virtual ~Opt_setStyleProvider() = default;
        virtual void setStyleProvider(KRStyleProviderProtocol* styleProvider) = 0;
    };
    struct Opt_setKinroll {
        virtual ~Opt_setKinroll() = default;
        virtual void setKinroll(KRKinrollRef kinroll) = 0;
    };
    struct Opt_updateNavigationButtons {
        virtual ~Opt_updateNavigationButtons() = default;
        virtual void updateNavigationButtons() = 0;
    };
    struct Opt_saveState {
        virtual ~Opt_saveState() = default;
        virtual void saveState() = 0;
    };
    struct Opt_peoplePickerNavigationControllerNavigationBarStoppedAnimating {
        virtual ~Opt_peoplePickerNavigationControllerNavigationBarStoppedAnimating() = default;
        virtual void peoplePickerNavigationControllerNavigationBarStoppedAnimating(
            KRPeoplePickerNavigationController* picker) = 0;
    };
};

// Adopted by the controllers that show the picker's banner.
class KRViewControllerBannerViewProtocol {
public:
    virtual ~KRViewControllerBannerViewProtocol() = default;
    virtual void setBannerTitle_value(const std::optional<std::string>& title,
                                      const std::optional<std::string>& value) = 0;
};

class KRPeoplePickerNavigationController
    : public tk::NavigationController,
      public KRContactViewControllerDelegate,
      public KRContactViewControllerDelegate::
          Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue,
      public KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact,
      public KRPersonViewControllerDelegate,
      public KRPersonViewControllerDelegate::
          Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell,
      public KRPersonViewControllerDelegate::Opt_personViewController_requestedLinkForPerson,
      public KRUnknownPersonViewControllerDelegate,
      public KRUnknownPersonViewControllerDelegate::
          Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
public:
    // Picker mode on a handle of its own, style 0. The form file and bundle are ignored.
    static base::Ref<KRPeoplePickerNavigationController> init();
    static base::Ref<KRPeoplePickerNavigationController> initWithFormfileName_bundle(
        const std::optional<std::string>& formfileName, base::Bundle* bundle);
    static base::Ref<KRPeoplePickerNavigationController> initWithKinroll(KRKinrollRef kinroll);
    static base::Ref<KRPeoplePickerNavigationController> initWithStyle(int64_t style);
    // `asKinroll`: the contacts application's fuller mode.
    static base::Ref<KRPeoplePickerNavigationController> initAsKinroll(bool asKinroll);
    static base::Ref<KRPeoplePickerNavigationController> initAsKinroll_withKinroll(bool asKinroll, KRKinrollRef kinroll);
    static base::Ref<KRPeoplePickerNavigationController> initAsKinroll_withStyle(bool asKinroll, int64_t style);
    // Every initialiser ends here; a null handle opens one of the picker's own.
    static base::Ref<KRPeoplePickerNavigationController> initAsKinroll_withKinroll_withStyle(bool asKinroll,
                                                                                             KRKinrollRef kinroll,
                                                                                             int64_t style);
    ~KRPeoplePickerNavigationController() override;

    // Settings.
    KRPeoplePickerNavigationControllerDelegate* peoplePickerDelegate() const {
        return m_peoplePickerDelegate.unsafeGet();
    }
    void setPeoplePickerDelegate(KRPeoplePickerNavigationControllerDelegate* delegate) {
        m_peoplePickerDelegate = delegate;
    }
    // One of KRPeoplePickerBehavior; any other value makes a tap on a person
    // do nothing.
    int64_t behavior() const { return m_behavior; }
    void setBehavior(int64_t behavior) { m_behavior = behavior; }
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    // Ignored for none or the handle the picker has.
    void setKinroll(KRKinrollRef kinroll);
    const std::optional<std::vector<KRPropertyID>>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties(std::optional<std::vector<KRPropertyID>> properties) {
        m_displayedProperties = std::move(properties);
    }
    bool allowsCardEditing() const { return m_allowsEditing; }
    void setAllowsCardEditing(bool allows);
    // NO also while the picker is the content of a popover of its own.
    bool allowsCancel() const;
    void setAllowsCancel(bool allows);
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows) { m_allowsActions = allows; }
    bool allowsConferencing() const { return m_allowsConferencing; }
    void setAllowsConferencing(bool allows) { m_allowsConferencing = allows; }
    bool allowsSounds() const { return m_allowsSounds; }
    void setAllowsSounds(bool allows) { m_allowsSounds = allows; }
    bool allowsVibrations() const { return m_allowsVibrations; }
    void setAllowsVibrations(bool allows) { m_allowsVibrations = allows; }
    bool hidesSearchableSources() const { return m_hidesSearchableSources; }
    void setHidesSearchableSources(bool hides) { m_hidesSearchableSources = hides; }
    bool hidesPromptInLandscape() const { return m_hidesPromptInLandscape; }
    void setHidesPromptInLandscape(bool hides) { m_hidesPromptInLandscape = hides; }
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool only) { m_allowsOnlyPhoneActions = only; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool only) { m_allowsOnlyGlimcallActions = only; }
    bool isContactsApplicationMode() const { return m_asKinroll; }

    // Navigation prompts per screen kind; none clears.
    void setPrompt(const std::optional<std::string>& prompt) { setPrompt_forViewControllerType(prompt, 6); }
    void setPrompt_forViewControllerType(const std::optional<std::string>& prompt, int32_t type);
    std::optional<std::string> promptForViewControllerType_orientation(int32_t type,
                                                                       tk::InterfaceOrientation orientation) const;

    // The value a behaviour-1 picker adds to the chosen contact.
    void setInsertionValue_property(std::optional<base::Value> value, KRPropertyID property);
    const std::optional<base::Value>& insertionValue() const { return m_insertionValue; }
    KRPropertyID insertionProperty() const { return m_insertionProperty; }

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    // Ignored for the provider the picker has.
    void setStyleProvider(KRStyleProviderProtocol* styleProvider);
    void setBannerTitle_value(const std::optional<std::string>& title, const std::optional<std::string>& value);
    const std::optional<std::string>& bannerTitle() const { return m_bannerTitle; }
    const std::optional<std::string>& bannerValue() const { return m_bannerValue; }
    const std::vector<base::Ref<tk::BarButtonItem>>& kr_defaultToolbarItems() const { return m_defaultToolbarItems; }
    void kr_setDefaultToolbarItems(std::vector<base::Ref<tk::BarButtonItem>> items) {
        kr_setDefaultToolbarItems_animated(std::move(items), false);
    }
    void kr_setDefaultToolbarItems_animated(std::vector<base::Ref<tk::BarButtonItem>> items, bool animated);
    void setContentSizeForViewInPopover(const tk::Size& size);

    // The list and the stack.
    KRModel* model() const { return m_model.get(); }
    KRMembersViewController* membersViewController() const;
    bool isDefaultViewControllerVisible() const;
    void popToDefaultViewController(bool animated);
    bool navigationBarIsAnimating() const { return m_navigationBarIsAnimating; }
    void showMembersOfContactsFilter(KRContactsFilter* filter) {
        showMembersOfContactsFilter_animate_loadState(filter, false, false);
    }
    void showMembersOfContactsFilter_animate_loadState(KRContactsFilter* filter, bool animate, bool loadState);
    void setupInitialStackAndLoadState(bool loadState);
    void loadState() { setupInitialStackAndLoadState(true); }
    void saveState();
    void setupAsMePicker();

    // Cards. Answers whether a card was pushed (YES in behaviour 1 without asking).
    bool showCardForPerson_withMemberCell_animate_forceDisableEditing(KRRecordRef person, KRMemberCell* cell,
                                                                      bool animate, bool forceDisableEditing);
    // Shows the selected filter's list again, pops to it and opens the person's card there.
    void showCardForPerson(KRRecordRef person);
    // The same on a new all-contacts list; no person means the list's first one.
    void showUnifiedCardForPerson(KRRecordRef person);
    // The person of the card on top, if the top is a current card.
    KRRecordRef displayedPerson() const;
    // The delegate's questions.
    bool shouldContinueAfterSelectingPerson_cell(KRRecordRef person, KRMemberCell* cell);
    // Legacy card delegate: the same questions as the current card's.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRPersonViewController* controller, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier,
        tk::TableViewCell* cell) override;
    void personViewController_requestedLinkForPerson(KRPersonViewController* controller, KRUIPerson* person) override;
    // Legacy unknown-person card delegate (a directory person): the same
    // questions; the contact she became is shown in all contacts.
    bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRUnknownPersonViewController* controller, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier, tk::TableViewCell* cell) override;
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController* controller,
                                                        KRRecordRef person) override;
    bool shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(KRRecordRef person, KRPropertyID property,
                                                                                KRMultiValueIdentifier identifier,
                                                                                KRMemberCell* cell);
    bool allowsShowingPersonsCards();
    bool shouldAllowSelectingPersonWithRecordID(KRRecordID recordID);
    // Behaviour 1: whether the insertion editor opens for the person, with the
    // value, label and property it inserts (left as they are when the delegate
    // does not say).
    bool shouldShowInsertEditorForPerson_insertProperty_copyInsertValue_copyInsertLabel(
        KRRecordRef person, KRPropertyID* property, std::optional<base::Value>* value, std::optional<std::string>* label);
    void insertEditorDidConfirm_forPerson(bool confirmed, KRRecordRef person);
    // Whether the editing of a card may be offered: not forced off, an
    // editable (or absent) displayed filter, card editing allowed or
    // behaviour 1, and never in behaviour 3.
    static bool cardEditingAllowed(bool forceDisableEditing, bool filterEditable, bool allowsCardEditing,
                                   int64_t behavior);

    // The accounts-and-groups screen, in the navigation controller it is
    // presented (and restored) in.
    base::Ref<tk::NavigationController> _setupAccountsAndGroupsController();
    void presentGroupsViewController();
    void groupsViewControllerDidFinish(tk::ViewController* controller);

    // Preferences saved elsewhere (called by the host).
    void notePreferencesChanged();
    static void notifyPreferencesChanged();

    void _performCancel(base::Object* sender);

    // Current card delegate.
    bool contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
        KRContactViewController* controller, KPContact* contact, const std::string& property,
        KPLabeledValue* labeledValue) override;
    void contactViewController_didCompleteWithContact(KRContactViewController* controller, KPContact* contact) override;

    // Toolkit.
    bool shouldPushViewController(tk::ViewController* controller) override;
    bool shouldPopViewController(tk::ViewController* controller) override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(tk::ViewController* parent) override;
    void willRotateToInterfaceOrientation_duration(tk::InterfaceOrientation orientation, double duration) override;
    bool shouldAutorotate() const override;
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    // The filter stored under kKRPeoplePickerContactsFilterKey: all contacts
    // for anything malformed and for a directory.
    static base::Ref<KRContactsFilter> restoredContactsFilter(const base::Value& stored, KRKinrollRef kinroll);
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

protected:
    KRPeoplePickerNavigationController();
    void setupAsKinroll_withKinroll_withStyle(bool asKinroll, KRKinrollRef kinroll, int64_t style);
    // The subclasses of the system itself (the view service's picker) are
    // not warned about.
    virtual bool isSupportedSubclass() const { return false; }
    void navigationTransitionDidFinish(bool animated) override;

private:
    bool _pushCardForPerson(KRRecordRef person, bool forceDisableEditing);
    bool _pushLegacyUnknownCardForPerson(KRRecordRef person, bool forceDisableEditing);
    void _applicationEnteringForeground();
    void _updateNavigationButtonsOfStack();
    void _prepareShownController(tk::ViewController* controller);
    void _navigationBarStoppedAnimating();

    // The legacy card of a list person (with the legacy interface on).
    bool _pushLegacyCardForPerson(KRRecordRef person, bool forceDisableEditing, bool filterEditable);

    base::RefPtr<KRKinroll> m_kinroll;
    base::WeakDelegate<KRPeoplePickerNavigationControllerDelegate> m_peoplePickerDelegate;
    base::RefPtr<KRModel> m_model;
    int64_t m_behavior = 0;
    std::optional<std::vector<KRPropertyID>> m_displayedProperties;
    base::RefPtr<KRPeoplePickerNavigationControllerPromptHandler> m_promptHandler;
    std::optional<std::string> m_bannerTitle, m_bannerValue;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    std::vector<base::Ref<tk::BarButtonItem>> m_defaultToolbarItems;
    std::optional<base::Value> m_insertionValue;
    KRPropertyID m_insertionProperty = -1;
    bool m_allowsEditing = false, m_allowsCancel = false, m_allowsActions = false, m_allowsConferencing = false,
         m_allowsSounds = false, m_allowsVibrations = false, m_hidesSearchableSources = false,
         m_hidesPromptInLandscape = false;
    bool m_navigationBarIsAnimating = false;
    bool m_allowsContactBlocking = false, m_allowsOnlyPhoneActions = false, m_allowsOnlyGlimcallActions = false;
    bool m_asKinroll = false;
    base::ObserverToken m_foregroundObserver;
};
