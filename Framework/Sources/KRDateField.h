#pragma once
// The legacy card's date value: a tappable one-line label that shows the
// formatted date, or its placeholder while there is none. Becoming first
// responder edits the date with a date wheel that the presentation delegate
// hands out: either the wheel becomes the field's input view (it takes the
// keyboard's place) or the delegate presents it itself. The field holds the
// wheel only while it is editing. Every date the wheel produces is normalised
// to 12:00:00 GMT; a day without a year is one of the year 1604.

#include "KRUILabelWithPlaceholder.h"

#include "Base/NotificationCenter.h"
#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/DatePicker.h"

#include <optional>

class KRDateField;

// Posted with the field as object when it begins and ends editing with the
// wheel as its input view (not when the delegate presents the wheel).
inline constexpr const char* KRDateFieldDateDidBeginEditingNotification = "KRDateFieldDateDidBeginEditing";
inline constexpr const char* KRDateFieldDateDidEndEditingNotification = "KRDateFieldDateDidEndEditing";

class KRDateFieldDelegate : public base::Protocol {
public:
    // The user picked another date.
    virtual void dateFieldDateDidChange(KRDateField* field) = 0;
    virtual bool dateFieldShouldBeginEditing(KRDateField* field) = 0;
    virtual bool dateFieldShouldEndEditing(KRDateField* field) = 0;
    virtual void dateFieldDidEndEditing(KRDateField* field) = 0;
    virtual void dateFieldDidBeginEditing(KRDateField* field) = 0;
    // Part of the contract; the field shows no clear button and never asks.
    virtual bool dateFieldShouldClear(KRDateField* field) = 0;
};

// Where the wheel comes from and how it is shown. A delegate that answers NO to
// dateField_shouldPresentDatePicker presents the wheel itself and must then
// take all three presentation messages; the field checks for them.
class KRDatePickerPresentationDelegate : public base::Protocol {
public:
    virtual base::RefPtr<tk::DatePicker> datePickerForDateField(KRDateField* field) = 0;
    // YES: the wheel becomes the field's input view.
    virtual bool dateField_shouldPresentDatePicker(KRDateField* field, tk::DatePicker* picker) = 0;
    struct Opt_dateField_delegatePrepareToPresentDatePicker {
        virtual ~Opt_dateField_delegatePrepareToPresentDatePicker() = default;
        virtual void dateField_delegatePrepareToPresentDatePicker(KRDateField* field, tk::DatePicker* picker) = 0;
    };
    struct Opt_dateField_delegatePresentDatePicker {
        virtual ~Opt_dateField_delegatePresentDatePicker() = default;
        virtual void dateField_delegatePresentDatePicker(KRDateField* field, tk::DatePicker* picker) = 0;
    };
    // Sent when editing ends, however the wheel was shown.
    struct Opt_dateField_delegateDismissDatePicker {
        virtual ~Opt_dateField_delegateDismissDatePicker() = default;
        virtual void dateField_delegateDismissDatePicker(KRDateField* field, tk::DatePicker* picker) = 0;
    };
};

class KRDateField : public KRUILabelWithPlaceholder {
public:
    static base::Ref<KRDateField> initWithFrame(const tk::Rect& frame) { return base::adoptRef(new KRDateField(frame)); }
    ~KRDateField() override;

    std::optional<base::Date> date() const { return m_date; }
    // Shows the date without telling the delegate.
    void setDate(std::optional<base::Date> date) { setDate_inform(date, false); }
    // The wheel's value-changed action: takes the wheel's day, normalised to GMT.
    void datePickerDateDidChange(base::Object* sender);

    // Resigns first responder.
    bool endEditing() { return resignFirstResponder(); }
    // The user-interaction switch: a field that is not editable does not begin editing.
    bool isEditable() const { return isUserInteractionEnabled(); }
    void setEditable(bool editable) { setUserInteractionEnabled(editable); }

    // The size a presenter gives the wheel; the field itself does not use it.
    tk::Size datePickerSize() const { return m_datePickerSize; }
    void setDatePickerSize(tk::Size size) { m_datePickerSize = size; }
    // The wheel while editing, else nothing.
    tk::DatePicker* datePicker() const { return m_datePicker.get(); }
    bool usesDatePickerAsInputView() const { return m_usesDatePickerAsInputView; }

    KRDateFieldDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRDateFieldDelegate* delegate) { m_delegate = delegate; }
    KRDatePickerPresentationDelegate* presentationDelegate() const { return m_presentationDelegate.unsafeGet(); }
    void setPresentationDelegate(KRDatePickerPresentationDelegate* delegate) { m_presentationDelegate = delegate; }

    // The wheel when it is the input view, else nothing.
    tk::View* inputView() const override;
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return isFirstResponder(); }
    // Answers whether the field is first responder afterwards.
    bool becomeFirstResponder() override;
    // Answers whether the field has stopped being first responder.
    bool resignFirstResponder() override;

    void touchesEnded(const std::vector<tk::Touch>& touches) override;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

protected:
    explicit KRDateField(const tk::Rect& frame);
    void didResignFirstResponder() override;

private:
    void setDate_inform(std::optional<base::Date> date, bool inform);
    void updateText();
    void attachDatePicker();
    void detachDatePicker();
    void tellPresenterToDismiss();
    // Steps after the platform let the field go: the wheel leaves, observers and the delegate hear of it.
    void finishEditing();
    // The label's rectangle: the bounds moved up by one point.
    tk::Rect labelRect() const;

    std::optional<base::Date> m_date;
    base::RefPtr<tk::DatePicker> m_datePicker;
    tk::Size m_datePickerSize{320, 216};
    bool m_usesDatePickerAsInputView = true;
    bool m_inBecomeFirstResponder = false;
    bool m_inResignFirstResponder = false;
    // Between a successful begin and the end of editing.
    bool m_editing = false;
    base::WeakDelegate<KRDateFieldDelegate> m_delegate;
    base::WeakDelegate<KRDatePickerPresentationDelegate> m_presentationDelegate;
    base::ObserverToken m_localeObserver;
};
