#pragma once
// The list of vibrations both card generations let the user pick a call or a
// text vibration from: a table controller over the tone library's vibration
// picker state, with the default, user-made and none rows. A tap selects the
// vibration of the row; editing mode follows the list's own.
//
// Without the tone library the list is empty and selects nothing.
//
// Main thread only.

#include "Services/ToneLibrary.h"
#include "Toolkit/TableViewController.h"

#include <string>

class KRVibrationListController final : public tk::TableViewController,
                                        public tk::TableViewDataSource,
                                        public tk::TableViewDelegate,
                                        public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    // With the default, user-made and none rows.
    static base::Ref<KRVibrationListController> initWithAlertType(svc::AlertType type);

    // The tone library's state of the picker; none without the library.
    svc::VibrationPicker* component() const { return m_component.get(); }

    // Empty without the library.
    std::string selectedVibrationIdentifier() const;
    void setSelectedVibrationIdentifier(const std::string& identifier);
    // The component shows its Edit button; the opener places the item.
    void showEditButtonOnRightOfNavigationBar();
    // Kept and handed on only when it answers the vibration picker's style
    // questions (KRVibrationPickerStyle); anything else is dropped.
    void setStyleProvider(base::RefPtr<base::Object> provider);
    base::Object* styleProvider() const { return m_styleProvider.get(); }
    float contentHeight() const;

    void setEditing_animated(bool editing, bool animated) override;

    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

private:
    explicit KRVibrationListController(svc::AlertType type);
    std::vector<std::string> rows() const;

    base::RefPtr<svc::VibrationPicker> m_component;
    base::RefPtr<base::Object> m_styleProvider;
};
