/*
 * Ties a list screen to the people picker around it and to its style provider. The picker is
 * looked up through the navigation controller at each use, and the last one seen is remembered so
 * that a move into a different picker refreshes the bar buttons.
 */
#include "KRAbstractViewController.h"

#include "KRAutorotation.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRStyleProvider.h"

#include "Toolkit/Screen.h"

KRAbstractViewController::KRAbstractViewController(KRModel* model)
    : tk::TableViewController(tk::TableViewStylePlain), m_model(model),
      m_styleProvider(KRStyleProvider::defaultStyleProvider().ptr()) {}

KRPeoplePickerNavigationController* KRAbstractViewController::peoplePickerNavigationController() const {
    return dynamic_cast<KRPeoplePickerNavigationController*>(navigationController());
}

int64_t KRAbstractViewController::behavior() const {
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    return picker ? picker->behavior() : 0;
}

void KRAbstractViewController::setKinroll(KRKinrollRef kinroll) {
    // Without a model the handle is dropped, so a model set later does not receive it from here.
    if (m_model) m_model->setKinroll(kinroll);
}

void KRAbstractViewController::didMoveToParentViewController(tk::ViewController* parent) {
    tk::TableViewController::didMoveToParentViewController(parent);
    KRPeoplePickerNavigationController* picker = peoplePickerNavigationController();
    // Moving from no picker into picker A updates the buttons, and a further move within A does
    // not. Leaving A stores null, so a return to A updates them again.
    if (picker && picker != m_lastPicker.get()) updateNavigationButtons();
    m_lastPicker = picker;
}

bool KRAbstractViewController::shouldAutorotate() const {
    return tk::TableViewController::shouldAutorotate() && KRKinrollShouldAllowAutorotation();
}

bool KRAbstractViewController::shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const {
    // Unlike shouldAutorotate, a style provider here replaces the base class's answer instead of
    // narrowing it.
    return m_styleProvider ? m_styleProvider->shouldAutorotateToInterfaceOrientation(orientation)
                           : tk::TableViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void KRAbstractViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRKinrollGetDefaultRotationContentSettings(settings);
}

tk::Size KRAbstractViewController::contentSize() { return tk::Screen::mainScreen().applicationFrame().size; }
