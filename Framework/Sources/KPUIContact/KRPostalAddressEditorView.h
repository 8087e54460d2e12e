#pragma once
// Edits one postal address of the current card in place: one row per line of
// the address's country's editing format (the contacts database library's
// "EDIT_FORMAT"), a row of one part or of two side by side, with the street
// split over two rows of its own ("Street1", "Street2": the first two lines of
// the "Street" value). The country row takes no typing: touching it opens the
// country picker, and a picked country rebuilds the rows for that country.
//
// Events to the control's targets: value changed (4096) after every change
// of the address; layout changed (16777216) after the rows were rebuilt for a
// new country, always after the value-changed event of that change.
//
//   auto editor = KRPostalAddressEditorView::initWithFrame(frame);
//   editor->setAddress(address);     // a copy is edited; no event
//   editor->setDelegate(presenter);  // shows the country picker
//   editor->addTarget_action_forControlEvents(cell, TK_SELECTOR(Cell, addressChanged), tk::ControlEventValueChanged);

#include "KPUIContact/KPPostalAddress.h"
#include "KRCountryPickerController.h"
#include "KPUIContact/KRPresenterDelegate.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/Control.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TextField.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint64_t kKRPostalAddressEditorLayoutChangedEvent = tk::ControlEventApplicationDefined;

class KRPostalAddressEditorView : public tk::Control,
                                  public tk::TableViewDataSource,
                                  public tk::TableViewDelegate,
                                  public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                  public tk::TextFieldDelegate,
                                  public tk::TextFieldDelegate::Opt_textFieldShouldBeginEditing,
                                  public KRCountryPickerControllerDelegate {
public:
    using RowLayout = std::vector<std::vector<std::string>>;

    static base::Ref<KRPostalAddressEditorView> initWithFrame(const tk::Rect& frame);
    ~KRPostalAddressEditorView() override;

    // The address edited, made on first need (empty, in the default country)
    // and kept, so that what is typed into a new address stays.
    KPPostalAddress* address();
    // Keeps a copy with its country code normalised; drops the rows. No event.
    void setAddress(const KPPostalAddress* address);
    KRPresenterDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPresenterDelegate* delegate) { m_delegate = delegate; }
    const base::Dictionary& valueTextAttributes() const { return m_valueTextAttributes; }
    void setValueTextAttributes(const base::Dictionary& attributes);
    tk::TableView* tableView() const { return m_tableView.ptr(); }
    const base::Dictionary& addressFormats() const { return m_addressFormats; }
    // The rows for the address's country, each of one or two row keys.
    const RowLayout& cellsLayout();
    // The field that edits each row key of the rows shown.
    const std::map<std::string, base::Ref<tk::TextField>>& textFields() const { return m_textFields; }
    // The picker shown for the country row, until it answers.
    KRCountryPickerController* countryPicker() const { return m_countryPicker.get(); }

    // A lower-case ISO code, with the codes the database library does not
    // use replaced ("ja" by "jp", "uk" by "gb", "cs" by "cz").
    static std::string normalizedCountryCode(std::string_view countryCode);

    // The editor's width, and the number of rows times the table's row height.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void setEnabled(bool enabled) override;
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    bool canBecomeFirstResponder() const override;
    // The first street row takes the focus.
    bool becomeFirstResponder() override;
    // Whether any of the fields is first responder.
    bool isFirstResponder() const;

    // Pre-caching of the editor's row cells in the card's editing pool.
    static void preCacheContent();
    static void preCacheCells();

    // Table.
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;

    // Fields and the country picker.
    void textFieldChanged(tk::TextField* field);
    // Return in a field: the next field of the rows that takes typing takes the focus.
    void textFieldReturned(base::Object* sender);
    bool textFieldShouldBeginEditing(tk::TextField* field) override;
    void countryPicker_didPickCountryCode(KRCountryPickerController* picker, const std::string& countryCode) override;
    void countryPickerDidCancel(KRCountryPickerController* picker) override;

protected:
    explicit KRPostalAddressEditorView(const tk::Rect& frame);

private:
    KPMutablePostalAddress& mutableAddress();
    // The address's code normalised, or nothing.
    std::optional<std::string> addressCountryCode() const;
    std::string countryCodeOrDefault() const;
    const base::Dictionary* formatForCountryCode(const std::string& code) const;
    void dropRows();
    base::Ref<tk::TableViewCell> cellWithIdentifier(const std::string& identifier, tk::IndexPath path);
    void setUpField(tk::TextField* field, const std::string& key, const base::Dictionary* format);
    std::string valueForKey(const std::string& key) const;
    void setValueForKey(const std::string& key, const std::string& text);
    void writeStreetRow(size_t row, const std::string& text);
    base::RefPtr<tk::Color> fieldTextColor() const;
    void finishCountryPicker(KRCountryPickerController* picker);

    base::RefPtr<KPMutablePostalAddress> m_address;
    base::WeakDelegate<KRPresenterDelegate> m_delegate;
    base::Dictionary m_valueTextAttributes;
    base::Ref<tk::TableView> m_tableView;
    base::Dictionary m_addressFormats;
    std::optional<RowLayout> m_cellsLayout;
    std::map<std::string, base::Ref<tk::TextField>> m_textFields;
    std::map<const tk::TextField*, base::ObserverToken> m_fieldObservers;
    // The street line each street row writes, once a row has added a line to a
    // street that was too short for it; until then row n writes line n.
    std::optional<size_t> m_streetLineOfRow[2];
    base::RefPtr<KRCountryPickerController> m_countryPicker;
};
