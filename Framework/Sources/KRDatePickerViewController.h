#pragma once
// The legacy card's date wheel as a controller of its own, for presenting it
// (on the tablet in a popover). Its view is the wheel. The opener keeps what
// the wheel edits as the context (the date field) and hears, through the
// dismiss delegate, when the controller is about to go.

#include "Base/Protocol.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/ViewController.h"

class KRDatePickerViewController;

class KRDatePickerViewControllerDismissDelegate : public base::Protocol {
public:
    virtual void datePickerViewControllerWillDisappear(KRDatePickerViewController* controller) = 0;
};

class KRDatePickerViewController : public tk::ViewController {
public:
    static base::Ref<KRDatePickerViewController> init() { return base::adoptRef(new KRDatePickerViewController); }
    static tk::Size datePickerSize() { return tk::Size{320, 216}; }

    // The opener's object, not kept.
    base::RefPtr<base::Object> context() const { return m_context.get(); }
    void setContext(base::Object* context) { m_context = base::WeakPtr<base::Object>(context); }
    tk::DatePicker* datePicker() const { return m_datePicker.get(); }
    void setDatePicker(base::RefPtr<tk::DatePicker> picker);
    KRDatePickerViewControllerDismissDelegate* dismissDelegate() const { return m_dismissDelegate.unsafeGet(); }
    void setDismissDelegate(KRDatePickerViewControllerDismissDelegate* d) { m_dismissDelegate = d; }

    float kr_heightToFitForViewInPopoverView() const { return datePickerSize().height; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

protected:
    KRDatePickerViewController() = default;

private:
    base::WeakPtr<base::Object> m_context;
    base::RefPtr<tk::DatePicker> m_datePicker;
    base::WeakDelegate<KRDatePickerViewControllerDismissDelegate> m_dismissDelegate;
};
