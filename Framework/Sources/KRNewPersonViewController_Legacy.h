#pragma once
// The legacy implementation of the public new-contact editor: a card always
// in editing mode over a new record made in the source of a parent contacts
// filter. Done adds the record to the database (and to the filter's group for
// new records), links it with the people the database takes for the same one,
// saves and tells the delegate; Cancel tells the delegate that no person was
// made, removing a record an earlier suspension saved.
//
//   RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();   // legacy interface on
//   auto* legacy = static_cast<KRNewPersonViewController_Legacy*>(editor.get());
//   legacy->setParentGroup(group);
//   legacy->setNewPersonViewDelegate(host);
//
// A save that fails tells nobody: the editor stays, with the user's values.
// With savesNewContactOnSuspend the editor also saves (informing NO) when the
// application is suspended or ends; without it, neither.
//
// Main thread only.

#include "Categories/ViewController+KRViewControllerType.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KRAccessDeniedView.h"
#include "KRContactsFilter.h"
#include "KRNewPersonViewController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"

#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/StateRestorationCoder.h"

#include <optional>
#include <string>

class KRUIPerson;

class KRNewPersonViewController_Legacy final
    : public KRNewPersonViewController,
      public KRViewControllerTyped,
      public KRPersonViewControllerHelperOwner::Opt_kr_heightToFitForViewInPopoverView {
public:
    // The form-file name and bundle are not used.
    static base::Ref<KRNewPersonViewController_Legacy> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style);
    static base::Ref<KRNewPersonViewController_Legacy> init() {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, 0);
    }
    ~KRNewPersonViewController_Legacy() override;

    int32_t krViewControllerType() const override { return 3; }

    // ---- Where the new person goes
    KRKinrollRef kinroll() override { return m_helper->kinroll(); }
    void setKinroll(KRKinrollRef kinroll) override;
    KRRecordRef displayedPerson() const override;
    // Wraps the record in a new KRUIPerson.
    void setDisplayedPerson(KRRecordRef person) override;
    KRUIPerson* displayedUIPerson() const { return m_helper->displayedPerson(); }
    // The parent filter's group for new records.
    KRRecordRef parentGroup() const override;
    // A group other than the filter's makes a new filter of that one group.
    void setParentGroup(KRRecordRef group) override;
    // Kept only: the record is made in the parent filter's source.
    KRRecordRef parentSource() const override { return m_parentSource.get(); }
    void setParentSource(KRRecordRef source) override { m_parentSource = source; }
    KRContactsFilter* parentContactsFilter() const override { return m_parentContactsFilter.get(); }
    void setParentContactsFilter(KRContactsFilter* filter) override { m_parentContactsFilter = filter; }
    // Kept only (the current editor's).
    KPContact* mergeContact() const override { return m_mergeContact.get(); }
    void setMergeContact(KPContact* contact) override { m_mergeContact = contact; }
    KRPresenterDelegate* presentingDelegate() const override { return m_presentingDelegate.unsafeGet(); }
    void setPresentingDelegate(KRPresenterDelegate* delegate) override { m_presentingDelegate = delegate; }
    KRContactViewController* contactViewController() override { return nullptr; }

    // ---- Delegate (not retained) and look
    KRNewPersonViewControllerDelegate* newPersonViewDelegate() const override {
        return m_newPersonViewDelegate.unsafeGet();
    }
    void setNewPersonViewDelegate(KRNewPersonViewControllerDelegate* delegate) override {
        m_newPersonViewDelegate = delegate;
    }
    KRStyleProviderProtocol* styleProvider() const override { return m_helper->styleProvider(); }
    void setStyleProvider(KRStyleProviderProtocol* provider) override;

    // ---- Settings (kept by the helper)
    bool savesNewContactOnSuspend() const override { return m_helper->savesNewContactOnSuspend(); }
    void setSavesNewContactOnSuspend(bool saves) override { m_helper->setSavesNewContactOnSuspend(saves); }
    bool showsCancelButton() const override { return m_helper->showsPeoplePickerCancelButton(); }
    void setShowsCancelButton(bool shows) override { m_helper->setShowsPeoplePickerCancelButton(shows); }

    // ---- Done, Cancel and saving
    // Done: saves and informs the delegate, or acts as Cancel when the card cannot save.
    void save(base::Object* sender) override;
    void cancel(base::Object* sender);
    void attemptSaveAndTellDelegate(bool inform);
    // Answers whether the record was saved; a failed save is logged and heard by nobody.
    bool saveAndTellDelegate(bool inform);
    // Writes the edits into the record, adds it (once) and saves the handle.
    bool savePerson(KRUIPerson* person);
    // The blank record, made in the parent filter's source on first use.
    KRRecordRef recordForNewPerson();

    // ---- Access and navigation
    KRAccessDeniedView* accessDeniedView();
    void accessChanged();
    void updateNavigationButtons();
    float kr_heightToFitForViewInPopoverView() override { return m_helper->kr_heightToFitForViewInPopoverView(); }

    // ---- View life cycle
    void loadView() override;
    void setEditing_animated(bool editing, bool animated) override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void applicationWillSuspend();
    void applicationWillTerminate();
    void applicationDidResume();

    // ---- State restoration: the edited record as vCard data
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

    // ---- Companions
    KRPersonViewControllerHelper* helper() const override { return m_helper.ptr(); }
    KRPersonTableViewDataSource* dataSource() const override { return m_dataSource.ptr(); }
    bool isRealViewLoaded() const { return m_isRealViewLoaded; }

private:
    explicit KRNewPersonViewController_Legacy(int64_t style);

    base::WeakDelegate<KRNewPersonViewControllerDelegate> m_newPersonViewDelegate;
    base::RefPtr<KRContactsFilter> m_parentContactsFilter;
    base::Ref<KRPersonViewControllerHelper> m_helper;
    base::RefPtr<KRRecord> m_recordForNewPerson;
    bool m_isRealViewLoaded = false;
    base::Ref<KRPersonTableViewDataSource> m_dataSource;
    base::RefPtr<KRAccessDeniedView> m_accessDeniedView;
    base::RefPtr<KRRecord> m_parentSource;
    base::RefPtr<KPContact> m_mergeContact;
    base::WeakDelegate<KRPresenterDelegate> m_presentingDelegate;
    base::ObserverToken m_willTerminateObserver;
    base::ObserverToken m_suspendObserver;
    base::ObserverToken m_resumeObserver;
};
