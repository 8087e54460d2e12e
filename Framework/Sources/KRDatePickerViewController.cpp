/*
 * Shows a date wheel as the controller's whole view, using the wheel it was given or creating one
 * when the view loads. A wheel set before loading is only stored, and loadView installs it.
 */
#include "KRDatePickerViewController.h"

void KRDatePickerViewController::setDatePicker(base::RefPtr<tk::DatePicker> picker) {
    m_datePicker = std::move(picker);
    if (isViewLoaded() && m_datePicker) setView(m_datePicker);
}

void KRDatePickerViewController::loadView() {
    if (!m_datePicker) m_datePicker = tk::DatePicker::create();
    setView(m_datePicker);
}

void KRDatePickerViewController::viewDidLoad() {
    tk::ViewController::viewDidLoad();
    setContentSizeForViewInPopover(tk::Size{contentSizeForViewInPopover().width, kr_heightToFitForViewInPopoverView()});
}

void KRDatePickerViewController::viewWillDisappear(bool animated) {
    tk::ViewController::viewWillDisappear(animated);
    // The delegate may drop its last reference to this controller during the call.
    base::Ref<KRDatePickerViewController> keep(*this);
    if (auto d = m_dismissDelegate.lock()) d->datePickerViewControllerWillDisappear(this);
}
