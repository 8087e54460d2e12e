/*
 * Sets up a label picker from what a contact supports for one property. The contact is consulted
 * only during creation, so later changes to it do not reach the picker.
 */
#include "KPUIContact/KRLabelPickerController.h"

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KRFrameworkBundles.h"

base::Ref<KRLabelPickerController> KRLabelPickerController::initForContact_property(const KPContact* contact,
                                                                                    std::string property) {
    base::Ref<KRLabelPickerController> picker = base::adoptRef(new KRLabelPickerController(std::move(property)));
    KR_ASSERT(contact, "A label picker needs a contact");
    picker->build();
    // Reads m_property because the argument was moved into the picker above and may no longer hold
    // the name.
    picker->setBuiltinItems(contact->supportedLabelsForProperty(picker->m_property));
    if (contact->supportsCustomLabelsForProperty(picker->m_property))
        picker->setCustomItems(KPLabeledValue::allCustomLabels());
    else picker->setAllowsCustomItems(false);
    return picker;
}

void KRLabelPickerController::viewWillAppear(bool animated) {
    KRPickerController::viewWillAppear(animated);
    if (tk::ViewController* top = topViewController()) top->setTitle(KRLocalizedFrameworkString("EDIT_ITEM_LABEL"));
}
