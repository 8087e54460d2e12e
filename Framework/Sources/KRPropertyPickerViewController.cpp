/*
 * Shows the list of properties a user can add and passes the chosen one to the base picker as an
 * integer item. The properties are kept here so that they can be set before or after the view
 * exists, while the policies and style provider are read once, in loadView. Both selection
 * callbacks settle the default value first and then start the base's dismissal with the item.
 */
#include "KRPropertyPickerViewController.h"

#include "KRAutorotation.h"
#include "KRFrameworkBundles.h"

#include "Toolkit/NavigationItem.h"

base::Ref<KRPropertyPickerViewController> KRPropertyPickerViewController::initWithFormfileName_bundle(
    std::optional<std::string>, const base::Bundle*) {
    base::Ref<KRPropertyPickerViewController> picker = base::adoptRef(new KRPropertyPickerViewController);
    picker->setHidesBottomBarWhenPushed(true);
    picker->setTitle(KRLocalizedFrameworkString("ADD_MORE_PROPERTIES_NAV_TITLE"));
    picker->navigationItem()->setLeftBarButtonItem(picker->cancelBarButtonItem());
    return picker;
}

void KRPropertyPickerViewController::setProperties(std::optional<std::vector<KRPropertyID>> properties) {
    m_properties = std::move(properties);
    // Before the view is loaded the list is only stored, and loadView hands it over when it makes
    // the picker.
    if (isViewLoaded()) propertyPicker()->setProperties(m_properties);
}

KRCardPropertyPicker* KRPropertyPickerViewController::propertyPicker() {
    // Null when the view is of another class; tableView passes that null on to its caller.
    return dynamic_cast<KRCardPropertyPicker*>(view());
}

tk::TableView* KRPropertyPickerViewController::tableView() {
    KRCardPropertyPicker* picker = propertyPicker();
    return picker ? picker->tableView() : nullptr;
}

void KRPropertyPickerViewController::loadView() {
    base::Ref<KRCardPropertyPicker> picker = KRCardPropertyPicker::initWithFrame_policies(tk::Rect{}, m_policies);
    picker->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    picker->setDelegate(this);
    picker->setProperties(m_properties);
    // The provider is read only here, so one set after the view has loaded does not change this
    // background.
    if (!provider()->labelPickerUsesOpaqueBackground()) picker->setBackgroundColor(tk::Color::clearColor());
    setView(picker.ptr());
}

void KRPropertyPickerViewController::viewWillAppear(bool animated) {
    KRPickerViewController::viewWillAppear(animated);
    // Clears the row left selected by an earlier visit, so the list reappears with nothing chosen.
    propertyPicker()->deselectAllRowsWithAnimation(animated);
}

void KRPropertyPickerViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRKinrollGetListPickerRotationContentSettings(settings);
}

void KRPropertyPickerViewController::propertyPicker_selectedProperty(KRCardPropertyPicker*, KRPropertyID property) {
    // A service left from an earlier Twitter choice the delegate turned down does not go with another property.
    setDefaultValue(base::Value());
    attemptDismissAfterSelectingItem(base::Value(int64_t(property)));
}

void KRPropertyPickerViewController::propertyPicker_selectedProperty_withDefaultValue(KRCardPropertyPicker*,
                                                                                      KRPropertyID property,
                                                                                      const base::Value& defaultValue) {
    // Set before the dismissal starts, so the default value is already in place when the item is
    // reported.
    setDefaultValue(defaultValue);
    attemptDismissAfterSelectingItem(base::Value(int64_t(property)));
}
