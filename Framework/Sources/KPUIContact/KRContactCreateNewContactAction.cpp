/*
 * Opens a new-contact editor on the action's contact and acts as its delegate until it answers.
 * The action holds a reference to itself from just before presentation until the completion
 * callback, which stores the created contact, reports and then dismisses the editor.
 */
#include "KPUIContact/KRContactCreateNewContactAction.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/ViewController+KRPresentation.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRNewPersonViewController.h"
#include "Toolkit/NavigationController.h"

void KRContactCreateNewContactAction::performActionWithSender(base::Object* sender) {
    base::Ref keep(*this);
    if (!lockDelegate() || !contact()) return;
    base::RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    if (!editor) return;
    base::Ref navigation = navigationControllerForScreen(*editor);
    editor->setNewPersonViewDelegate(this);
    editor->setKinroll(contact()->kinroll());
    editor->setDisplayedPerson(contact()->originalRecord());

    // Called for its side effect: the view is loaded now so that the card's table can be styled
    // before it appears.
    editor->view();
    if (KRContactViewController* card = editor->contactViewController()) {
        KRContactView* table = card->contactView();
        if (const KRContactView* shown = contactViewHoldingSender(sender); table && shown)
            table->setAttributesFromContactView(*shown);
        base::RefPtr<tk::ViewController> presenting = m_presentingViewController.get();
        if (table && presenting && KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*presenting))
            table->setBackgroundColor(KRUIDefaultColors::cardCellBackgroundColor());
    }

    // Clears the result of an earlier run before the new editor can be shown.
    m_createdContact = nullptr;
    keepSelfUntilAnswered();
    if (auto delegate = lockDelegate()) delegate->action_presentViewController_sender(this, navigation.ptr(), sender);
}

void KRContactCreateNewContactAction::newPersonViewController_didCompleteWithNewPerson(
    KRNewPersonViewController* controller, KRRecordRef person) {
    base::Ref keep(*this);
    // The self-hold passes to this local and ends only when the function returns.
    base::RefPtr<KRContactAction> kept = stopKeepingSelf();
    m_createdContact = person ? KPContact::contactWithRecord(person) : nullptr;
    // A cancelled editor is reported in the same way; a null m_createdContact tells the two apart.
    reportFinished(true);
    if (!controller) return;
    // Dismisses the wrapping navigation controller if there is one, otherwise the editor itself.
    tk::ViewController* shown = controller->navigationController();
    (shown ? shown : controller)->dismissViewControllerAnimated_completion(true, nullptr);
}
