#pragma once
// The current implementation of the public new-contact editor. It shows one
// KRContactViewController, always editing, on an editable contact made from
// the displayed person or a new record (in the parent group's account, else
// in the parent source), with the merge contact's values merged in, and tells
// the new-person delegate of the saved record (nothing after Cancel). While
// contacts access is missing it shows the access-denied view instead, and
// replaces it with the card when access is granted.
//
// The person, the group, the source, the merge contact and the delegate are
// read when the card is built; later changes do not reach a card already
// built. The group membership is written by the card's Done, together with
// the new record; Cancel leaves the database handle as it was.
//
// Main thread only.

#include "KRAccessDeniedView.h"
#include "KPUIContact/KRContactCardOwner.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRContactsFilter.h"
#include "KRNewPersonViewController.h"
#include "KRStyleProviderProtocol.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"

class KRNewPersonViewController_Modern final
    : public KRNewPersonViewController,
      public KRContactCardOwner,
      public KRContactViewControllerDelegate,
      public KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact {
public:
    // The form-file name, bundle and style are not used.
    static base::Ref<KRNewPersonViewController_Modern> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style);
    static base::Ref<KRNewPersonViewController_Modern> initWithStyle(int64_t style) {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, style);
    }
    static base::Ref<KRNewPersonViewController_Modern> init() { return initWithStyle(0); }
    ~KRNewPersonViewController_Modern() override;

    // ---- KRNewPersonViewController
    KRKinrollRef kinroll() override;
    void setKinroll(KRKinrollRef kinroll) override { m_kinroll = kinroll; }
    KRRecordRef displayedPerson() const override { return m_displayedPerson.get(); }
    void setDisplayedPerson(KRRecordRef person) override { m_displayedPerson = person; }
    KRRecordRef parentGroup() const override { return m_parentGroup.get().get(); }
    void setParentGroup(KRRecordRef group) override { m_parentGroup = group; }
    KRRecordRef parentSource() const override { return m_parentSource.get().get(); }
    void setParentSource(KRRecordRef source) override { m_parentSource = source; }
    KPContact* mergeContact() const override { return m_mergeContact.get(); }
    void setMergeContact(KPContact* contact) override { m_mergeContact = contact; }
    KRNewPersonViewControllerDelegate* newPersonViewDelegate() const override {
        return m_newPersonViewDelegate.unsafeGet();
    }
    void setNewPersonViewDelegate(KRNewPersonViewControllerDelegate* delegate) override {
        m_newPersonViewDelegate = delegate;
    }
    KRPresenterDelegate* presentingDelegate() const override { return m_presentingDelegate.unsafeGet(); }
    void setPresentingDelegate(KRPresenterDelegate* delegate) override { m_presentingDelegate = delegate; }
    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    // Applied to the card when it is built.
    void setStyleProvider(KRStyleProviderProtocol* provider) override { m_styleProvider = provider; }
    KRContactsFilter* parentContactsFilter() const override { return m_parentContactsFilter.get(); }
    void setParentContactsFilter(KRContactsFilter* filter) override { m_parentContactsFilter = filter; }
    KRContactViewController* contactViewController() override;

    // ---- The card and the view
    void loadContactViewController();
    void loadView() override;
    // The card's view, not the access-denied view, is loaded.
    bool isRealViewLoaded() const { return m_isRealViewLoaded; }
    // Shown while contacts access is missing; none once the card's view is loaded.
    KRAccessDeniedView* accessDeniedView() const { return m_accessDeniedView.get(); }
    // Always editing, without animation, whatever is asked.
    void setEditing_animated(bool editing, bool animated) override;
    // The answer to the access request arrived (on the main queue).
    void accessChanged();

    // ---- State restoration: the displayed person as vCard data
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

    // ---- KRContactCardOwner
    KRContactCardOwnerKind contactCardOwnerKind() const override { return KRContactCardOwnerKind::NewPerson; }

    // ---- KRContactViewControllerDelegate
    void contactViewController_didCompleteWithContact(KRContactViewController* controller, KPContact* contact) override;

private:
    KRNewPersonViewController_Modern();
    void showCardView();

    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRRecord> m_displayedPerson;
    base::WeakPtr<KRRecord> m_parentGroup, m_parentSource;
    base::RefPtr<KPContact> m_mergeContact;
    base::WeakDelegate<KRNewPersonViewControllerDelegate> m_newPersonViewDelegate;
    base::WeakDelegate<KRPresenterDelegate> m_presentingDelegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<KRContactsFilter> m_parentContactsFilter;
    base::RefPtr<KRContactViewController> m_contactViewController;
    base::RefPtr<KRAccessDeniedView> m_accessDeniedView;
    bool m_isRealViewLoaded = false;
};
