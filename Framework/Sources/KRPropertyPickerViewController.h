#pragma once
// The legacy card's add-field picker: a legacy picker whose view is the
// property list (KRCardPropertyPicker). The chosen property is reported as
// the item (an integer) through the base's selection path; the Twitter row
// reports the social-profile property and leaves the Twitter service as the
// picker's default value, which any other choice clears.
//
//   auto picker = KRPropertyPickerViewController::initWithFormfileName_bundle(std::nullopt, nullptr);
//   picker->setStyleProvider(provider);
//   picker->setPolicies(KRCardPropertyPicker::policiesForAllLinkedPeopleOfPerson(*person));
//   picker->setProperties(additionalProperties);
//   picker->setDelegate(pickersDelegate);

#include "KRCardPropertyPicker.h"
#include "KRPickerViewController.h"
#include "KRUIPerson.h"

#include "Base/Bundle.h"
#include "ContactsDatabase/KRKinroll.h"

#include <optional>
#include <string>
#include <vector>

class KRPropertyPickerViewController
    : public KRPickerViewController,
      public KRCardPropertyPickerDelegate,
      public KRCardPropertyPickerDelegate::Opt_propertyPicker_selectedProperty,
      public KRCardPropertyPickerDelegate::Opt_propertyPicker_selectedProperty_withDefaultValue {
public:
    // There are no interface files: the name and bundle are accepted and not read.
    static base::Ref<KRPropertyPickerViewController> initWithFormfileName_bundle(std::optional<std::string> formfileName,
                                                                                 const base::Bundle* bundle);

    // Given to the property list when it is made, and later when set.
    const std::optional<std::vector<KRPropertyID>>& properties() const { return m_properties; }
    void setProperties(std::optional<std::vector<KRPropertyID>> properties);
    // Read when the property list is made.
    const KRCardPropertyPickerPolicies& policies() const { return m_policies; }
    void setPolicies(KRCardPropertyPickerPolicies policies) { m_policies = std::move(policies); }
    KRUIPerson* person() const { return m_person.get(); }
    void setPerson(base::RefPtr<KRUIPerson> person) { m_person = std::move(person); }
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setKinroll(base::RefPtr<KRKinroll> kinroll) { m_kinroll = std::move(kinroll); }

    // The view.
    KRCardPropertyPicker* propertyPicker();
    tk::TableView* tableView() override;
    // The one the base holds (nothing for the default).
    KRStyleProviderProtocol* styleProvider() const override { return KRPickerViewController::styleProvider(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // The defaults with the legacy list pickers' float value.
    void getRotationContentSettings(tk::RotationContentSettings* settings) const override;

    // As the property list's delegate.
    void propertyPicker_selectedProperty(KRCardPropertyPicker* picker, KRPropertyID property) override;
    void propertyPicker_selectedProperty_withDefaultValue(KRCardPropertyPicker* picker, KRPropertyID property,
                                                          const base::Value& defaultValue) override;

protected:
    KRPropertyPickerViewController() : KRPickerViewController(tk::TableViewStyleGrouped) {}

private:
    std::optional<std::vector<KRPropertyID>> m_properties;
    KRCardPropertyPickerPolicies m_policies;
    base::RefPtr<KRUIPerson> m_person;
    base::RefPtr<KRKinroll> m_kinroll;
};
