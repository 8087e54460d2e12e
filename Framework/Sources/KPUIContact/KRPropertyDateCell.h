#pragma once
// A date row ("birthday" or one of "dates"): never typed, the value comes
// from a date picker. On the phone the picker replaces the keyboard; on the
// tablet it is presented from the field on a later turn of the main queue,
// once the current first responder has ended editing. A row without a year
// (and any row under the Gregorian calendar) uses the picker's mode with an
// optional year.

#include "KPUIContact/KRPropertySimpleCell.h"

#include "Base/Calendar.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/TextField.h"
#include "Toolkit/ViewController.h"

#include <optional>

class KRPropertyDateCell : public KRPropertySimpleCell,
                           public tk::TextFieldDelegate,
                           public tk::TextFieldDelegate::Opt_textFieldShouldBeginEditing,
                           public tk::TextFieldDelegate::Opt_textField_shouldChangeCharactersInRange_replacementString {
public:
    static base::Ref<KRPropertyDateCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                       std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyDateCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyDateCell() override;

    void setEditing_animated(bool editing, bool animated) override;
    // Drops the date picker and its view controller.
    void prepareForReuse() override;

    // Made on first use: GMT, at the row's day; a row without a value takes
    // the picker's day at once.
    tk::DatePicker* datePicker();
    // The tablet's holder of the date picker, made once per cell.
    tk::ViewController* contentViewController();
    // The item takes the picker's day.
    void dateChanged(base::Object* sender);
    // The texts follow a new locale.
    void localeUpdated();

    bool textFieldShouldBeginEditing(tk::TextField* field) override;
    // Dates are never typed.
    bool textField_shouldChangeCharactersInRange_replacementString(tk::TextField*, base::Range,
                                                                   const std::string&) override {
        return false;
    }
    // The picker's calendar is the Gregorian one, or the day has no year.
    bool _shouldUseYearlessPickerForDateComponents(const std::optional<base::DateComponents>& components) const;

protected:
    KRPropertyDateCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

private:
    void presentPickerFromField(tk::TextField* field);

    base::RefPtr<tk::DatePicker> m_datePicker;
    base::RefPtr<tk::ViewController> m_contentViewController;
    base::ObserverToken m_localeObserver;
};
