#pragma once
// The contact list of the car display. It opens its own database and builds
// its own list model and members data source in the car-display style; only
// people with something the car can use (a phone number, or an address where
// the country supports car integration) can be chosen, and a chosen one
// opens the reduced car card. A banner covers the list while the car
// restricts the interface ("Contacts access is limited") or while there are
// no contacts ("NO_CONTACTS"); the banner follows the restriction and every
// change of the database.
//
// Threads: the car's restriction notice may come on any thread; the list
// takes it to the main queue before it touches its flag or its views.
// Everything else runs on the main thread.

#include "KPUIContact/KRContactViewControllerDelegate.h"
#include "KRDashlineContactsListViewControllerDelegate.h"
#include "KRDashlineNoContentBannerView.h"
#include "KRMembersDataSource.h"
#include "KRModel.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/TableViewController.h"

#include <string>
#include <vector>

// The list's callback for local and external changes of its database; the context is the list.
void KRDatabaseChangedCallback(KRKinrollRef kinroll, const base::Dictionary* info, void* context);

class KRDashlineContactsListViewController final
    : public tk::TableViewController,
      public KRMembersDataSourceDelegate,
      public KRContactViewControllerDelegate,
      public KRContactViewControllerDelegate::
          Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue {
public:
    // The plain style.
    static base::Ref<KRDashlineContactsListViewController> init() { return initWithStyle(tk::TableViewStylePlain); }
    static base::Ref<KRDashlineContactsListViewController> initWithStyle(tk::TableViewStyle style);
    ~KRDashlineContactsListViewController() override;

    // "phoneNumbers", then "postalAddresses" where the current country
    // supports car integration; computed once per process.
    static const std::vector<std::string>& displayedProperties();

    KRDashlineContactsListViewControllerDelegate* peoplePickerDelegate() const {
        return m_peoplePickerDelegate.unsafeGet();
    }
    void setPeoplePickerDelegate(KRDashlineContactsListViewControllerDelegate* delegate) {
        m_peoplePickerDelegate = delegate;
    }
    // None when the database could not be opened.
    KRModel* model() const { return m_model.get(); }
    KRMembersDataSource* dataSource() const { return m_dataSource.get(); }
    // Made on first need.
    KRDashlineNoContentBannerView* overlayView() const { return m_overlayView.get(); }
    // Whether a car was connected when the list was made.
    bool externalDevice() const { return m_externalDevice; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- The car's restriction
    bool limitedUI() const { return m_limitedUI; }
    // Any thread: the flag is stored, and the banner updated, on the main queue.
    void setLimitedUI(bool limited);
    // Any thread: takes the device's flag.
    void limitedUINotification(const base::Notification& notification);

    // ---- The banner
    // Covers the list with `message` and makes it still (no touches, scrolling or selection).
    void postMessageOverlay(const std::string& message);
    void removeMessageOverlay();
    // The restriction's text, else "NO_CONTACTS" when the list is empty, else no banner.
    void updateMessageOverlay();
    // The database changed: the rows are read again and the banner follows.
    void databaseChanged();

    // ---- KRMembersDataSourceDelegate
    void krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(base::Object* dataSource, KRRecordRef person,
                                                                        tk::IndexPath path, KRMemberCell* cell,
                                                                        bool animate) override;
    bool krDataSourceAllowsShowingPersonsCards(base::Object*) override { return true; }
    // The host's answer, then whether the person has a value of a displayed property.
    bool krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object* dataSource, KRRecordID recordID) override;

    // ---- KRContactViewControllerDelegate (the car card)
    bool contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
        KRContactViewController* card, KPContact* contact, const std::string& property,
        KPLabeledValue* labeledValue) override;

private:
    explicit KRDashlineContactsListViewController(tk::TableViewStyle style);
    // On the main queue: stores the flag and updates the banner, unless the list has gone.
    static void applyLimitedUILater(base::WeakPtr<KRDashlineContactsListViewController> list, bool limited);

    base::RefPtr<KRMembersDataSource> m_dataSource;
    base::RefPtr<KRModel> m_model;
    bool m_limitedUI = false;
    base::WeakDelegate<KRDashlineContactsListViewControllerDelegate> m_peoplePickerDelegate;
    base::RefPtr<KRDashlineNoContentBannerView> m_overlayView;
    bool m_externalDevice = false;
    base::ObserverToken m_limitedUIObserver;
};
