#pragma once
// The base of the contact list's screens (the list, the accounts-and-groups
// screen): a table view controller holding the list model and a style
// provider, and finding the people picker it is shown in. Main thread only.

#include "KRModel.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/TableViewController.h"

class KRPeoplePickerNavigationController;

class KRAbstractViewController : public tk::TableViewController {
public:
    KRModel* model() const { return m_model.get(); }
    virtual void setModel(KRModel* model) { m_model = model; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    virtual void setStyleProvider(KRStyleProviderProtocol* styleProvider) { m_styleProvider = styleProvider; }

    // The navigation controller when it is a people picker, else none.
    KRPeoplePickerNavigationController* peoplePickerNavigationController() const;
    // The picker's behaviour, 0 without a picker.
    int64_t behavior() const;
    // Passes the handle to the model.
    virtual void setKinroll(KRKinrollRef kinroll);
    // Empty here; the list rebuilds its bar buttons.
    virtual void updateNavigationButtons() {}

    void didMoveToParentViewController(tk::ViewController* parent) override;
    bool shouldAutorotate() const override;
    bool shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const override;
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;
    // The main screen's application frame.
    static tk::Size contentSize();

protected:
    // With a model or none; takes the default style provider.
    explicit KRAbstractViewController(KRModel* model);

private:
    base::RefPtr<KRModel> m_model;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::WeakPtr<KRPeoplePickerNavigationController> m_lastPicker;
};
