#pragma once
// The current card's label picker: the labels a contact's source supports
// for a property, and the database's custom labels when the source takes them.

#include "KPUIContact/KRPickerController.h"

class KPContact;

class KRLabelPickerController : public KRPickerController {
public:
    // The property is a KPContact property name ("phoneNumbers", ...); the
    // contact is read here and not kept.
    static base::Ref<KRLabelPickerController> initForContact_property(const KPContact* contact, std::string property);

    const std::string& property() const { return m_property; }

    // Titles the top controller "EDIT_ITEM_LABEL".
    void viewWillAppear(bool animated) override;

protected:
    explicit KRLabelPickerController(std::string property) : m_property(std::move(property)) {}

private:
    std::string m_property;
};
