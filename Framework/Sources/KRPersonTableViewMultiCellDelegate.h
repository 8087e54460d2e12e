#pragma once
// Hears every touch and edit of the legacy card's value rows and of the name
// editor in the card header, and turns them into property-group edits and
// table updates: a first character typed into the new-value row makes it an
// item and a new empty row comes below it in the same batch; a row whose
// value was emptied goes when its editing ends (or shows the new-value state
// again). It opens the value pickers (label, country, service, tone and
// vibration, date), moves the focus between rows, and tells the card's
// controller what the user began, changed and finished editing.
//
// Every row's end of editing is ignored while a batch it takes part in runs
// (setShouldIgnoreEndEditing around the batch), so the keyboard stays in the
// row being typed into.
//
// Made by the data source on first use (multiCellContentViewDelegate); it
// keeps no state of its own apart from the shared date wheel: the last active
// row, the pinned row and the highlighted parts belong to the data source.
// Main thread only.

#include "KRDatePickerViewController.h"
#include "KRPersonTableHeaderView.h"
#include "KRPickerViewController.h"

#include "Base/Object.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/TableView.h"

#include <string>

class KRPersonTableViewDataSource;
class KRPersonPickersDelegate;
class KRPropertyGroup;

class KRPersonTableViewMultiCellDelegate
    : public base::Object,
      public KRPersonTableHeaderViewDelegate,
      public KRDatePickerPresentationDelegate::Opt_dateField_delegatePrepareToPresentDatePicker,
      public KRDatePickerPresentationDelegate::Opt_dateField_delegatePresentDatePicker,
      public KRDatePickerPresentationDelegate::Opt_dateField_delegateDismissDatePicker,
      public KRDatePickerViewControllerDismissDelegate {
public:
    static base::Ref<KRPersonTableViewMultiCellDelegate> init() {
        return base::adoptRef(new KRPersonTableViewMultiCellDelegate);
    }
    ~KRPersonTableViewMultiCellDelegate() override;

    // Not retained.
    KRPersonTableViewDataSource* dataSource() const;
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    // Becomes the delegate of every picker opened here; not retained.
    KRPersonPickersDelegate* pickersDelegate() const;
    void setPickersDelegate(KRPersonPickersDelegate* delegate);

    // Rows.
    void multiCellContentView_touchesBeganForView(KRMultiCellContentView* row, tk::View* part) override;
    void multiCellContentView_touchesEndedForView(KRMultiCellContentView* row, tk::View* part) override;
    void multiCellContentView_touchesCancelledForView(KRMultiCellContentView* row, tk::View* part) override;
    bool multiCellContentView_entryFieldShouldBeginEditing(KRMultiCellContentView* row, tk::View* field) override;
    void multiCellContentView_entryFieldDidBeginEditing(KRMultiCellContentView* row, tk::View* field) override;
    void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView* row, tk::View* field,
                                                               const base::Value& value, const base::Value& key) override;
    void multiCellContentView_entryFieldDidEndEditing_forKey(KRMultiCellContentView* row, tk::View* field,
                                                             const base::Value& key) override;
    void multiCellContentViewDidEndEditing(KRMultiCellContentView* row) override;
    void multiCellContentView_willResizeAnimated(KRMultiCellContentView* row, bool animated) override;
    void multiCellContentView_didResizeAnimated(KRMultiCellContentView* row, bool animated) override;
    void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView* row) override;
    void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView* row) override;
    // A row view moves the focus on; any other view is ignored.
    void KRTabToNextResponder_fromView(bool next, tk::View* view) override { tabToNextResponder_fromView(next, view); }

    // Moves the focus to the next (or previous) value row that takes typing;
    // date and alert rows are skipped. NO when there is none.
    bool tabToNextResponder_fromView(bool next, tk::View* view);

    // The pickers a touched row part opens.
    void _multiCellContentView_selectedLabel(KRMultiCellContentView* row, tk::View* part);
    void _multiCellContentView_selectedCountry(KRMultiCellContentView* row, tk::View* part);
    void _multiCellContentView_selectedService(KRMultiCellContentView* row, tk::View* part);
    void _multiCellContentView_selectedAlert(KRMultiCellContentView* row, tk::View* part);
    // The row's label with its first character in upper case.
    std::string _capitalizedTitleForContentView(KRMultiCellContentView* row);
    static bool _tableView_isValidIndexPath(tk::TableView* table, tk::IndexPath indexPath);

    // Date fields.
    base::RefPtr<tk::DatePicker> datePickerForDateField(KRDateField* field) override;
    bool dateField_shouldPresentDatePicker(KRDateField* field, tk::DatePicker* picker) override;
    void dateField_delegatePrepareToPresentDatePicker(KRDateField* field, tk::DatePicker* picker) override;
    // While a date picker is already shown, it is given to this field.
    void dateField_delegatePresentDatePicker(KRDateField* field, tk::DatePicker* picker) override;
    void dateField_delegateDismissDatePicker(KRDateField* field, tk::DatePicker* picker) override;
    void datePickerViewControllerWillDisappear(KRDatePickerViewController* controller) override;
    // The date picker presented by the controller, held until it disappears.
    KRDatePickerViewController* datePickerViewController() const { return m_datePickerViewController.get(); }

    // Header.
    void personTableHeaderView_imageViewWasSelected(KRPersonTableHeaderView* header,
                                                    KRPersonImageView* imageView) override;

private:
    KRPersonTableViewMultiCellDelegate() = default;

    // The table row of a row view, or nothing.
    std::optional<tk::IndexPath> indexPathForRow(KRMultiCellContentView* row) const;
    bool isHeaderNameEditor(KRMultiCellContentView* row) const;
    // The row's group and item index; NO (after the assertion) without a row info.
    static bool itemOfRow(KRMultiCellContentView* row, KRPropertyGroup** group, int64_t* index);
    // Gives the picker its style, delegate and context and has the controller present it.
    void presentPicker_forRow_fromView(KRPickerViewController* picker, KRMultiCellContentView* row, tk::View* part);
    // Runs a table batch while the row keeps its field.
    void performBatchKeepingEditingOf(KRMultiCellContentView* row, const std::function<void(tk::TableView*)>& batch);
    void updateValueOfHeaderNameEditor(KRMultiCellContentView* row, const base::Value& value, const base::Value& key);
    void tidyRowAfterEditing(KRMultiCellContentView* row, KRPropertyGroup* group, tk::IndexPath indexPath);
    bool focusRowAtIndexPath(tk::IndexPath indexPath, tk::View* from);

    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::WeakPtr<KRPersonPickersDelegate> m_pickersDelegate;
    base::RefPtr<tk::DatePicker> m_datePicker;
    base::RefPtr<KRDatePickerViewController> m_datePickerViewController;
};
