#pragma once
// The people picker's root screen: the contact list built by
// KRMembersController, with the bar buttons, the access-denied view, account
// refreshes while it is visible, the new-contact screen, and the list's
// following of what changes in the database and on the cards the picker shows.
//
// Database changes: a change saved elsewhere reloads the list at once; the
// check of the cards on the stack waits while the picker's bar animates and
// runs when the picker reports the bar stopped. A change saved through this
// process's handles that touches people (updated or deleted) drops the
// list's rows first, so names and positions follow it. A current card whose
// person no longer exists is popped, with the cards above it.
//
// Main thread only.

#include "Categories/ViewController+KRViewControllerType.h"
#include "KRAbstractViewController.h"
#include "KRMembersController.h"
#include "KRModelDatabaseChangeDelegate.h"
#include "KRNewPersonViewControllerDelegate.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonEditDelegate.h"

#include "Base/NotificationCenter.h"

#include <optional>
#include <string>

class KRAccessDeniedView;

// The kinds of bar button the list shows on each side.
enum class KRMembersRightButton : int { None = 0, Done = 1, Cancel = 2, Add = 3 };
enum class KRMembersLeftButton : int { None = 0, Refresh = 1, Groups = 2 };

class KRMembersViewController final
    : public KRAbstractViewController,
      public KRViewControllerTyped,
      public KRNewPersonViewControllerDelegate,
      public KRMembersControllerDelegate,
      public KRMembersControllerDelegate::Opt_allowsShowingPersonsCards,
      public KRMembersControllerDelegate::Opt_showCardForPerson_withMemberCell_animate,
      public KRViewControllerBannerViewProtocol,
      public KRModelDatabaseChangeDelegate,
      public KRModelDatabaseChangeDelegate::Opt_model_localChangeWithInfo,
      public KRModelDatabaseChangeDelegate::Opt_modelDatabaseChange,
      public KRPeoplePickerStackMember::Opt_setStyleProvider,
      public KRPeoplePickerStackMember::Opt_setKinroll,
      public KRPeoplePickerStackMember::Opt_updateNavigationButtons,
      public KRPeoplePickerStackMember::Opt_peoplePickerNavigationControllerNavigationBarStoppedAnimating,
      // The edit delegate of the legacy cards the picker pushes.
      public KRPersonEditDelegate,
      public KRPersonEditDelegate::Opt_personViewController_shouldContinueAfterEditingConfirmed_forPerson,
      public KRPersonEditDelegate::Opt_insertProperty_insertValue_insertLabel,
      public KRPersonEditDelegate::Opt_nameUpdatedForPerson,
      public KRPersonEditDelegate::Opt_linksUpdatedForPerson,
      public KRPersonEditDelegate::Opt_personWasDeleted,
      public KRPersonEditDelegate::Opt_preferredPersonDidChangeToPerson {
public:
    static base::Ref<KRMembersViewController> initWithModel(KRModel* model);
    ~KRMembersViewController() override;

    KRMembersController* membersController() const { return m_membersController.get(); }
    tk::TableView* tableView() override { return m_membersController->tableView(); }
    KRModel* model() override { return KRAbstractViewController::model(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider) override;
    void setKinroll(KRKinrollRef kinroll) override;
    bool shouldShowGroups();
    // The picker's answers; NO without a picker.
    bool allowsCancel() const;
    bool allowsCardEditing() const;
    bool allowsShowingPersonsCards() override;
    int32_t krViewControllerType() const override { return 1; }
    void loadState() {}
    void personWasSelected(KRRecordRef) override {}
    int64_t behavior() override { return KRAbstractViewController::behavior(); }

    // Title, view and buttons.
    void updateTitle();
    void updateView();
    KRAccessDeniedView* accessDeniedView();
    void updateNavigationButtons() override { updateNavigationButtonsAnimated(false); }
    void updateNavigationButtonsAnimated(bool animated);
    void updateNavigationButtonsInSearchMode_animated(bool searchMode, bool animated);
    void updateLeftNavigationButtonAnimated(bool animated);
    // The right button: in search mode with cancelling allowed, Done unless the
    // search is always active; else Cancel when allowed; else Add when cards
    // may be edited, the displayed filter is editable and no directory, and
    // the database is available.
    static KRMembersRightButton rightButtonKind(bool searchMode, bool allowsCancel, bool searchIsAlwaysActive,
                                                bool allowsCardEditing, bool displayedFilterTakesNewPeople,
                                                bool databaseAvailable);
    KRMembersRightButton rightButtonBehavior() const { return m_rightButtonBehavior; }
    KRMembersLeftButton leftButtonBehavior() const { return m_leftButtonBehavior; }
    void _updateForModel();
    void resetStateForDisplayedFilterChange();

    // Actions.
    void startRefreshingAccount();
    void cancelRefreshingAccount();
    void refreshEverythingNow();
    void presentGroupsViewController();
    void cancel(base::Object* sender);
    void cancelSearching(base::Object* sender);
    void addPerson(base::Object* sender);

    // Cards.
    bool showCardForPerson_withMemberCell_animate_selectAndScrollToPerson(KRRecordRef person, KRMemberCell* cell,
                                                                          bool animate, bool selectAndScroll);
    bool showCardForPerson_withMemberCell_animate(KRRecordRef person, KRMemberCell* cell, bool animate) override {
        return showCardForPerson_withMemberCell_animate_selectAndScrollToPerson(person, cell, animate, false);
    }
    bool showCardForPerson_animate_selectAndScrollToPerson(KRRecordRef person, bool animate, bool selectAndScroll) {
        return showCardForPerson_withMemberCell_animate_selectAndScrollToPerson(person, nullptr, animate,
                                                                                selectAndScroll);
    }
    bool showCardForPerson_animate(KRRecordRef person, bool animate) override {
        return showCardForPerson_withMemberCell_animate_selectAndScrollToPerson(person, nullptr, animate, false);
    }
    bool showInsertEditorForPerson_animate(KRRecordRef person, bool animate) override;
    std::optional<tk::IndexPath> indexPathForMember(KRRecordRef person) {
        return m_membersController->tableViewPathToMember(person);
    }
    bool selectAndScrollMemberVisible(KRRecordRef person) {
        return m_membersController->selectAndScrollMemberVisible(person);
    }
    // The pending insertion a behaviour-1 delegate filled in.
    KRPropertyID insertionProperty() const { return m_insertionProperty; }
    const std::optional<base::Value>& insertionValue() const { return m_insertionValue; }
    const std::optional<std::string>& insertionLabel() const { return m_insertionLabel; }
    // A card's insertion edit ended: saves when confirmed and tells the
    // picker's delegate whether the person now holds the value (NO when the
    // save failed). Outside behaviour 1 the card goes on as usual (YES).
    bool personViewController_shouldContinueAfterEditingConfirmed_forPerson(KRPersonViewController* card, bool confirmed,
                                                                            KRRecordRef person) override;
    // The pending insertion, for the legacy card the picker opens in behaviour 1 (none outside it).
    void insertProperty_insertValue_insertLabel(KRPropertyID* property, base::Value* value,
                                                std::optional<std::string>* label) override;

    // Members controller.
    bool membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*, KRRecordID recordID) override;
    void membersControllerWillStartSearching(KRMembersController*) override;
    void membersControllerWillEndSearching(KRMembersController*) override;
    void membersControllerDidEndSearching(KRMembersController*) override;
    void membersControllerDidEndServerSearch(KRMembersController*) override;

    // Database changes.
    void modelDatabaseChange(KRModel* model) override;
    void model_localChangeWithInfo(KRModel* model, const base::Dictionary* info) override;
    void handleExternalChangeOnPersonViewControllers();
    void reallyHandleExternalChangeOnPersonViewControllers();
    bool shouldHandleExternalChangeOnPersonViewControllers() const {
        return m_shouldHandleExternalChangeOnPersonViewControllers;
    }
    void peoplePickerNavigationControllerNavigationBarStoppedAnimating(
        KRPeoplePickerNavigationController* picker) override;

    // What the cards report.
    void nameUpdatedForPerson(KRRecordRef person) override;
    void linksUpdatedForPerson(KRRecordRef person) override;
    void personWasDeleted() override;
    void preferredPersonDidChangeToPerson(KRRecordRef person) override;
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                          KRRecordRef person) override;

    void setBannerTitle_value(const std::optional<std::string>& title, const std::optional<std::string>& value) override;
    void applicationDidResume();
    std::optional<std::string> defaultPNGName() const;

    // Toolkit.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

private:
    explicit KRMembersViewController(KRModel* model);
    void _reloadAfterEdit(KRRecordRef select);
    bool _displayedFilterTakesNewPeople() const;

    base::RefPtr<KRMembersController> m_membersController;
    KRPropertyID m_insertionProperty = -1;
    std::optional<base::Value> m_insertionValue;
    std::optional<std::string> m_insertionLabel;
    KRMembersRightButton m_rightButtonBehavior = KRMembersRightButton::None;
    KRMembersLeftButton m_leftButtonBehavior = KRMembersLeftButton::None;
    bool m_shouldHandleExternalChangeOnPersonViewControllers = false;
    base::RefPtr<KRAccessDeniedView> m_accessDeniedView;
    base::ObserverToken m_foregroundObserver, m_backgroundObserver;
};
