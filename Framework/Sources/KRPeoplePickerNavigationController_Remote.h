#pragma once
// The people picker for an application that does not read the contacts
// itself: a navigation controller showing the picker that the view service
// "com.orvane.Pickhost" runs in a process of its own. When the user chooses
// a person or a value there, the service sends the person across; this side
// makes a person record of it (the record of its identifier when the
// application may read the contacts, else the record of its vCard, in no
// database) and asks its delegate, whose answer travels back: YES shows the
// card there, NO leaves the list.
//
//   Ref<KRPeoplePickerNavigationController_Remote> picker = KRPeoplePickerNavigationController_Remote::init();
//   picker->setPeoplePickerDelegate(host);
//   presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);
//
// Until the service's view is ready (at most 30 s) the picker shows nothing
// of it and holds the messages it sends. Main thread only.

#include "KRPeoplePickerHostViewController.h"

#include "ContactsDatabase/KRKinroll.h"

#include "Base/Bundle.h"
#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Toolkit/NavigationController.h"

#include <optional>
#include <string>
#include <vector>

class KRPeoplePickerHostViewControllerProxy;
class KRPeoplePickerNavigationController_Remote;

// What the out-of-process picker tells its host. Only the cancel notice is
// required (it also tells of a lost connection); a question the delegate
// does not answer counts as YES.
class KRPeoplePickerNavigationController_RemoteDelegate : public base::Protocol {
public:
    virtual void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController_Remote* picker) = 0;
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
            KRPeoplePickerNavigationController_Remote* picker, KRRecordRef person) = 0;
    };
    struct Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
        virtual ~Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier() = default;
        virtual bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            KRPeoplePickerNavigationController_Remote* picker, KRRecordRef person, KRPropertyID property,
            KRMultiValueIdentifier identifier) = 0;
    };
};

class KRPeoplePickerNavigationController_Remote final : public tk::NavigationController,
                                                        public KRPeoplePickerHostViewControllerDelegate {
public:
    static base::Ref<KRPeoplePickerNavigationController_Remote> init();
    static base::Ref<KRPeoplePickerNavigationController_Remote> initWithFormfileName_bundle(
        const std::optional<std::string>& formfileName, base::Bundle* bundle);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initWithKinroll(KRKinrollRef kinroll);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initWithStyle(int64_t style);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initAsKinroll(bool asKinroll);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initAsKinroll_withKinroll(bool asKinroll,
                                                                                          KRKinrollRef kinroll);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initAsKinroll_withStyle(bool asKinroll, int64_t style);
    static base::Ref<KRPeoplePickerNavigationController_Remote> initAsKinroll_withKinroll_withStyle(bool asKinroll,
                                                                                                    KRKinrollRef kinroll,
                                                                                                    int64_t style);
    ~KRPeoplePickerNavigationController_Remote() override;

    // Opened (with no options) on first use when none was given.
    KRKinrollRef kinroll();
    // Ignored for none and for the handle the picker has.
    void setKinroll(KRKinrollRef kinroll);
    const std::optional<std::vector<KRPropertyID>>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties(std::optional<std::vector<KRPropertyID>> properties);
    KRPeoplePickerNavigationController_RemoteDelegate* peoplePickerDelegate() const {
        return m_peoplePickerDelegate.unsafeGet();
    }
    void setPeoplePickerDelegate(KRPeoplePickerNavigationController_RemoteDelegate* delegate) {
        m_peoplePickerDelegate = delegate;
    }

    // The service's controller once connected, and the messages on their way.
    KRPeoplePickerHostViewController* hostViewController() const;
    KRPeoplePickerHostViewControllerProxy& hostViewControllerProxy() const { return *m_hostViewControllerProxy; }
    // Whether the picker still waits for the service's view (until it is
    // ready, the connection fails or 30 s pass).
    bool isPresentationDelayed() const { return m_presentationDelayed; }

    // KRPeoplePickerHostViewControllerDelegate.
    void didCancel() override;
    bool shouldContinueAfterSelectingPerson_vcard(KRRecordID recordID, const base::Data& vcard) override;
    bool shouldContinueAfterSelectingPerson_vcard_property_identifier(KRRecordID recordID, const base::Data& vcard,
                                                                      KRPropertyID property,
                                                                      KRMultiValueIdentifier identifier) override;

    // Toolkit: every orientation; the bar stays as the picker keeps it.
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return tk::InterfaceOrientationMaskAll; }
    void setNavigationBarHidden_animated(bool hidden, bool animated) override;

private:
    explicit KRPeoplePickerNavigationController_Remote(KRKinrollRef kinroll);
    void _connected(base::RefPtr<KRPeoplePickerHostViewController> host, const std::string& error);
    void _endDelayingPresentation();
    // The chosen person as this process may know it; none when neither the
    // identifier nor the vCard gives one.
    base::RefPtr<KRRecord> _personFor(KRRecordID recordID, const base::Data& vcard);

    base::Ref<KRPeoplePickerHostViewControllerProxy> m_hostViewControllerProxy;
    base::RefPtr<KRKinroll> m_kinroll;
    std::optional<std::vector<KRPropertyID>> m_displayedProperties;
    base::WeakDelegate<KRPeoplePickerNavigationController_RemoteDelegate> m_peoplePickerDelegate;
    bool m_presentationDelayed = false;
};
