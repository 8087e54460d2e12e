#pragma once
// Offers the name and job fields still missing from the editing card: the
// card presents the add-field picker in a navigation controller, and the
// picker reports the field (or Cancel) straight to its group-picker delegate,
// the card. The action itself never reports.

#include "KPUIContact/KRContactAction.h"
#include "KPUIContact/KRContactGroupPickerDelegate.h"

class KRContactAddNewFieldAction : public KRContactAction {
public:
    static base::Ref<KRContactAddNewFieldAction> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRContactAddNewFieldAction(std::move(contact)));
    }

    // Not kept.
    KRContactGroupPickerDelegate* groupPickerDelegate() const { return m_groupPickerDelegate.unsafeGet(); }
    void setGroupPickerDelegate(KRContactGroupPickerDelegate* delegate) { m_groupPickerDelegate = delegate; }

    void performActionWithSender(base::Object* sender) override;

private:
    explicit KRContactAddNewFieldAction(base::RefPtr<KPContact> contact) : KRContactAction(std::move(contact)) {}
    base::WeakDelegate<KRContactGroupPickerDelegate> m_groupPickerDelegate;
};
