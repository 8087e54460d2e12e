/*
 * Sets up a legacy card and listens to its actions delegate for the three outside buttons. Naming
 * a person goes straight to the card; news of its actions comes back through the three showLQZ
 * methods, which all end in show. The delegate link is made in the constructor and must be cut in
 * the destructor.
 */
#include "KRLQZActionButtons.h"

#include "KRCapabilitiesManager.h"
#include "KRLQZActionButtonsStyleProvider.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRUnknownPersonViewController_Legacy.h"

#include "ContactsDatabase/KRConstants.h"

using base::Ref;
using base::RefPtr;

Ref<KRLQZActionButtons> KRLQZActionButtons::initWithMessageButton_glimcallButton_callButton(
    RefPtr<tk::Button> messageButton, RefPtr<tk::Button> glimcallButton, RefPtr<tk::Button> callButton) {
    return base::adoptRef(
        new KRLQZActionButtons(std::move(messageButton), std::move(glimcallButton), std::move(callButton)));
}

KRLQZActionButtons::KRLQZActionButtons(RefPtr<tk::Button> messageButton, RefPtr<tk::Button> glimcallButton,
                                       RefPtr<tk::Button> callButton)
    : m_upvc(KRUnknownPersonViewController_Legacy::init()) {
    // The card is limited to phone and e-mail values, and configured before its view is built.
    m_upvc->setDisplayedProperties(KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty});
    m_upvc->setAllowsActions(true);
    m_upvc->setAllowsSharing(false);
    m_upvc->setAllowsAddingToKinroll(false);
    m_upvc->setStyleProvider(KRLQZActionButtonsStyleProvider::create());
    m_upvc->actionsDelegate()->setLQZActionButtonsDelegate(this);
    // The buttons must be in place before the view is built below, since a callback that found a
    // null button would be dropped by show.
    m_messageButton = std::move(messageButton);
    m_glimcallButton = std::move(glimcallButton);
    m_callButton = std::move(callButton);
    // Built now, so that the card's actions exist before the application names a person.
    m_upvc->view();
}

KRLQZActionButtons::~KRLQZActionButtons() {
    // First, so that the card going away cannot call back into this adapter.
    m_upvc->actionsDelegate()->setLQZActionButtonsDelegate(nullptr);
}

KRRecordRef KRLQZActionButtons::displayedPerson() const { return m_upvc->displayedPerson(); }

void KRLQZActionButtons::setDisplayedPerson(KRRecordRef person) { m_upvc->setDisplayedPerson(person); }

bool KRLQZActionButtons::hasTelephonyCapability() {
    return KRCapabilitiesManager::defaultCapabilitiesManager().hasTelephonyCapability();
}

void KRLQZActionButtons::show(tk::Button* button, bool show, KRPersonTableAction* action) {
    if (!button) return;
    // Disabling leaves the button visible; show changes only whether it can be tapped.
    button->setEnabled(show);
    // A null action leaves the earlier binding as it is, because it can also mean that the action
    // already existed and is still the right one.
    if (action) action->setLQZActionButton(button);
}

void KRLQZActionButtons::showLQZMessageButton_withAction(bool shows, KRPersonTableAction* action) {
    show(m_messageButton.get(), shows, action);
}

void KRLQZActionButtons::showLQZGlimcallButton_withAction(bool shows, KRPersonTableAction* action) {
    show(m_glimcallButton.get(), shows, action);
}

void KRLQZActionButtons::showLQZCallButton_withAction(bool shows, KRPersonTableAction* action) {
    show(m_callButton.get(), shows, action);
}
